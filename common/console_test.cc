// The screen model: the DOS console's wrap, scroll, cursor and intensity rules.
#include "console.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console_test_util.h"
#include "test_rows.h"

namespace common {

namespace {

// Brings a text to exactly 80 characters, so that a comparison with RowText also fails on stray
// characters after the expected text. A text longer than 80 would be cut by the same resize.
std::string Padded(std::string text) {
  text.resize(kScreenColumns, ' ');
  return text;
}

// The model is shared by the whole process, so each test would otherwise start with the cells,
// cursor and intensity the last one left.
class ScreenModel : public testing::Test {
 protected:
  void SetUp() override {
    // Low intensity has to come first, because ClearScreen gives every cell the intensity in force
    // at that moment.
    LowIntensity();
    ClearScreen();
  }
};

// The model after a text written at once is the one after the same text written one
// character at a time: a run of characters is stored in one go, and its end at the
// last column, a line end or the end of the text must change nothing.
struct WholeWriteCase {
  const char* Name;
  int Column, Row;
  std::string Text;
  bool High = false;  // the intensity it is written in
};

using WholeText = std::vector<ScreenCell>;

// Returns the cells row by row from the top left, so the cell at column 16 of row 7 has index 6 *
// 80 + 15 = 495. The cursor comes back through column and row.
WholeText ModelAfter(const WholeWriteCase& c, bool at_once, int& column, int& row) {
  LowIntensity();
  ClearScreen();
  // Some cells high beforehand, so that the intensity of each written cell shows.
  HighIntensity();
  GotoXY(1, 1);
  // 240 characters fill rows 1 to 3 and leave the cursor at 1,4, so nothing scrolls. A low text on
  // these rows must lower the intensity of the cells it covers.
  ConsoleWrite(std::string(kScreenColumns * 3, 'h'));
  if (c.High)
    HighIntensity();
  else
    LowIntensity();
  GotoXY(c.Column, c.Row);
  if (at_once) {
    ConsoleWrite(c.Text);
  } else {
    // A call with a single byte can hold no run, which makes this path the reference for the
    // other. The view points at the loop's own copy of the character and is only good during the
    // call.
    for (char ch : c.Text) ConsoleWrite(std::string_view(&ch, 1));
  }
  column = WhereX();
  row = WhereY();
  WholeText cells;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int col = 1; col <= kScreenColumns; ++col) cells.push_back(CellAt(col, r));
  return cells;
}

using test_rows::PrintTo;

class WholeWrite : public testing::TestWithParam<WholeWriteCase> {};

// Both models are built from a cleared screen, so the first cannot affect the second. Cursor
// differences are only noted, while the first differing cell ends the test instead of reporting up
// to 2000 of them. Cell i is column i % 80 + 1 of row i / 80 + 1.
TEST_P(WholeWrite, SameModelAsOneCharacterAtATime) {
  const WholeWriteCase& c = GetParam();
  int column_at_once = 0, row_at_once = 0, column_each = 0, row_each = 0;
  WholeText at_once = ModelAfter(c, true, column_at_once, row_at_once);
  WholeText each = ModelAfter(c, false, column_each, row_each);
  EXPECT_EQ(column_at_once, column_each);
  EXPECT_EQ(row_at_once, row_each);
  // The sizes must agree before the loop, which indexes both vectors with one counter.
  ASSERT_EQ(at_once.size(), each.size());
  for (std::size_t i = 0; i < at_once.size(); ++i) {
    ASSERT_EQ(at_once[i].Char, each[i].Char) << "cell " << i;
    ASSERT_EQ(at_once[i].High, each[i].High) << "cell " << i;
  }
}

// The places are chosen around the edges. AcrossRows puts 78 characters on row 1, 80 each on rows
// 2 and 3 and 12 on row 4. ScrollsFromRow25 scrolls three times: when column 80 fills after 21
// characters, and at each of the two line feeds. EndingAtColumn79 and EndingAtColumn80 name the
// column where the cursor stops; the last cells written are 78 and 79. BytesCloseToLineEnds has 15
// bytes, one run of eight, one of four and three left over.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeWrite,
    testing::Values(WholeWriteCase{"Name", 16, 7, "ALPHA    ZIP"},
                    WholeWriteCase{"UpToColumn80", 69, 2, "ABCDEFGHIJKL"},
                    WholeWriteCase{"FromColumn80", 80, 2, "ABC"},
                    WholeWriteCase{"AcrossRows", 3, 1, std::string(250, 'x')},
                    WholeWriteCase{"LineEnds", 5, 3, "one\r\ntwo\rTHREE\n\n\r\nfour"},
                    WholeWriteCase{"LineEndAtColumn80", 78, 4, "ab\r\ncd"},
                    WholeWriteCase{"ScrollsFromRow25", 60, 25,
                                   std::string(100, 'y') + "\r\nz\n"},
                    WholeWriteCase{"ControlBytesAndHighBytes", 1, 9,
                                   "\x01\x1b[2J\xff\x0c\x08\x07end"},
                    WholeWriteCase{"Empty", 10, 10, ""},
                    // Runs that end before column 80 go in eight and four bytes at once,
                    // up to a line end in either part or in what is left after them.
                    WholeWriteCase{"NameInHighIntensity", 16, 7, "ALPHA    ZIP", true},
                    WholeWriteCase{"LineEndInTheEight", 10, 5, "abc\rdefghijklmnop"},
                    WholeWriteCase{"LineFeedInTheSecondEight", 10, 5,
                                   "abcdefghij\nklmnopqrstu", true},
                    WholeWriteCase{"LineEndInTheFour", 10, 5, "abcdefgh\r\nijklm"},
                    WholeWriteCase{"LineFeedAfterTheFour", 10, 5, "abcdefghijkl\nmn"},
                    WholeWriteCase{"BytesCloseToLineEnds", 10, 5,
                                   "\x8d\x8a\x0e\x0b\x0c\x09\x1d\x1a\xcd\xca\x2d\x2a"
                                   "\x8d\x8a\x0e",
                                   true},
                    WholeWriteCase{"EndingAtColumn79", 60, 6, std::string(19, 'q')},
                    WholeWriteCase{"EndingAtColumn80", 60, 6, std::string(20, 'q')}),
    test_rows::ByRowName());

// ConsoleWriteAt is GotoXY and ConsoleWrite as one operation: after any steps that
// follow it (the same name again, one of another length, place or intensity, a line
// end in the text, a write, a clear, a move), the model and the cursor are those that
// the two calls give, at the end and after every step.
struct WriteAtStep {
  // Column and Row count only for 'A' and 'G', Text only for 'A' and 'W'. A letter without a case
  // of its own is run as 'L', so a mistyped kind goes unnoticed.
  char Kind;  // 'A' ConsoleWriteAt, 'W' ConsoleWrite, 'G' GotoXY, 'C' ClearScreen,
              // 'E' ClearToEndOfRow, 'H' high, 'L' low intensity
  int Column = 0, Row = 0;
  std::string Text;
};

struct WriteAtCase {
  const char* Name;
  std::vector<WriteAtStep> Steps;
};

struct ModelState {
  WholeText Cells;
  int Column, Row;
};

// Replays the first count steps on a cleared screen in low intensity. Only 'A' steps depend on
// as_one; the others run the same way in both modes.
ModelState ModelAfterSteps(const std::vector<WriteAtStep>& steps, std::size_t count,
                           bool as_one) {
  LowIntensity();
  ClearScreen();
  for (std::size_t i = 0; i < count; ++i) {
    const WriteAtStep& step = steps[i];
    switch (step.Kind) {
      case 'A':
        if (as_one) {
          ConsoleWriteAt(step.Column, step.Row, step.Text);
        } else {
          // When the place is outside the screen this move is ignored and the text goes where the
          // cursor already was, which ConsoleWriteAt has to match.
          GotoXY(step.Column, step.Row);
          ConsoleWrite(step.Text);
        }
        break;
      case 'W':
        ConsoleWrite(step.Text);
        break;
      case 'G':
        GotoXY(step.Column, step.Row);
        break;
      case 'C':
        ClearScreen();
        break;
      case 'E':
        ClearToEndOfRow();
        break;
      case 'H':
        HighIntensity();
        break;
      default:
        LowIntensity();
        break;
    }
  }
  ModelState state{{}, WhereX(), WhereY()};
  for (int r = 1; r <= kScreenRows; ++r)
    for (int col = 1; col <= kScreenColumns; ++col) state.Cells.push_back(CellAt(col, r));
  return state;
}

class WriteAt : public testing::TestWithParam<WriteAtCase> {};

TEST_P(WriteAt, SameModelAsGotoAndWrite) {
  const std::vector<WriteAtStep>& steps = GetParam().Steps;
  // Every prefix is replayed from the start in both modes, so a failure names the first step after
  // which they differ, even if later steps would cover the difference. Ten steps cost 110 step
  // runs.
  for (std::size_t count = 1; count <= steps.size(); ++count) {
    ModelState as_one = ModelAfterSteps(steps, count, true);
    ModelState apart = ModelAfterSteps(steps, count, false);
    ASSERT_EQ(as_one.Column, apart.Column) << "after step " << count;
    ASSERT_EQ(as_one.Row, apart.Row) << "after step " << count;
    for (std::size_t i = 0; i < as_one.Cells.size(); ++i) {
      ASSERT_EQ(as_one.Cells[i].Char, apart.Cells[i].Char)
          << "step " << count << " cell " << i;
      ASSERT_EQ(as_one.Cells[i].High, apart.Cells[i].High)
          << "step " << count << " cell " << i;
    }
  }
}

// Shorter names leave the old tail: BETA over ALPHA reads BETAA. In the last case the text at 75,7
// wraps after six characters, and the one at 68,7 stops with the cursor on column 80. The move to
// column 0 is then ignored, so OUTSIDE starts at 80,7 and ends with the cursor at 12,8, where
// BELOW continues. The empty text only moves the cursor.
INSTANTIATE_TEST_SUITE_P(
    Steps, WriteAt,
    testing::Values(WriteAtCase{"NamesAtOnePlace",
                                {{'A', 16, 7, "ALPHA    ZIP"},
                                 {'A', 16, 7, "BETA     ZIP"},
                                 {'A', 16, 7, "GAMMA    ZIP"}}},
                    WriteAtCase{"ShorterAndLongerNames",
                                {{'A', 16, 7, "ALPHA    ZIP"},
                                 {'A', 16, 7, "BETA"},
                                 {'A', 16, 7, "A DOCUMENT WITH A LONG NAME.TXT"},
                                 {'A', 16, 7, "X"}}},
                    WriteAtCase{"OtherPlacesAndIntensity",
                                {{'A', 16, 7, "ALPHA    ZIP"},
                                 {'A', 19, 7, "BETA     ZIP"},
                                 {'H', 0, 0, ""},
                                 {'A', 19, 7, "GAMMA    ZIP"},
                                 {'A', 19, 8, "DELTA    ZIP"},
                                 {'L', 0, 0, ""},
                                 {'A', 19, 8, "EPSILON  ZIP"}}},
                    WriteAtCase{"WritesMovesAndClearsBetween",
                                {{'A', 16, 7, "ALPHA    ZIP"},
                                 {'W', 0, 0, "!"},
                                 {'A', 16, 7, "BETA     ZIP"},
                                 {'G', 18, 7, ""},
                                 {'E', 0, 0, ""},
                                 {'A', 16, 7, "GAMMA    ZIP"},
                                 {'C', 0, 0, ""},
                                 {'A', 16, 7, "DELTA    ZIP"},
                                 {'G', 1, 9, ""},
                                 {'W', 0, 0, "log"}}},
                    WriteAtCase{
                        "LineEndsWrapsAndOutside",
                        {{'A', 16, 7, "ALPHA    ZIP"},
                         {'A', 16, 7, "TWO\r\nROWS  ZIP"},
                         {'A', 75, 7, "ALPHA    ZIP"},
                         {'A', 68, 7, "ALPHA    ZIP"},
                         {'A', 0, 7, "OUTSIDE  ZIP"},
                         {'A', 16, 26, "BELOW    ZIP"},
                         {'A', 16, 25, "LAST ROW\n"},
                         {'A', 16, 7, ""},
                         {'A', 16, 7, std::string("\x0d\x8d\x0a\x8a") + "ZIPPED.ZIP"}}}),
    test_rows::ByRowName());

TEST_F(ScreenModel, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  GotoXY(40, 12);
  ConsoleWrite("text");
  HighIntensity();
  // The clear happens in high intensity on purpose: the blanks must take it over, which the check
  // of column 1 in each row shows.
  ClearScreen();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  for (int row = 1; row <= kScreenRows; ++row) {
    ASSERT_EQ(RowText(row), std::string(kScreenColumns, ' '));
    ASSERT_TRUE(CellAt(1, row).High);
  }
}

TEST_F(ScreenModel, WriteMovesTheCursorAndWrapsPastColumn80) {
  GotoXY(78, 3);
  ConsoleWrite("ABCDE");
  // The string index counts from 0, so 77 is column 78.
  EXPECT_EQ(RowText(3).substr(77), "ABC");
  EXPECT_EQ(RowText(4).substr(0, 3), "DE ");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 4);
}

// The ten characters take columns 71 to 80. The cursor wraps as soon as column 80 is filled, not
// when the next character arrives, so no column 81 is ever reported.
TEST_F(ScreenModel, FillingColumn80MovesTheCursorToTheNextRow) {
  GotoXY(71, 5);
  ConsoleWrite("0123456789");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 6);
}

TEST_F(ScreenModel, LineEndOnRow25ScrollsUpOneRow) {
  GotoXY(1, 1);
  ConsoleWrite("first row");
  GotoXY(1, 2);
  ConsoleWrite("second row");
  GotoXY(5, 25);
  ConsoleWriteLine("bottom");
  // The old row 1 is lost, every row moves up by one, and the row that comes in at the bottom is
  // blank.
  EXPECT_EQ(RowText(1), Padded("second row"));
  EXPECT_EQ(RowText(24), Padded("    bottom"));
  EXPECT_EQ(RowText(25), Padded(""));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

// Filling column 80 with y already scrolls, so x and y are on row 24 by the time z is written at
// column 1 of row 25.
TEST_F(ScreenModel, WrapPastRow25ScrollsUpOneRow) {
  GotoXY(1, 1);
  ConsoleWrite("gone");
  GotoXY(79, 25);
  ConsoleWrite("xyz");
  EXPECT_EQ(RowText(1), Padded(""));
  EXPECT_EQ(RowText(24).substr(78), "xy");
  EXPECT_EQ(RowText(25), Padded("z"));
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 25);
}

// Going from row 24 to row 25 still fits; a scroll needs a line end that starts on row 25.
TEST_F(ScreenModel, LineEndBelowRow25DoesNotScroll) {
  GotoXY(1, 1);
  ConsoleWrite("stays");
  GotoXY(1, 24);
  ConsoleWriteLine("row 24");
  EXPECT_EQ(RowText(1), Padded("stays"));
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ScreenModel, CarriageReturnAndLineFeedActSeparately) {
  GotoXY(10, 3);
  ConsoleWrite("abc\rX\nY");
  // CR returns to column 1 without erasing, so X replaces only the blank there and abc stays at
  // columns 10 to 12.
  EXPECT_EQ(RowText(3), Padded("X        abc"));
  // LF goes down a row and keeps the column.
  EXPECT_EQ(RowText(4), Padded(" Y"));
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 4);
}

TEST_F(ScreenModel, OtherControlBytesAreShownAsCharacters) {
  // Built from a list of characters because a string made from a plain literal would end at the
  // zero byte. Each of the seven bytes takes one cell: backspace does not step back and tab does
  // not skip.
  const std::string bytes = {'\x07', '\x08', '\x09', '\x1a', '\x1b', '\x00', '\xff'};
  ConsoleWrite(bytes);
  EXPECT_EQ(RowText(1).substr(0, bytes.size()), bytes);
  EXPECT_EQ(WhereX(), static_cast<int>(bytes.size()) + 1);
}

struct Move {
  int Column;
  int Row;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base next to the one from ScreenModel.
class ScreenModelOutside : public ScreenModel,
                           public testing::WithParamInterface<Move> {};

// A move is refused as a whole: 80,26 has a valid column, yet neither coordinate may change.
// Starting from 7,9 also tells an ignored move from one clamped to an edge.
TEST_P(ScreenModelOutside, MoveOutsideTheScreenIsIgnored) {
  GotoXY(7, 9);
  GotoXY(GetParam().Column, GetParam().Row);
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 9);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenModelOutside,
                         testing::Values(Move{0, 1}, Move{81, 1}, Move{1, 0}, Move{1, 26},
                                         Move{-1, -1}, Move{80, 26}, Move{81, 25}));

// The limits belong to the screen: 80,25 and 1,1 are real positions, the counterpart of the
// ignored moves one step further out.
TEST_F(ScreenModel, MoveToTheCornersIsTaken) {
  GotoXY(80, 25);
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 25);
  GotoXY(1, 1);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ScreenModel, ClearToEndOfRowKeepsTheCursorAndTheRowsAround) {
  for (int row = 4; row <= 6; ++row) {
    GotoXY(1, row);
    ConsoleWrite(std::string(80, 'x'));
  }
  GotoXY(20, 5);
  ClearToEndOfRow();
  // The cell under the cursor is cleared too: columns 1 to 19 stay and 61 cells, 20 to 80, become
  // blank.
  EXPECT_EQ(RowText(5), std::string(19, 'x') + std::string(61, ' '));
  EXPECT_EQ(RowText(4), std::string(80, 'x'));
  EXPECT_EQ(RowText(6), std::string(80, 'x'));
  EXPECT_EQ(WhereX(), 20);
  EXPECT_EQ(WhereY(), 5);
}

TEST_F(ScreenModel, IntensityBelongsToWhatIsWrittenAfterTheSwitch) {
  ConsoleWrite("a");
  HighIntensity();
  ConsoleWrite("b");
  LowIntensity();
  ConsoleWrite("c");
  EXPECT_FALSE(CellAt(1, 1).High);
  EXPECT_TRUE(CellAt(2, 1).High);
  EXPECT_FALSE(CellAt(3, 1).High);
}

TEST_F(ScreenModel, ClearToEndOfRowUsesTheCurrentIntensity) {
  HighIntensity();
  GotoXY(70, 2);
  ClearToEndOfRow();
  // Column 69 lies just before the cursor and keeps the low intensity from SetUp; the change
  // starts exactly at column 70.
  EXPECT_FALSE(CellAt(69, 2).High);
  EXPECT_TRUE(CellAt(70, 2).High);
  EXPECT_TRUE(CellAt(80, 2).High);
}

// Reading past an edge gives a blank instead of a neighbouring cell: column 81 does not run on
// into the next row.
TEST_F(ScreenModel, CellAtOutsideTheScreenIsABlank) {
  EXPECT_EQ(CellAt(0, 1).Char, ' ');
  EXPECT_EQ(CellAt(81, 25).Char, ' ');
  EXPECT_EQ(CellAt(1, 26).Char, ' ');
}

}  // namespace

}  // namespace common
