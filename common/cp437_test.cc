#include "cp437.h"

#include <gtest/gtest.h>

namespace common {

namespace {

struct Cp437Case {
  unsigned char Byte;
  char32_t Unicode;
};

class Cp437Table : public testing::TestWithParam<Cp437Case> {};

TEST_P(Cp437Table, MapsBothWays) {
  EXPECT_EQ(Cp437ToUnicode(GetParam().Byte), GetParam().Unicode);
  EXPECT_EQ(UnicodeToCp437(GetParam().Unicode), GetParam().Byte);
}

// The box drawing of the banners, letters of the upper half and a few boundaries.
INSTANTIATE_TEST_SUITE_P(Cases, Cp437Table,
                         testing::Values(Cp437Case{0xD5, U'╒'}, Cp437Case{0xCD, U'═'},
                                         Cp437Case{0xB8, U'╕'}, Cp437Case{0xB3, U'│'},
                                         Cp437Case{0xD4, U'╘'}, Cp437Case{0xBE, U'╛'},
                                         Cp437Case{0x94, U'ö'}, Cp437Case{0x84, U'ä'},
                                         Cp437Case{0x81, U'ü'}, Cp437Case{0xE1, U'ß'},
                                         Cp437Case{0x80, U'Ç'}, Cp437Case{0xFF, 0x00A0},
                                         Cp437Case{0x41, U'A'}, Cp437Case{0x7E, U'~'}));

TEST(Cp437, EveryUpperByteRoundTrips) {
  for (int b = 0x80; b < 256; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b))), b) << b;
}

TEST(Cp437, CharactersItLacksGiveMinusOne) {
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'漢'), -1);
  EXPECT_EQ(UnicodeToCp437(0x1F600), -1);
}

TEST(Cp437, TextToUtf8) {
  EXPECT_EQ(Cp437ToUtf8("\xD5\xCD\xB8 ok"), "╒═╕ ok");
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\x01", 1)), "☺");
}

TEST(Cp437, HostNamesAsCodePage437Text) {
  std::string text;
  EXPECT_TRUE(Utf8ToCp437("übersicht ╒═╕", text));
  EXPECT_EQ(text,
            "\x81"
            "bersicht \xD5\xCD\xB8");
  // Every upper byte comes back from its UTF-8 spelling.
  for (int b = 0x80; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    EXPECT_TRUE(Utf8ToCp437(Cp437ToUtf8(byte), text) && text == byte) << b;
  }
  // Not code page 437 text: a character it lacks, a control character, its graphic
  // symbol for one, Latin-1 bytes, an overlong sequence.
  for (std::string_view name : {"€uro", "a\tb", "☺",
                                "\xFC"
                                "ber",
                                "\xC0\xAF"})
    EXPECT_FALSE(Utf8ToCp437(name, text)) << name;
}

TEST(Cp437, CapitalsOfLetters) {
  std::string small = "az\x81\x82\x84\x86\x87\x91\x94\xA4", capital;
  for (char c : small)
    capital.push_back(static_cast<char>(Cp437Capital(static_cast<unsigned char>(c))));
  EXPECT_EQ(capital, "AZ\x9A\x90\x8E\x8F\x80\x92\x99\xA5");
  // Capitals, letters without one in the code page (â, ÿ, á) and others stay.
  for (int b : {0x41, 0x31, 0x7B, 0x9A, 0x83, 0x98, 0xA0, 0xE1})
    EXPECT_EQ(Cp437Capital(static_cast<unsigned char>(b)), b) << b;
}

}  // namespace

}  // namespace common
