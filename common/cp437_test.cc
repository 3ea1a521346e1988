#include "cp437.h"

#include <gtest/gtest.h>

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

}  // namespace
