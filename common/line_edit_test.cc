// The line editor, one decoded key at a time, on the screen model.
#include "line_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "console_test_util.h"

namespace common {

namespace {

// Chars has no terminating NUL, so Length alone says how much of it is the line.
std::string Typed(const LineEdit& edit) {
  return std::string(edit.Chars, static_cast<std::size_t>(edit.Length));
}

// Keys as the keyboard delivers them to the line editor; true when Enter ended it.
bool Apply(LineEdit& edit, const std::vector<int>& keys) {
  // Stops at the first key that ends the line; keys behind it in the list are never applied.
  for (int key : keys)
    if (LineEditKey(edit, key)) return true;
  return false;
}

std::vector<int> Text(const std::string& text) {
  std::vector<int> keys;
  // Read as unsigned char so that codes above 127 stay positive: \x94 gives 148, where a negative
  // key would fall below 32 and be dropped.
  for (unsigned char c : text) keys.push_back(c);
  return keys;
}

class LineEditor : public testing::Test {
 protected:
  // The prompt takes columns 1 to 3 of row 5, so the first typed character lands in column 4 and
  // 77 of them fill the row. The rows below leave room to wrap without scrolling.
  void SetUp() override {
    LowIntensity();
    ClearScreen();
    GotoXY(1, 5);
    ConsoleWrite("-> ");
  }
  LineEdit edit;
};

TEST_F(LineEditor, EchoesWhatIsTypedAtTheCursor) {
  EXPECT_FALSE(Apply(edit, Text("ab\x94")));
  EXPECT_EQ(Typed(edit), "ab\x94");
  EXPECT_EQ(RowText(5).substr(0, 7), "-> ab\x94 ");
  EXPECT_EQ(WhereX(), 7);
}

TEST_F(LineEditor, EnterEndsTheLineWithALineEnd) {
  EXPECT_TRUE(Apply(edit, {'o', 'k', 13, 'x'}));
  EXPECT_EQ(Typed(edit), "ok");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 6);
}

TEST_F(LineEditor, BackspaceErasesTheLastCharacterOnScreenToo) {
  Apply(edit, {'a', 'b', 'c', 8});
  EXPECT_EQ(Typed(edit), "ab");
  EXPECT_EQ(RowText(5).substr(0, 6), "-> ab ");
  EXPECT_EQ(WhereX(), 6);
}

TEST_F(LineEditor, BackspaceOnAnEmptyLineLeavesThePromptAlone) {
  Apply(edit, {8, 8});
  EXPECT_EQ(Typed(edit), "");
  EXPECT_EQ(RowText(5).substr(0, 3), "-> ");
  EXPECT_EQ(WhereX(), 4);
}

TEST_F(LineEditor, BackspaceGoesBackOverTheWrap) {
  // 3 + 77 = 80 cells: the cursor is already on row 6 while the last character is still on row 5,
  // so the erase must step back a row first.
  Apply(edit, Text(std::string(77, 'a')));
  ASSERT_EQ(WhereX(), 1);
  ASSERT_EQ(WhereY(), 6);
  Apply(edit, {8});
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 5);
  EXPECT_EQ(CellAt(80, 5).Char, ' ');
  EXPECT_EQ(Typed(edit).size(), 76u);
}

TEST_F(LineEditor, EscErasesTheWholeLineAcrossRows) {
  // 77 characters stand on row 5 and 13 on row 6; Esc takes them back cell by cell from the end.
  Apply(edit, Text(std::string(90, 'z')));
  Apply(edit, {27});
  EXPECT_EQ(Typed(edit), "");
  EXPECT_EQ(RowText(5), "-> " + std::string(77, ' '));
  EXPECT_EQ(RowText(6), std::string(80, ' '));
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 5);
  Apply(edit, Text("new"));
  EXPECT_EQ(Typed(edit), "new");
}

TEST_F(LineEditor, ControlAndTwoCodeKeysPutNothingIn) {
  // The 0 comes without a scan code, since ReadConsoleLine reads that code away before it passes
  // the 0 on.
  Apply(edit, {'a', 0, 1, 9, 26, 31, 'b'});
  EXPECT_EQ(Typed(edit), "ab");
  EXPECT_EQ(RowText(5).substr(0, 6), "-> ab ");
}

TEST_F(LineEditor, TheCharacterPast126IsRefusedAndNotEchoed) {
  std::string text;
  for (int i = 0; i < 127; ++i) text.push_back(static_cast<char>('A' + i % 26));
  Apply(edit, Text(text));
  EXPECT_EQ(Typed(edit), text.substr(0, 126));
  // 77 on row 5 behind the prompt, 49 on row 6; the 127th is not shown.
  EXPECT_EQ(RowText(6), text.substr(77, 49) + std::string(31, ' '));
  EXPECT_EQ(WhereX(), 50);
  // Erasing makes room again.
  Apply(edit, {8, '!'});
  // 126 held, less one erased, plus the new one: the line is full again.
  EXPECT_EQ(Typed(edit), text.substr(0, 125) + "!");
}

}  // namespace

}  // namespace common
