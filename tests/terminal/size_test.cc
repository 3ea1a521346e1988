// Terminals of other sizes than the screen's 80x25, and resizing while a key is awaited.
#include <gtest/gtest.h>

#include <string>

#include "probe_test_util.h"

namespace {

constexpr std::string_view kNotice =
    "Enlarge the terminal to 80x25 to see the whole screen";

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
  EXPECT_EQ(WaitForExit(session), 0);
  // The notice stays on its row, and the prompt goes below it: the terminal scrolled
  // up one row.
  EXPECT_EQ(ScreenRow(session, 1).substr(0, 10), "Got 3:abc|") << HistoryText(session);
  EXPECT_EQ(ScreenRow(session, 9), "Enlarge the terminal to 80x25 to see the");
  EXPECT_EQ(CursorRow(session), 10);
  EndSession(session);
}

// A terminal with fewer rows than the screen shows the rows around the cursor and the
// row last written, the top rows giving way; at the end its notice stays, the rows it
// never showed follow below it once, and then the prompt.
TEST(ConsoleSize, FewerRowsFollowTheCursorAndShowTheRestAtTheEnd) {
  RunOptions options = ProbeOptions("below", "25", "normal");
  options.Columns = 60;
  options.Rows = 20;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  // Rows 1 to 25 written, the cursor at column 5 of row 8: rows 7 to 25 in view.
  ASSERT_TRUE(WaitForText(session, "Row 25", 19)) << ScreenText(session);
  WaitForQuiet(session);
  EXPECT_EQ(ScreenRow(session, 1).substr(0, 6), "Row 7 ");
  EXPECT_EQ(ScreenRow(session, 2).substr(0, 6), "Row 8 ");
  EXPECT_EQ(ScreenRow(session, 20).substr(0, 53), std::string(kNotice));
  EXPECT_EQ(CursorColumn(session), 5);
  EXPECT_EQ(CursorRow(session), 2);
  SendKeys(session, "k");
  EXPECT_EQ(WaitForExit(session), 0);
  std::string history = HistoryText(session);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(CountLines(history, "Row " + std::to_string(row)), 1)
        << "row " << row << ":\n"
        << history;
  // Below the notice, rows 1 to 6 (never shown), then the prompt's empty row.
  EXPECT_EQ(ScreenRow(session, 13).substr(0, 53), std::string(kNotice)) << history;
  for (int row = 1; row <= 6; ++row)
    EXPECT_EQ(ScreenRow(session, 13 + row).substr(0, 6),
              "Row " + std::to_string(row) + " ")
        << history;
  EXPECT_EQ(ScreenRow(session, 20), std::string(60, ' '));
  EXPECT_EQ(CursorRow(session), 20);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

// A row wider than the terminal was not shown whole: it is written below, whole.
TEST(ConsoleSize, FewerColumnsShowTheCutRowsWholeAtTheEnd) {
  RunOptions options = ProbeOptions("keys", "normal");
  options.Columns = 60;
  options.Rows = 25;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  WaitForQuiet(session);
  SendKeys(session, "x");
  EXPECT_EQ(WaitForExit(session), 0);
  std::string history = HistoryText(session);
  // The single-line box stands in columns 76 to 80 of rows 7 and 8: below the notice
  // each of its rows is written whole, and the terminal wraps it at column 60.
  std::size_t notice = history.rfind(kNotice);
  ASSERT_NE(notice, std::string::npos) << history;
  std::string below = history.substr(notice);
  EXPECT_EQ(CountLines(below, std::string(15, ' ') + "┌───┐"), 1) << below;
  EXPECT_EQ(CountLines(below, std::string(15, ' ') + "└───┘"), 1) << below;
  EXPECT_EQ(below.find("Press a key"), std::string::npos) << below;
  EndSession(session);
}

// A row's text that a frame did not show and that was replaced before any frame showed
// it goes below the notice at the end, once, before the rows of the last screen that
// were not shown either.
TEST(ConsoleSize, TextReplacedBeforeItWasShownGoesBelowAtTheEnd) {
  RunOptions options = ProbeOptions("hidden");
  options.Columns = 60;
  options.Rows = 15;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "Top", 1));
  WaitForQuiet(session);
  EXPECT_EQ(ScreenText(session).find("Hidden"), std::string::npos) << ScreenText(session);
  SendKeys(session, "x");
  ASSERT_TRUE(WaitForText(session, "Top again", 1));
  WaitForQuiet(session);
  SendKeys(session, "x");
  EXPECT_EQ(WaitForExit(session), 0);
  std::string history = HistoryText(session);
  std::size_t notice = history.rfind(kNotice);
  ASSERT_NE(notice, std::string::npos) << history;
  EXPECT_EQ(history.substr(notice + kNotice.size()), "\nHidden\nOther\n") << history;
  EndSession(session);
}

}  // namespace
