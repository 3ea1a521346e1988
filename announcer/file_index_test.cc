// The file table's index against what a search from row 1 finds.

#include "file_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "test_rows.h"

namespace announcer {

namespace {

void LoadTable(const std::vector<std::string>& lines) {
  ClearFileTable();
  for (const std::string& line : lines) AddFileEntry(line);
}

// The first row (1 to EntryCount()) whose Name equals name, 0 when none does.
std::int32_t SearchFromRowOne(std::string_view name) {
  for (std::int32_t row = 1; row <= EntryCount(); ++row)
    if (FileRow(row).Name.View() == name) return row;
  return 0;
}

// A listing-like line for file number i, the name repeated every `repeat` rows.
std::string Line(int i, int repeat) {
  std::string number = std::to_string(i % repeat);
  std::string name =
      "F" + std::string(7 - std::min<std::size_t>(7, number.size()), '0') + number;
  return name + " ZIP  " + std::to_string(i) + "  12-21-26   4:02p";
}

struct IndexCase {
  const char* Name;
  int Rows;
  int Repeat;  // names repeat after this many rows
};

using test_rows::PrintTo;

class IndexAgainstSearch : public ::testing::TestWithParam<IndexCase> {};

// The index grows from a few slots to many; every look-up, found or not, must give the
// row that the search from row 1 gives.
TEST_P(IndexAgainstSearch, EveryNameFindsItsFirstRow) {
  const IndexCase& c = GetParam();
  std::vector<std::string> lines;
  for (int i = 0; i < c.Rows; ++i) lines.push_back(Line(i, c.Repeat));
  LoadTable(lines);
  for (int i = 0; i < c.Rows + 50; ++i) {
    std::string name = Line(i, c.Rows + 50).substr(0, 12);
    ASSERT_EQ(IndexedRow(name), SearchFromRowOne(name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, IndexAgainstSearch,
    ::testing::Values(IndexCase{"Empty", 0, 1}, IndexCase{"OneRow", 1, 1},
                      IndexCase{"JustBelowFirstGrowth", 511, 511},
                      IndexCase{"AcrossSeveralGrowths", 20000, 20000},
                      IndexCase{"EveryNameThreeTimes", 9000, 3000},
                      IndexCase{"OneNameEverywhere", 3000, 1}));

// Whatever the seed, every look-up gives the row of the search from row 1.
TEST(FileIndex, ResultsDoNotDependOnTheSeed) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back(Line(i * 7 % 3000, 3000));
  for (std::uint64_t seed : {0ull, 1ull, 0x8000000000000000ull, ~0ull}) {
    ClearFileTable({seed, ~seed});
    for (const std::string& line : lines) AddFileEntry(line);
    for (int i = 0; i < 3100; ++i) {
      std::string name = Line(i, 3100).substr(0, 12);
      ASSERT_EQ(IndexedRow(name), SearchFromRowOne(name)) << name << " seed " << seed;
    }
  }
}

TEST(FileIndex, EveryTableHasItsOwnSeed) {
  LoadTable({"A        ZIP"});
  std::uint64_t first[2];
  FileIndexSeed(first);
  LoadTable({"A        ZIP"});
  std::uint64_t second[2];
  FileIndexSeed(second);
  EXPECT_FALSE(first[0] == second[0] && first[1] == second[1]);
}

// Look-ups in the table's own order go from row to row; a later row with the name of an
// earlier one is still never the answer.
TEST(FileIndex, LookUpsInTableOrderKeepTheFirstRow) {
  LoadTable({"A        ZIP", "B        ZIP", "A        ZIP", "C        ZIP",
             "C        ZIP", "D        ZIP"});
  for (const char* name :
       {"A        ZIP", "B        ZIP", "A        ZIP", "C        ZIP", "C        ZIP",
        "D        ZIP", "B        ZIP", "C        ZIP"})
    EXPECT_EQ(IndexedRow(name), SearchFromRowOne(name)) << name;
  EXPECT_EQ(IndexedRow("E        ZIP"), 0);
  EXPECT_EQ(IndexedRow("D        ZIP"), 6);
}

TEST(FileIndex, NamesDifferingInCaseOrBlanksAreOthers) {
  LoadTable({"ALPHA    ZIP", "alpha    zip", "ALPHA    ZI", "", "ALPHA    ZIP  2"});
  EXPECT_EQ(IndexedRow("ALPHA    ZIP"), 1);
  EXPECT_EQ(IndexedRow("alpha    zip"), 2);
  EXPECT_EQ(IndexedRow("ALPHA    ZI"), 3);
  EXPECT_EQ(IndexedRow(""), 4);
  EXPECT_EQ(IndexedRow("ALPHA   ZIP"), 0);
}

TEST(FileIndex, LoadingAnewForgetsTheOldTable) {
  LoadTable({"OLD      TXT"});
  LoadTable({"NEW      TXT"});
  EXPECT_EQ(IndexedRow("OLD      TXT"), 0);
  EXPECT_EQ(IndexedRow("NEW      TXT"), 1);
}

}  // namespace

}  // namespace announcer
