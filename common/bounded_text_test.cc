/*
 * Checks the text helpers at their edges: slices past the end of a text, stores beyond the
 * capacity, padding to a width already reached, and bytes just outside a..z. The slice and padding
 * cases are tables run through parameterized tests, so a new case is a new row. The other tests
 * call the helpers directly and share no state.
 */
#include "bounded_text.h"

#include <gtest/gtest.h>

namespace common {

namespace {

struct SliceCase {
  const char* Text;
  int A, B;
  const char* Expected;
};

class ColumnSliceTest : public testing::TestWithParam<SliceCase> {};

TEST_P(ColumnSliceTest, TakesColumnsByPosition) {
  const SliceCase& c = GetParam();
  EXPECT_EQ(ColumnSlice(c.Text, c.A, c.B), c.Expected);
}

// In the fourth row, columns 13 to 21 of 15 characters give first 12 and last 15, so three
// characters remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnSliceTest,
    testing::Values(
        SliceCase{"ALPHA    ZIP    12345   3-05-91  10:15a", 1, 12, "ALPHA    ZIP"},
        SliceCase{"ALPHA    ZIP    12345   3-05-91  10:15a", 13, 21, "    12345"},
        SliceCase{"ALPHA    ZIP    12345   3-05-91  10:15a", 22, 31, "   3-05-91"},
        SliceCase{"ABCDEFGHIJKLMNO", 13, 21, "MNO"},  // ends before b
        SliceCase{"ABCDEFGHIJKL", 13, 21, ""},        // shorter than a
        SliceCase{"", 1, 12, ""}, SliceCase{"AB", 2, 2, "B"},
        SliceCase{"  x ", 1, 3, "  x"}));

TEST(BoundedText, KeepsFirstCharacters) {
  BoundedText<12> t;
  StoreText(t, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(t.View(), "ABCDEFGHIJKL");
  // An empty store only sets Length to 0; the twelve old characters stay in Chars, and View hides
  // them.
  StoreText(t, "");
  EXPECT_EQ(t.View(), "");
  BoundedText<80> line;
  StoreText(line, std::string(200, 'x'));
  EXPECT_EQ(line.View().size(), 80u);
}

TEST(TextEqual, CaseAndBlanksCount) {
  EXPECT_TRUE(TextEqual("README", "README"));
  EXPECT_FALSE(TextEqual("README", "readme"));
  EXPECT_FALSE(TextEqual("README", "README "));
  EXPECT_FALSE(TextEqual(" A", "A"));
  EXPECT_TRUE(TextEqual("", ""));
}

struct FieldCase {
  const char* Text;
  int Width;
  const char* Expected;
};

class FieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, RightAligns) {
  EXPECT_EQ(Field(GetParam().Text, GetParam().Width), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldTest,
                         testing::Values(FieldCase{"ABC", 12, "         ABC"},
                                         FieldCase{"ABCDEFGHIJKL", 12, "ABCDEFGHIJKL"},
                                         FieldCase{"ABCDEFGHIJKLM", 12, "ABCDEFGHIJKLM"},
                                         FieldCase{"ABC", 0, "ABC"},
                                         FieldCase{"", 3, "   "}));

TEST(Field, WritesNumbersInDecimal) {
  EXPECT_EQ(Field(42), "42");
  EXPECT_EQ(Field(-2), "-2");
  EXPECT_EQ(Field(0), "0");
  EXPECT_EQ(Field(7, 3), "  7");
  // 40000 is beyond a signed 16-bit integer, so a narrowed number would show here.
  EXPECT_EQ(Field(40000), "40000");
}

// The backquote and the opening brace sit directly before a and after z, so they catch a range
// test that is off by one.
TEST(UpperCase, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCased("c:\\rbbs\\confmail.def"), "C:\\RBBS\\CONFMAIL.DEF");
  // Code page 437 letters above 127 (0x94 is o with diaeresis, 0x84 a with diaeresis)
  // stay as they are.
  EXPECT_EQ(UpperCased("j\x94rg \x84z{}`~"), "J\x94RG \x84Z{}`~");
  BoundedText<80> t;
  StoreText(t, "abc xyz 09");
  UpperCase(t);
  EXPECT_EQ(t.View(), "ABC XYZ 09");
}

}  // namespace

}  // namespace common
