// Change detection against an in-memory file table: the look-up and the classification
// of one snapshot line.

#include "changes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "announcer_state.h"
#include "file_index.h"
#include "test_rows.h"

namespace announcer {

namespace {

// Clearing first keeps the rows of an earlier case out. AddFileEntry also keeps lines with a
// repeated name, so row numbers follow the positions in lines, starting at 1.
void LoadTable(const std::vector<std::string>& lines) {
  ClearFileTable();
  for (const std::string& line : lines) AddFileEntry(line);
}

// ChangeKind starts at 1, so 0 cannot be mistaken for a kind.
constexpr int kUnchanged = 0;

struct ClassifyCase {
  const char* Name;
  std::vector<std::string> Previous;
  std::string Line;
  int Kind;  // a ChangeKind, or kUnchanged
};

using test_rows::PrintTo;

class Classification : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classification, KindOfLine) {
  const ClassifyCase& c = GetParam();
  LoadTable(c.Previous);
  ChangeKind kind = NewFile;
  bool changed = ClassifyLine(c.Line, kind);
  // ClassifyLine leaves kind alone for an unchanged line, so kind counts only when changed is
  // true.
  EXPECT_EQ(changed ? static_cast<int>(kind) : kUnchanged, c.Kind);
}

// The name fills columns 1 to 12, the size 13 to 21 and the date 22 to 31, both right-aligned. The
// time lies past column 31 and takes no part in the comparison.
const std::string kAlpha = "ALPHA    ZIP    12345   3-05-91  10:15a";

// With a repeated name the first row decides: the 99999 line equals the second row, yet is
// SizeChanged against the 12345 of the first. In the short line with a date, columns 22 on hold
// only "5-91", which differs from the empty date of the new line. In the last case column 13 is a
// blank in one line and 'M' in the other, so the names agree and the sizes do not.
INSTANTIATE_TEST_SUITE_P(
    Table, Classification,
    ::testing::Values(
        ClassifyCase{"EmptyTableIsNew", {}, kAlpha, NewFile},
        ClassifyCase{"SameLine", {kAlpha}, kAlpha, kUnchanged},
        ClassifyCase{
            "TimeOnly", {kAlpha}, "ALPHA    ZIP    12345   3-05-91  11:15p", kUnchanged},
        ClassifyCase{
            "PastColumn31Only", {kAlpha}, "ALPHA    ZIP    12345   3-05-91", kUnchanged},
        ClassifyCase{
            "SizeOnly", {kAlpha}, "ALPHA    ZIP    12346   3-05-91  10:15a", SizeChanged},
        ClassifyCase{
            "DateOnly", {kAlpha}, "ALPHA    ZIP    12345   3-06-91  10:15a", DateChanged},
        ClassifyCase{"DateAndSize",
                     {kAlpha},
                     "ALPHA    ZIP    99999   3-06-91  10:15a",
                     DateChanged},
        ClassifyCase{
            "OtherCase", {kAlpha}, "alpha    ZIP    12345   3-05-91  10:15a", NewFile},
        ClassifyCase{
            "OtherBlanks", {kAlpha}, "ALPHA   ZIP     12345   3-05-91  10:15a", NewFile},
        ClassifyCase{"FirstDuplicateWinsUnchanged",
                     {kAlpha, "ALPHA    ZIP    99999   3-05-91  10:15a"},
                     kAlpha,
                     kUnchanged},
        ClassifyCase{"FirstDuplicateWinsChanged",
                     {kAlpha, "ALPHA    ZIP    99999   3-05-91  10:15a"},
                     "ALPHA    ZIP    99999   3-05-91  10:15a",
                     SizeChanged},
        ClassifyCase{"ShortLineEmptyDateEqualsEmptyDate",
                     {"SHORT        12"},
                     "SHORT        12",
                     kUnchanged},
        ClassifyCase{"ShortLineEmptyDateAgainstDate",
                     {"SHORT        12   3-05-91"},
                     "SHORT        12",
                     DateChanged},
        ClassifyCase{"NameOnlyLines", {"NAME"}, "NAME", kUnchanged},
        ClassifyCase{"EmptyLineMatchesEmptyRow", {kAlpha, ""}, "", kUnchanged},
        ClassifyCase{"EmptyLineWithoutEmptyRow", {kAlpha}, "", NewFile},
        ClassifyCase{
            "KeyIsFirst12Columns", {"ABCDEFGHIJKL 1"}, "ABCDEFGHIJKLM1", SizeChanged}),
    test_rows::ByRowName());

// 5001 rows go past one block of 4096 rows and make the index grow from 1024 slots to 8192, so the
// look-up also depends on the rebuilds keeping the first row of a name.
TEST(FindEntry, FirstRowWithEqualKeyPastManyRows) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i)
    lines.push_back("F" + std::to_string(10000 + i) + " DAT  1");
  // This name is already in row 4001, made at i = 4000; the repeat becomes row 5001 and must not
  // be the one found.
  lines.push_back("F14000 DAT  2");
  LoadTable(lines);
  std::int32_t index = 0;
  // The closing digit is column 13, outside the key, so 9 still matches the row that ends in 1.
  ASSERT_TRUE(FindEntry("F14000 DAT  9", index));
  EXPECT_EQ(index, 4001);
  EXPECT_EQ(EntryCount(), 5001);
  EXPECT_FALSE(FindEntry("F20000 DAT  1", index));
}

// After a clear the index has no slots at all, so IndexedRow must return 0 before it probes; even
// an empty name finds no row.
TEST(FindEntry, EmptyTableFindsNothing) {
  LoadTable({});
  std::int32_t index = 0;
  EXPECT_FALSE(FindEntry("", index));
  EXPECT_FALSE(FindEntry("ALPHA", index));
}

TEST(AddFileEntry, FieldsAreColumnSlices) {
  // The first line fills all 31 kept columns, and " after" is dropped. None of the four fits the
  // packed form (column 9 of the first is 'I', not a blank), so FileRow returns the slices as
  // stored text.
  LoadTable(
      {"ABCDEFGHIJKL123456789abcdefghij after", "SHORTER LINE123", "TWELVE CHARS", ""});
  ASSERT_EQ(EntryCount(), 4);
  EXPECT_EQ(FileRow(1).Name.View(), "ABCDEFGHIJKL");
  EXPECT_EQ(FileRow(1).Size.View(), "123456789");
  EXPECT_EQ(FileRow(1).Date.View(), "abcdefghij");
  EXPECT_EQ(FileRow(2).Size.View(), "123");
  EXPECT_EQ(FileRow(2).Date.View(), "");
  EXPECT_EQ(FileRow(3).Name.View(), "TWELVE CHARS");
  EXPECT_EQ(FileRow(3).Size.View(), "");
  EXPECT_EQ(FileRow(4).Name.View(), "");
}

}  // namespace

}  // namespace announcer
