// Terminals of other sizes than the screen's 80x25, and resizing while a key is awaited.
#include <gtest/gtest.h>

#include <string>

#include "probe_test_util.h"

namespace {

constexpr const char* kNotice = "Enlarge the terminal to 80x25 to see the whole screen";

TEST(ConsoleSize, ResizedAtAPromptShowsTheScreenAtOnce) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("keys", "normal")));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  WaitForQuiet(session);
  std::string whole = ScreenText(session);

  // Smaller: what fits, from the top left, and the notice on the last row.
  ResizeTerminal(session, 60, 20);
  ASSERT_TRUE(WaitForText(session, kNotice, 20)) << ScreenText(session);
  WaitForQuiet(session);
  EXPECT_EQ(CellText(session, 10, 3), "╔");
  EXPECT_EQ(CellText(session, 31, 5), "╝");
  EXPECT_EQ(ScreenRow(session, 7), std::string(60, ' '));  // its box is beyond column 60
  EXPECT_EQ(ScreenRow(session, 10).substr(0, 14), "Press a key:  ");
  EXPECT_EQ(CursorColumn(session), 14);
  EXPECT_EQ(CursorRow(session), 10);

  // Larger: the whole screen, nothing beside or below it.
  ResizeTerminal(session, 100, 30);
  ASSERT_TRUE(WaitForText(session, "┌", 7)) << ScreenText(session);
  WaitForQuiet(session);
  EXPECT_EQ(ScreenText(session).find("Enlarge"), std::string::npos)
      << ScreenText(session);
  EXPECT_EQ(CellText(session, 80, 8), "┘");
  for (int row = 26; row <= 30; ++row)
    EXPECT_EQ(ScreenRow(session, row), std::string(100, ' ')) << "row " << row;
  EXPECT_EQ(CursorColumn(session), 14);
  EXPECT_EQ(CursorRow(session), 10);

  // Back to 80x25: the screen as it was.
  ResizeTerminal(session, 80, 25);
  WaitForQuiet(session, 300);
  EXPECT_EQ(ScreenText(session), whole);
  SendKeys(session, "x");
  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

// What is typed into an answer survives the resize, and the answer goes on.
TEST(ConsoleSize, AnswerGoesOnAfterAResize) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("line", "0")));
  ASSERT_TRUE(WaitForText(session, "-> ", 1));
  SendKeys(session, "ab");
  ASSERT_TRUE(WaitForText(session, "-> ab", 1));
  ResizeTerminal(session, 40, 10);
  ASSERT_TRUE(WaitForText(session, "Enlarge the terminal to 80x25 to", 10));
  EXPECT_EQ(ScreenRow(session, 1).substr(0, 6), "-> ab ");
  SendKeys(session, "c\r");
  ASSERT_TRUE(WaitForText(session, "|", 2)) << ScreenText(session);
  EXPECT_EQ(ScreenRow(session, 2).substr(0, 10), "Got 3:abc|");
  EXPECT_EQ(WaitForExit(session), 0);
  EndSession(session);
}

}  // namespace
