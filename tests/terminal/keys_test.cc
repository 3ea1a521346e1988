// Keys as typed on a terminal: the codes a program reads, and the line editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_test_util.h"
#include "test_rows.h"

namespace {

// Types raw bytes at the console probe in a terminal session and judges the result by what the
// screen then shows. Two tables drive the parameterized tests, one row to a session: single keys
// by the code the probe prints, answers by the text and length it reports. Two further tests
// follow the cursor and cells where a line wraps at column 80. In each test the prompt must be on
// the screen before anything is typed, and the screen is compared before the session ends.
struct KeyCase {
  const char* Name;
  std::string Typed;
  const char* Shown;  // what the probe shows on row 11
};

using test_rows::PrintTo;

class ConsoleKey : public testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKey, ReadKeyGivesTheDosCodes) {
  const KeyCase& key = GetParam();
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("keys", "normal")));
  ASSERT_TRUE(WaitForText(session, "Press a key: ", 10));
  SendKeys(session, key.Typed);
  ASSERT_TRUE(WaitForText(session, "Done", 12)) << ScreenText(session);
  // Padded with blanks to ten columns, so trailing digits fail too: "Key 97" must be followed by
  // four blanks. Shown may have at most ten characters, as the unsigned subtraction would wrap.
  EXPECT_EQ(
      ScreenRow(session, 11).substr(0, 10),
      std::string(key.Shown) + std::string(10 - std::string(key.Shown).size(), ' '));
  EXPECT_EQ(WaitForExit(session), 0);
  EndSession(session);
}

// Lone Esc shares its first byte with the F1, F10 and Ctrl-Up sequences, yet must give 27. The
// umlaut's two UTF-8 bytes must arrive as one code, 148.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleKey,
                         testing::Values(KeyCase{"Letter", "a", "Key 97"},
                                         KeyCase{"Enter", "\r", "Key 13"},
                                         KeyCase{"Backspace", "\x7f", "Key 8"},
                                         KeyCase{"LoneEsc", "\x1b", "Key 27"},
                                         KeyCase{"F1", "\x1bOP", "Key 0 59"},
                                         KeyCase{"F10", "\x1b[21~", "Key 0 68"},
                                         KeyCase{"CtrlUp", "\x1b[1;5A", "Key 0 72"},
                                         KeyCase{"Umlaut", "\xc3\xb6", "Key 148"}),
                         test_rows::ByRowName());

struct LineCase {
  const char* Name;
  // Passed to the probe as its option; it also moves the result down, to row 2 with none and row 3
  // with one.
  int Pauses;
  std::vector<std::string> Typed;  // sent one after the other, quiet in between
  std::string Got;                 // UTF-8, as the probe shows "Got N:text|"
};

class ConsoleLine : public testing::TestWithParam<LineCase> {};

TEST_P(ConsoleLine, LineEditorKeepsWhatATypistMeant) {
  const LineCase& line = GetParam();
  TermSession session;
  ASSERT_TRUE(
      StartInTerminal(session, ProbeOptions("line", std::to_string(line.Pauses))));
  ASSERT_TRUE(WaitForText(session, line.Pauses > 0 ? "Pause" : "-> ", 1)) << session.Raw;
  for (const std::string& keys : line.Typed) {
    // Long enough that an Esc ending one step is taken alone before the next comes.
    WaitForQuiet(session, 300);
    SendKeys(session, keys);
  }
  int row = line.Pauses + 2;
  ASSERT_TRUE(WaitForText(session, "|", row)) << ScreenText(session);
  // The size counts bytes, not columns: "Got 2:öé|" compares 11 bytes over 9 columns. The closing
  // bar rules out a longer answer.
  EXPECT_EQ(ScreenRow(session, row).substr(0, line.Got.size()), line.Got);
  EXPECT_EQ(WaitForExit(session), 0);
  EndSession(session);
}

// The Alt-1 step is two literals because a hex escape would swallow the digit as part of its
// number.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleLine,
    testing::Values(
        LineCase{"Plain", 0, {"abc\r"}, "Got 3:abc|"},
        LineCase{"Empty", 0, {"\r"}, "Got 0:|"},
        LineCase{"BackspaceErasesTheLast", 0, {"abx\x7f", "c\r"}, "Got 3:abc|"},
        LineCase{"BackspaceOnEmptyLine", 0, {"\x7f\x08", "ok\r"}, "Got 2:ok|"},
        LineCase{"EscErasesTheLine", 0, {"junk\x1b", "ok\r"}, "Got 2:ok|"},
        LineCase{"FunctionAndCursorKeysPutNothingIn",
                 0,
                 {"a\x1bOP", "\x1b[A", "\x1b[3~", "b\r"},
                 "Got 2:ab|"},
        LineCase{"ControlKeysPutNothingIn", 0, {"a\t\x01\x1a", "b\r"}, "Got 2:ab|"},
        LineCase{"AltKeysPutNothingInAndEraseNothing",
                 0,
                 {"abc", "\x1bx",
                  "\x1b"
                  "1",
                  "d\r"},
                 "Got 4:abcd|"},
        LineCase{"CodePage437Letters", 0, {"\xc3\xb6\xc3\xa9\r"}, "Got 2:öé|"},
        LineCase{"CharacterCodePageLacks", 0, {"a\xe2\x82\xac", "b\r"}, "Got 2:ab|"},
        LineCase{"CrLfIsOneEnter", 0, {"ab\r\n"}, "Got 2:ab|"},
        LineCase{
            "FunctionKeyAtThePauseGivesNothing", 1, {"\x1bOP", "ab\r"}, "Got 2:ab|"}),
    test_rows::ByRowName());

TEST(ConsoleLine, AcceptsAtMost126AndStoresTheFirst80) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("line", "0")));
  ASSERT_TRUE(WaitForText(session, "-> ", 1));
  std::string typed;
  // The cycling alphabet makes a shift visible: row 2 must start with Z (index 77) and end with V
  // (index 125).
  for (int i = 0; i < 130; ++i) typed.push_back(static_cast<char>('A' + i % 26));
  SendKeys(session, typed);
  ASSERT_TRUE(WaitForText(session, typed.substr(77, 49), 2)) << ScreenText(session);
  WaitForQuiet(session);
  // 126 echoed: 77 behind the prompt on row 1, 49 on row 2; the rest refused.
  EXPECT_EQ(ScreenRow(session, 1).substr(3), typed.substr(0, 77));
  EXPECT_EQ(ScreenRow(session, 2), typed.substr(77, 49) + std::string(31, ' '));
  EXPECT_EQ(CursorColumn(session), 50);
  SendKeys(session, "\r");
  ASSERT_TRUE(WaitForText(session, "|", 4));
  // 7 + 80 + 1 = 88 characters: all of row 3 and eight columns of row 4.
  EXPECT_EQ((ScreenRow(session, 3) + ScreenRow(session, 4)).substr(0, 88),
            "Got 80:" + typed.substr(0, 80) + "|");
  EXPECT_EQ(WaitForExit(session), 0);
  EndSession(session);
}

TEST(ConsoleLine, BackspaceGoesBackOverTheWrap) {
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, ProbeOptions("line", "0")));
  ASSERT_TRUE(WaitForText(session, "-> ", 1));
  // 77 characters fill row 1 behind the prompt; the cursor wraps to row 2.
  SendKeys(session, std::string(76, 'a') + "b");
  ASSERT_TRUE(WaitForText(session, std::string(76, 'a') + "b", 1));
  WaitForQuiet(session);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(CursorRow(session), 2);
  SendKeys(session, "\x7f");
  // The tries are bounded, so a cursor that never returns to row 1 fails the checks below instead
  // of hanging the test.
  for (int i = 0; i < 100 && CursorRow(session) != 1; ++i)
    WaitForQuiet(session, 50, 1000);
  EXPECT_EQ(CellText(session, 80, 1), " ");
  EXPECT_EQ(CursorColumn(session), 80);
  EXPECT_EQ(CursorRow(session), 1);
  SendKeys(session, "c\r");
  ASSERT_TRUE(WaitForText(session, "|", 4));
  EXPECT_EQ(CellText(session, 80, 1), "c");
  // The prefix takes 7 columns, leaving 73 for the a's; the last three, the c and the bar wrap to
  // row 4.
  EXPECT_EQ(ScreenRow(session, 3).substr(0, 80), "Got 77:" + std::string(73, 'a'));
  EXPECT_EQ(WaitForExit(session), 0);
  EndSession(session);
}

}  // namespace
