// The table from terminal bytes to DOS key codes.
#include "key_decode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "test_rows.h"

namespace common {

namespace {

// One input and the DecodedKey expected from it. Rows that give no key carry 0 in Code and Scan,
// which the test then leaves unchecked.
struct DecodeCase {
  const char* Name;
  // A std::string rather than a C string, so that a row can hold a NUL byte.
  std::string Bytes;
  bool Complete;  // no more bytes will follow soon
  KeyStatus Status;
  int Code;
  int Scan;
  // 0 for kNeedMore: the bytes stay in the input and are decoded again once more have arrived.
  std::size_t Used;
};

using test_rows::PrintTo;

class KeyDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecode, DecodesTheFirstKey) {
  const DecodeCase& row = GetParam();
  // No row follows a CR; the LF after one has its own test below.
  DecodedKey key = DecodeKey(row.Bytes, row.Complete, false);
  EXPECT_EQ(key.Status, row.Status);
  EXPECT_EQ(key.Used, row.Used);
  if (row.Status == KeyStatus::kKey) {
    EXPECT_EQ(key.Code, row.Code);
    // Scan has a meaning only behind a Code of 0.
    if (row.Code == 0) {
      EXPECT_EQ(key.Scan, row.Scan);
    }
  }
}

constexpr KeyStatus kKey = KeyStatus::kKey;
constexpr KeyStatus kNothing = KeyStatus::kNothing;
constexpr KeyStatus kNeedMore = KeyStatus::kNeedMore;

// A row for an escape sequence that is used up whole. Complete is false, so the row also shows
// that a finished sequence is decoded without waiting.
DecodeCase Two(const char* name, std::string bytes, int scan) {
  // Taken before the move: the braces below are evaluated left to right, so a size read there
  // would come from a string already moved from.
  std::size_t used = bytes.size();
  return {name, std::move(bytes), false, kKey, 0, scan, used};
}

// The modified keys give the scan code of the plain key. ESC [1;2P loses "1;2" and is looked up as
// ESC [P (59), ESC [15;2~ keeps its 15 and becomes ESC [15~ (63), and ESC O5P becomes ESC OP.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeyDecode,
    testing::Values(Two("F1Ss3", "\x1bOP", 59), Two("F2Ss3", "\x1bOQ", 60),
                    Two("F3Ss3", "\x1bOR", 61), Two("F4Ss3", "\x1bOS", 62),
                    Two("F1Vt", "\x1b[11~", 59), Two("F4Vt", "\x1b[14~", 62),
                    Two("F5", "\x1b[15~", 63), Two("F6", "\x1b[17~", 64),
                    Two("F7", "\x1b[18~", 65), Two("F8", "\x1b[19~", 66),
                    Two("F9", "\x1b[20~", 67), Two("F10", "\x1b[21~", 68),
                    Two("F1Linux", "\x1b[[A", 59), Two("F5Linux", "\x1b[[E", 63),
                    Two("ShiftF1", "\x1b[1;2P", 59), Two("CtrlF1Ss3", "\x1bO5P", 59),
                    Two("ShiftF5", "\x1b[15;2~", 63), Two("CtrlF10", "\x1b[21;5~", 68)),
    test_rows::ByRowName());

// A parameter of 1 is dropped before a letter but kept before ~: ESC [1;5A is looked up as ESC [A
// (72), while ESC [1~ must stay whole to be Home (71).
INSTANTIATE_TEST_SUITE_P(
    CursorKeys, KeyDecode,
    testing::Values(Two("UpCsi", "\x1b[A", 72), Two("UpSs3", "\x1bOA", 72),
                    Two("DownCsi", "\x1b[B", 80), Two("DownSs3", "\x1bOB", 80),
                    Two("RightCsi", "\x1b[C", 77), Two("RightSs3", "\x1bOC", 77),
                    Two("LeftCsi", "\x1b[D", 75), Two("LeftSs3", "\x1bOD", 75),
                    Two("HomeCsi", "\x1b[H", 71), Two("HomeSs3", "\x1bOH", 71),
                    Two("HomeVt", "\x1b[1~", 71), Two("HomeRxvt", "\x1b[7~", 71),
                    Two("EndCsi", "\x1b[F", 79), Two("EndSs3", "\x1bOF", 79),
                    Two("EndVt", "\x1b[4~", 79), Two("EndRxvt", "\x1b[8~", 79),
                    Two("PgUp", "\x1b[5~", 73), Two("PgDn", "\x1b[6~", 81),
                    Two("Ins", "\x1b[2~", 82), Two("Del", "\x1b[3~", 83),
                    Two("CtrlUp", "\x1b[1;5A", 72), Two("ShiftEnd", "\x1b[1;2F", 79),
                    Two("CtrlDel", "\x1b[3;5~", 83), Two("ShiftTab", "\x1b[Z", 15)),
    test_rows::ByRowName());

// Used decides what is decoded next: the broken CSI stops before its \r, which then reads as
// Enter, and Esc before ESC [A gives up one byte, so that the cursor key survives. Alt codes count
// along a keyboard row: m is the seventh letter of the row starting at 44, hence 50. Some literals
// are split after \x1b because a hex escape would take a following a or digit as part of itself.
INSTANTIATE_TEST_SUITE_P(
    Escapes, KeyDecode,
    testing::Values(
        DecodeCase{"LoneEscWaits", "\x1b", false, kNeedMore, 0, 0, 0},
        DecodeCase{"LoneEscAfterTheWait", "\x1b", true, kKey, 27, 0, 1},
        DecodeCase{"PartialCsiWaits", "\x1b[1;", false, kNeedMore, 0, 0, 0},
        DecodeCase{"PartialSs3Waits", "\x1bO", false, kNeedMore, 0, 0, 0},
        DecodeCase{"PartialLinuxWaits", "\x1b[[", false, kNeedMore, 0, 0, 0},
        DecodeCase{"PartialCsiDroppedAfterTheWait", "\x1b[1;", true, kNothing, 0, 0, 4},
        DecodeCase{"UnknownCsiConsumedWhole", "\x1b[99~x", false, kNothing, 0, 0, 5},
        DecodeCase{"UnknownSs3ConsumedWhole", "\x1bOxy", false, kNothing, 0, 0, 3},
        DecodeCase{"FocusReportGivesNothing", "\x1b[I", false, kNothing, 0, 0, 3},
        DecodeCase{"BrokenCsiStopsAtControlByte", "\x1b[1\r", false, kNothing, 0, 0, 3},
        DecodeCase{"AltLetterIsATwoCodeKey",
                   "\x1b"
                   "a",
                   false, kKey, 0, 30, 2},
        DecodeCase{"AltShiftLetter",
                   "\x1b"
                   "Q",
                   false, kKey, 0, 16, 2},
        DecodeCase{"AltM", "\x1bm", false, kKey, 0, 50, 2},
        DecodeCase{"AltDigit",
                   "\x1b"
                   "1",
                   false, kKey, 0, 120, 2},
        DecodeCase{"AltZero",
                   "\x1b"
                   "0",
                   false, kKey, 0, 129, 2},
        DecodeCase{"EscThenPunctuationIsEsc", "\x1b,", false, kKey, 27, 0, 1},
        DecodeCase{"EscThenEscIsEsc", "\x1b\x1b[A", false, kKey, 27, 0, 1},
        DecodeCase{"SequenceThenMore", "\x1b[Aabc", false, kKey, 0, 72, 3}),
    test_rows::ByRowName());

// CR LF uses two bytes and leaves the x. The NUL is built with a count because the literal "\0"
// would become an empty string, which DecodeKey must not be given. Its 3 is a scan code behind a
// Code of 0, unlike Ctrl-C, whose Code is 3.
INSTANTIATE_TEST_SUITE_P(
    SingleBytes, KeyDecode,
    testing::Values(DecodeCase{"Letter", "a", false, kKey, 'a', 0, 1},
                    DecodeCase{"Blank", " ", false, kKey, ' ', 0, 1},
                    DecodeCase{"CarriageReturn", "\r", false, kKey, 13, 0, 1},
                    DecodeCase{"CrLfIsOneEnter", "\r\nx", false, kKey, 13, 0, 2},
                    DecodeCase{"LineFeedAlone", "\n", false, kKey, 13, 0, 1},
                    DecodeCase{"Delete", "\x7f", false, kKey, 8, 0, 1},
                    DecodeCase{"ControlH", "\x08", false, kKey, 8, 0, 1},
                    DecodeCase{"ControlC", "\x03", false, kKey, 3, 0, 1},
                    DecodeCase{"Tab", "\t", false, kKey, 9, 0, 1},
                    DecodeCase{"ControlAt", std::string(1, '\0'), false, kKey, 0, 3, 1}),
    test_rows::ByRowName());

// Used shows where decoding resumes after bad input: C3 before z gives up one byte, so the z is
// still read as a key, whereas the surrogate ED A0 80 (U+D800) and F4 90 80 80 (U+110000) are well
// formed but for their value and go whole. The smiley, shown on screen for byte 1, must give no
// key, or it would pass for Ctrl-A.
INSTANTIATE_TEST_SUITE_P(
    Utf8, KeyDecode,
    testing::Values(
        DecodeCase{"Umlaut", "\xc3\xb6", false, kKey, 0x94, 0, 2},
        DecodeCase{"Sharp", "\xc3\x9f", false, kKey, 0xE1, 0, 2},
        DecodeCase{"BoxDrawing", "\xe2\x95\x90", false, kKey, 0xCD, 0, 3},
        DecodeCase{"NoBreakSpace", "\xc2\xa0", false, kKey, 0xFF, 0, 2},
        DecodeCase{"EuroMissingFromCodePage", "\xe2\x82\xac", false, kNothing, 0, 0, 3},
        DecodeCase{"EmojiMissingFromCodePage", "\xf0\x9f\x98\x80", false, kNothing, 0, 0,
                   4},
        DecodeCase{"SmileyIsNoControlKey", "\xe2\x98\xba", false, kNothing, 0, 0, 3},
        DecodeCase{"PartialWaits", "\xc3", false, kNeedMore, 0, 0, 0},
        DecodeCase{"PartialAtTheEnd", "\xe2\x95", true, kNothing, 0, 0, 2},
        DecodeCase{"LoneContinuation", "\x80z", false, kNothing, 0, 0, 1},
        DecodeCase{"BadContinuation", "\xc3z", false, kNothing, 0, 0, 1},
        DecodeCase{"Overlong", "\xc1\x81", false, kNothing, 0, 0, 1},
        DecodeCase{"OverlongThreeBytes", "\xe0\x80\xaf", false, kNothing, 0, 0, 3},
        DecodeCase{"Surrogate", "\xed\xa0\x80", false, kNothing, 0, 0, 3},
        DecodeCase{"BeyondUnicode", "\xf4\x90\x80\x80", false, kNothing, 0, 0, 4},
        DecodeCase{"InvalidLead", "\xff", false, kNothing, 0, 0, 1}),
    test_rows::ByRowName());

TEST(KeyDecode, LineFeedRightAfterCarriageReturnBelongsToIt) {
  DecodedKey key = DecodeKey("\n", false, true);
  EXPECT_EQ(key.Status, KeyStatus::kNothing);
  // The LF must still be consumed, or it would stay at the front of the input.
  EXPECT_EQ(key.Used, 1u);
}

TEST(KeyDecode, UnknownSequenceHasNoScanCode) {
  EXPECT_EQ(ScanCodeOf("\x1b[99~"), -1);
  // Looked up as ESC [X once the modifier is dropped.
  EXPECT_EQ(ScanCodeOf("\x1b[1;5X"), -1);
  // The second bracket keeps this apart from ESC [Z, which is Shift-Tab.
  EXPECT_EQ(ScanCodeOf("\x1b[[Z"), -1);
}

}  // namespace

}  // namespace common
