// Suspending with Ctrl-Z or SIGTSTP and continuing, under a shell with job control.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "probe_test_util.h"
#include "test_rows.h"

namespace {

struct StopCase {
  const char* Name;
  bool StopKey;  // Ctrl-Z typed, else SIGTSTP sent from outside
};

using test_rows::PrintTo;

class ConsoleStop : public testing::TestWithParam<StopCase> {};

TEST_P(ConsoleStop, GivesTheTerminalBackAndTakesItAgainAtTheContinue) {
  RunOptions options = ProbeOptions("line", "0");
  options.JobControl = true;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "-> ", 1));
  SendKeys(session, "ab");
  ASSERT_TRUE(WaitForText(session, "-> ab", 1));
  WaitForQuiet(session);
  if (GetParam().StopKey)
    SendKeys(session, "\x1a");
  else
    kill(session.ProgramPid, SIGTSTP);
  ASSERT_TRUE(WaitForStop(session)) << ScreenText(session);
  EXPECT_TRUE(TerminalInCookedMode(session));
  // The shell's report follows the screen's text, which stays as it was.
  EXPECT_EQ(ScreenRow(session, 1).substr(0, 6), "-> ab ");
  EXPECT_EQ(ScreenRow(session, 3).substr(0, 14), "[1]+  Stopped ");
  // Typed while stopped: meant for the shell, not for the answer.
  SendKeys(session, "zz\r");
  WaitForQuiet(session);

  ContinueInForeground(session);
  WaitForQuiet(session, 500);
  EXPECT_FALSE(TerminalInCookedMode(session)) << "keys are read in raw mode again";
  EXPECT_EQ(ScreenText(session).find("Stopped"), std::string::npos)
      << ScreenText(session);
  EXPECT_EQ(ScreenText(session).find("zz"), std::string::npos) << ScreenText(session);
  EXPECT_EQ(ScreenRow(session, 1).substr(0, 6), "-> ab ");
  EXPECT_EQ(CursorColumn(session), 6);
  EXPECT_EQ(CursorRow(session), 1);
  SendKeys(session, "c\r");
  ASSERT_TRUE(WaitForText(session, "|", 2)) << ScreenText(session);
  EXPECT_EQ(ScreenRow(session, 2).substr(0, 10), "Got 3:abc|");
  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleStop,
                         testing::Values(StopCase{"CtrlZ", true},
                                         StopCase{"SigtstpFromOutside", false}),
                         test_rows::ByRowName());

// Ctrl-Z typed while the program is busy (after a key read, so the keyboard is raw)
// stops it without waiting for the next key read.
TEST(ConsoleStop, CtrlZWhileBusyStopsAtOnce) {
  RunOptions options = ProbeOptions("signal", "keyfirst");
  options.JobControl = true;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "Press a key", 1));
  SendKeys(session, "x");
  ASSERT_TRUE(WaitForText(session, "Step", 3));
  SendKeys(session, "\x1a");
  ASSERT_TRUE(WaitForStop(session)) << ScreenText(session);
  EXPECT_TRUE(TerminalInCookedMode(session));
  ContinueInForeground(session);
  // Keys typed before the program has taken the terminal back are dropped with those
  // typed while it was stopped: Ctrl-C once the keyboard is raw again.
  for (int tries = 0; tries < 500 && TerminalInCookedMode(session); ++tries)
    WaitForQuiet(session, 10, 10);
  ASSERT_FALSE(TerminalInCookedMode(session));
  SendKeys(session, "\x03");
  EXPECT_EQ(WaitForExit(session), 255);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

}  // namespace
