// The harness itself: a program that does not start, or that leaves the terminal raw,
// is seen as such (so the other tests cannot pass for the wrong reason).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "term_harness.h"

namespace {

TEST(TermHarness, ProgramThatCannotStartIsReported) {
  static TermSession session;
  static bool started = true;
  EXPECT_NONFATAL_FAILURE(
      started =
          StartInTerminal(session, RunOptions{{"/nonexistent/program"}, "", {}, "", ""}),
      "cannot start");
  EXPECT_FALSE(started);
  EndSession(session);
}

TEST(TermHarness, TerminalLeftRawIsNotCooked) {
  RunOptions options;
  options.Argv = {"/bin/sh", "-c", "stty raw -echo"};
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_FALSE(TerminalInCookedMode(session));
  EndSession(session);
}

}  // namespace
