// Every way a console program ends leaves the terminal as the shell expects it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "probe_test_util.h"
#include "test_rows.h"

namespace {

struct EndCase {
  const char* Name;
  const char* End;       // the probe's way to end
  const char* AfterKey;  // typed once the probe waits after its key ("" for nothing)
  int Status;
  const char* Row12;  // what row 12 begins with at the end
};

using test_rows::PrintTo;

class ConsoleEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ConsoleEnd, RestoresTheTerminalMode) {
  const EndCase& end = GetParam();
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("keys", end.End)));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  WaitForQuiet(session);
  EXPECT_FALSE(TerminalInCookedMode(session)) << "keys are read in raw mode";
  SendKeys(session, "k");
  if (*end.AfterKey) {
    ASSERT_TRUE(WaitForText(session, "Waiting", 12));
    WaitForQuiet(session);
    SendKeys(session, end.AfterKey);
  }
  EXPECT_EQ(WaitForExit(session), end.Status);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EXPECT_EQ(ScreenRow(session, 11).substr(0, 7), "Key 107");
  std::string row12 = end.Row12;
  EXPECT_EQ(ScreenRow(session, 12).substr(0, row12.size()), row12);
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleEnd,
    testing::Values(EndCase{"Normal", "normal", "", 0, "Done"},
                    // The report stands where the cursor was, behind the text.
                    EndCase{"FailureRule", "failure", "", 5,
                            "Failing: Runtime error 005 at "},
                    EndCase{"CtrlCKey", "break", "\x03", 255, "Waiting"}),
    test_rows::ByRowName());

TEST(ConsoleEnd, CtrlCShowsCaretCAtTheCursor) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("keys", "break")));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  SendKeys(session, "k");
  ASSERT_TRUE(WaitForText(session, "Waiting", 12));
  WaitForQuiet(session);
  SendKeys(session, "\x03");
  EXPECT_EQ(WaitForExit(session), 255);
  EXPECT_EQ(ScreenRow(session, 13).substr(0, 3), "^C ");
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(CursorRow(session), 14);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

TEST(ConsoleEnd, InterruptWhileNotReadingKeysEndsAtTheNextOutput) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("signal")));
  ASSERT_TRUE(WaitForText(session, "Step", 3));
  // Keys typed while the program does not read them are not echoed onto its screen.
  SendKeys(session, "typed ahead");
  WaitForQuiet(session, 100, 300);  // the program keeps writing: a short look only
  // Not reading keys: the terminal is in line mode, so Ctrl-C arrives as SIGINT.
  SendKeys(session, "\x03");
  EXPECT_EQ(WaitForExit(session), 255);
  // "^C" stands where the next output would have gone: after the last step shown, or,
  // when the Ctrl-C came between the probe's cursor move and its write, at the start of
  // the row over that step. The line end follows it.
  std::string row3 = ScreenRow(session, 3);
  std::size_t caret = row3.find("^C");
  ASSERT_NE(caret, std::string::npos) << row3;
  if (caret == 0) {
    EXPECT_EQ(row3.substr(2, 3), "ep ") << row3;
  } else {
    EXPECT_EQ(row3.find_first_not_of("0123456789", 5), caret) << row3;
  }
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(CursorRow(session), 4);
  EXPECT_EQ(ScreenText(session).find("typed"), std::string::npos) << ScreenText(session);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

// Once keys have been read the keyboard is raw, and Ctrl-C comes as a byte, not as a
// signal: typed while the program is busy, it still ends the run at the next output.
TEST(ConsoleEnd, CtrlCTypedWhileBusyAfterAKeyReadEndsAtTheNextOutput) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("signal", "keyfirst")));
  ASSERT_TRUE(WaitForText(session, "Press a key", 1));
  SendKeys(session, "x");
  ASSERT_TRUE(WaitForText(session, "Step", 3));
  SendKeys(session, "\x03");
  EXPECT_EQ(WaitForExit(session), 255);
  EXPECT_NE(ScreenRow(session, 3).find("^C"), std::string::npos) << ScreenRow(session, 3);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

// A failure before anything was written leaves the terminal's screen as it was: the
// report follows what the user's shell showed, nothing is cleared.
TEST(ConsoleEnd, FailureBeforeAnyOutputClearsNothing) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("failfirst")));
  EXPECT_EQ(WaitForExit(session), 5);
  EXPECT_EQ(session.Raw.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(ScreenRow(session, 1).rfind("Runtime error 005 at ", 0), 0u)
      << ScreenRow(session, 1);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

class ConsoleEndBySignal : public testing::TestWithParam<int> {};

TEST_P(ConsoleEndBySignal, DuringAKeyReadRestoresTheMode) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("keys", "break")));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  WaitForQuiet(session);
  ASSERT_FALSE(TerminalInCookedMode(session));
  kill(session.Pid, GetParam());
  EXPECT_EQ(WaitForExit(session), 128 + GetParam());
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleEndBySignal,
                         testing::Values(SIGTERM, SIGHUP, SIGABRT, SIGUSR1));

TEST(ConsoleEnd, RedirectedOutputHoldsOnlyTheFailureReport) {
  ScratchDir scratch("console_end");
  const std::string& dir = scratch.Root;
  RunOptions options = ProbeOptions("keys", "failure");
  options.StdoutFile = dir + "/out.txt";
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  SendKeys(session, "k");
  EXPECT_EQ(WaitForExit(session), 5);
  std::string report = ReadFileBytes(options.StdoutFile);
  ASSERT_EQ(report.size(), 33u) << report;
  EXPECT_EQ(report.substr(0, 21), "Runtime error 005 at ");
  EXPECT_EQ(report.substr(30), ".\r\n");
  // The screen still went to the terminal.
  EXPECT_EQ(CellText(session, 10, 3), "╔");
  EXPECT_EQ(ScreenRow(session, 12).substr(0, 10), "Failing:  ");
  EndSession(session);
}

TEST(ConsoleEnd, WithoutTerminalKeyboardEndIsCtrlBreak) {
  ScratchDir scratch("console_end");
  const std::string& dir = scratch.Root;
  RunOptions options = ProbeOptions("keys", "normal");
  options.StdoutFile = dir + "/out.txt";
  // Standard input is empty: the key read meets the end of the input.
  EXPECT_EQ(RunWithoutTerminal(options), 255);
  EXPECT_EQ(ReadFileBytes(options.StdoutFile), "");
}

}  // namespace

namespace {

struct PipedCase {
  const char* Name;
  std::string Input;  // standard input, no terminal
  int Status;
  std::string Printed;
};

class ConsoleWithoutTerminal : public testing::TestWithParam<PipedCase> {};

TEST_P(ConsoleWithoutTerminal, KeysComeFromStandardInput) {
  const PipedCase& row = GetParam();
  ScratchDir scratch("console_piped");
  const std::string& dir = scratch.Root;
  WriteFileBytes(dir + "/keys", row.Input);
  RunOptions options;
  options.Argv = {"/bin/sh", "-c", "exec \"$0\" line 1 print < keys", ConsoleProbe()};
  options.Directory = dir;
  options.StdoutFile = dir + "/out.txt";
  EXPECT_EQ(RunWithoutTerminal(options), row.Status);
  EXPECT_EQ(ReadFileBytes(options.StdoutFile), row.Printed);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleWithoutTerminal,
                         testing::Values(PipedCase{"CrLf",
                                                   "xab\x7f"
                                                   "c\r\n",
                                                   0, "Got 2:ac|"},
                                         PipedCase{"Lf", "xab\n", 0, "Got 2:ab|"},
                                         PipedCase{"FunctionKeyAtThePause",
                                                   "\x1b[11~ab\r", 0, "Got 2:ab|"},
                                         PipedCase{"EndInsideTheLine", "xab", 255, ""},
                                         PipedCase{"EmptyInput", "", 255, ""}),
                         test_rows::ByRowName());

}  // namespace

namespace {

// Where the shell's prompt goes after the end: on a fresh line below the last row that
// shows text, never over the screen, whatever row the program's cursor was on.
struct PromptCase {
  const char* Name;
  int TextRows;  // "Row N" on rows 1 to TextRows
  const char* End;
  const char* Typed;
  int Status;
  int Columns;
  int Rows;          // the terminal's size
  const char* Row8;  // what row 8 begins with at the end
  int PromptRow;     // the terminal's cursor row at the end (column 1)
  int LastTextRow;   // the terminal row just above it, and what it then shows
  const char* LastText;
};

class PromptAfterTheEnd : public testing::TestWithParam<PromptCase> {};

TEST_P(PromptAfterTheEnd, GoesBelowTheLastRowOfText) {
  const PromptCase& end = GetParam();
  RunOptions options = ProbeOptions("below", std::to_string(end.TextRows), end.End);
  options.Columns = end.Columns;
  options.Rows = end.Rows;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "Row 1", 1));
  WaitForQuiet(session);
  SendKeys(session, end.Typed);
  EXPECT_EQ(WaitForExit(session), end.Status);
  EXPECT_TRUE(TerminalInCookedMode(session));
  std::string row8 = end.Row8;
  EXPECT_EQ(ScreenRow(session, 8).substr(0, row8.size()), row8);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(CursorRow(session), end.PromptRow);
  std::string last = std::string(end.LastText) + " ";
  EXPECT_EQ(ScreenRow(session, end.LastTextRow).substr(0, last.size()), last);
  EXPECT_EQ(ScreenRow(session, end.PromptRow), std::string(end.Columns, ' '));
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PromptAfterTheEnd,
    testing::Values(PromptCase{"NormalEnd", 20, "normal", "k", 0, 80, 25, "Row 8 ", 21,
                               20, "Row 20"},
                    PromptCase{"FailureReport", 20, "failure", "k", 5, 80, 25,
                               "Row Runtime error 005 at ", 21, 20, "Row 20"},
                    PromptCase{"CtrlC", 20, "break", "k\x03", 255, 80, 25, "Row ^C ", 21,
                               20, "Row 20"},
                    // With row 25 in use the terminal scrolls up one row for the prompt.
                    PromptCase{"TextOnRow25", 25, "normal", "k", 0, 80, 25, "Row 9 ", 25,
                               24, "Row 25"},
                    // A larger terminal has room below the screen (a smaller one:
                    // size_test.cc).
                    PromptCase{"LargerTerminal", 25, "normal", "k", 0, 120, 40, "Row 8 ",
                               26, 25, "Row 25"}),
    test_rows::ByRowName());

}  // namespace

namespace {

// What the terminal showed before the program goes into its scrollback before the
// first frame, in order and whole, without blank rows pushed after it; the prompt after
// the end is where it is for a terminal of that size.
class EarlierOutput : public testing::TestWithParam<int> {};

TEST_P(EarlierOutput, GoesIntoTheScrollback) {
  int earlier = GetParam();
  RunOptions options;
  options.Argv = {"/bin/sh", "-c",
                  "i=1; while [ $i -le " + std::to_string(earlier) +
                      " ]; do echo \"earlier line $i\"; i=$((i+1)); done; "
                      "exec \"$0\" below 20 normal",
                  ConsoleProbe()};
  options.Columns = 120;
  options.Rows = 40;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "Row 20", 20));
  WaitForQuiet(session);
  SendKeys(session, "k");
  EXPECT_EQ(WaitForExit(session), 0);
  std::string expected;
  for (int line = 1; line <= earlier; ++line)
    expected += "earlier line " + std::to_string(line) + "\n";
  expected += "Row 1\n";
  std::string history = HistoryText(session);
  EXPECT_EQ(history.substr(0, expected.size()), expected) << history;
  EXPECT_EQ(ScreenRow(session, 1).substr(0, 6), "Row 1 ");
  EXPECT_EQ(CursorRow(session), 21);
  EXPECT_EQ(CursorColumn(session), 1);
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(Lines, EarlierOutput, testing::Values(40, 5, 0));

}  // namespace
