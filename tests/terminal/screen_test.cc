// The console as drawn: cells, intensity, the cursor, and what drawing costs.
#include <gtest/gtest.h>

#include "console.h"
#include "cp437.h"
#include "probe_pattern.h"
#include "probe_test_util.h"

using namespace common;

namespace {

struct ExpectedCell {
  int Column;
  int Row;
  const char* Text;  // UTF-8
  bool Bold;
};

TEST(ConsoleScreen, BoxCharactersStandAtTheirCellsInTheirIntensity) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("keys", "normal")));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  WaitForQuiet(session);
  const ExpectedCell cells[] = {
      {10, 3, "╔", true},  {11, 3, "═", true},  {30, 3, "═", true},  {31, 3, "╗", true},
      {10, 4, "║", true},  {12, 4, "l", false}, {31, 4, "║", true},  {10, 5, "╚", true},
      {31, 5, "╝", true},  {76, 7, "┌", false}, {79, 7, "─", false}, {80, 7, "┐", false},
      {76, 8, "└", false}, {80, 8, "┘", false},
  };
  for (const ExpectedCell& cell : cells) {
    SCOPED_TRACE(testing::Message() << "column " << cell.Column << " row " << cell.Row);
    EXPECT_EQ(CellText(session, cell.Column, cell.Row), cell.Text);
    EXPECT_EQ(CellBold(session, cell.Column, cell.Row), cell.Bold);
  }
  EXPECT_EQ(ScreenRow(session, 4).substr(0, 9), std::string(9, ' '));
  // The terminal's cursor waits where the program's cursor is: behind the prompt.
  EXPECT_EQ(CursorColumn(session), 14);
  EXPECT_EQ(CursorRow(session), 10);
  SendKeys(session, "x");
  EXPECT_EQ(WaitForExit(session), 0);
  EndSession(session);
}

// In a terminal of a row more than the screen, so that the prompt's line after the end
// does not scroll the screen.
TEST(ConsoleScreen, DrawnScreenMatchesTheModelCellForCell) {
  // The terminal shows something else before the program starts: bold marks everywhere.
  RunOptions options;
  options.Rows = 26;
  options.Argv = {"/bin/sh", "-c",
                  "i=0; while [ $i -lt 30 ]; do printf '\\033[1m%080d' 0; i=$((i+1)); "
                  "done; exec \"$0\" pattern",
                  ConsoleProbe()};
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_EQ(WaitForExit(session), 0);

  // The same operations on this process's model (it has no terminal to draw on).
  WriteProbePattern();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
      const ScreenCell& cell = CellAt(column, row);
      std::string expected;
      AppendUtf8(expected, Cp437ToUnicode(cell.Char));
      ASSERT_EQ(CellText(session, column, row), expected);
      if (expected != " ") {
        ASSERT_EQ(CellBold(session, column, row), cell.High);
      }
    }
  }
  // The terminal's cursor ends on a fresh line below the last row of text.
  int last = 0;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (Cp437ToUnicode(CellAt(column, row).Char) != U' ') last = row;
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(CursorRow(session), last + 1);
  EXPECT_EQ(ScreenRow(session, 26), std::string(80, ' '));
  EndSession(session);
}

TEST(ConsoleScreen, ManyUpdatesOfOneRowAreNotEachSentToTheTerminal) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("flood")));
  ASSERT_EQ(WaitForExit(session), 0);
  EXPECT_EQ(ScreenRow(session, 7).substr(0, 18), "Processing 100000 ");
  // Sent one by one, the 100 000 texts alone would be more than 1.5 MB.
  EXPECT_LT(session.Raw.size(), 150000u);
  EndSession(session);
}

}  // namespace
