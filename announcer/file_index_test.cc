// The file table's index against what a search from row 1 finds.

#include "file_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "test_rows.h"

using namespace common;

namespace announcer {

namespace {

void LoadTable(const std::vector<std::string>& lines) {
  ClearFileTable();
  for (const std::string& line : lines) AddFileEntry(line);
}

// What a search from row 1 finds for each Name the table holds: the first row (1 to
// EntryCount()) whose Name equals it. Every row is read once, in order, and the first
// one of a Name kept, so that the look-ups of a large table cost no search each.
using FirstRows = std::map<std::string, std::int32_t, std::less<>>;
FirstRows SearchFromRowOne() {
  FirstRows first;
  for (std::int32_t row = 1; row <= EntryCount(); ++row)
    first.emplace(FileRow(row).Name.View(), row);
  return first;
}

// The row the search from row 1 found for name, 0 when no row holds it.
std::int32_t FirstRow(const FirstRows& first, std::string_view name) {
  auto found = first.find(name);
  return found == first.end() ? 0 : found->second;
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
  FirstRows first = SearchFromRowOne();
  for (int i = 0; i < c.Rows + 50; ++i) {
    std::string name = Line(i, c.Rows + 50).substr(0, 12);
    ASSERT_EQ(IndexedRow(name), FirstRow(first, name)) << name;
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
    FirstRows first = SearchFromRowOne();
    for (int i = 0; i < 3100; ++i) {
      std::string name = Line(i, 3100).substr(0, 12);
      ASSERT_EQ(IndexedRow(name), FirstRow(first, name)) << name << " seed " << seed;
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
  FirstRows first = SearchFromRowOne();
  for (const char* name :
       {"A        ZIP", "B        ZIP", "A        ZIP", "C        ZIP", "C        ZIP",
        "D        ZIP", "B        ZIP", "C        ZIP"})
    EXPECT_EQ(IndexedRow(name), FirstRow(first, name)) << name;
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

// A line as the listing writes it for file number i, the name repeated every `repeat`
// rows, the date one of `dates` days: the form the table keeps in 16 bytes.
std::string ListingLine(int i, int repeat, int dates = 50) {
  std::string number = std::to_string(i % repeat);
  std::string name =
      "L" + std::string(7 - std::min<std::size_t>(7, number.size()), '0') + number;
  int day = i % dates;
  std::string date = std::to_string(day % 12 + 1) + "-" +
                     std::to_string(10 + day / 12 % 90).substr(0, 2) + "-" +
                     std::to_string(10 + day / 12 / 90 % 90).substr(0, 2);
  return name + " ZIP" + Field(static_cast<long long>(i) * 7919 % 1000000000, 9) +
         Field(date, 10) + "   4:02p";
}

TEST_P(IndexAgainstSearch, ListingLinesFindTheirFirstRow) {
  const IndexCase& c = GetParam();
  std::vector<std::string> lines;
  for (int i = 0; i < c.Rows; ++i) lines.push_back(ListingLine(i, c.Repeat));
  LoadTable(lines);
  FirstRows first = SearchFromRowOne();
  for (int i = 0; i < c.Rows + 50; ++i) {
    std::string name = ListingLine(i, c.Rows + 50).substr(0, 12);
    ASSERT_EQ(IndexedRow(name), FirstRow(first, name)) << name;
  }
}

// A load through QueueFirstFileEntry, each line added one line later, makes the table
// that AddFirstFileEntry makes: the same rows (a Name already held adds none, a line of
// another form is kept as well) and the same look-ups, the last queued line included,
// also when the index grows past what was expected.
TEST_P(IndexAgainstSearch, QueuedLoadMakesTheSameTable) {
  const IndexCase& c = GetParam();
  std::vector<std::string> lines;
  for (int i = 0; i < c.Rows; ++i) {
    lines.push_back(ListingLine(i, c.Repeat));
    if (i % 97 == 5) lines.push_back(Line(i, c.Repeat));
  }
  ClearFileTable();
  ExpectFileEntries(c.Rows / 3);
  for (const std::string& line : lines) AddFirstFileEntry(line);
  std::vector<FileEntry> direct;
  for (std::int32_t row = 1; row <= EntryCount(); ++row) direct.push_back(FileRow(row));
  ClearFileTable();
  ExpectFileEntries(c.Rows / 3);
  for (const std::string& line : lines) QueueFirstFileEntry(line);
  ASSERT_EQ(static_cast<std::size_t>(EntryCount()), direct.size());
  for (std::int32_t row = 1; row <= EntryCount(); ++row) {
    FileEntry entry = FileRow(row);
    ASSERT_EQ(entry.Name.View(), direct[static_cast<std::size_t>(row - 1)].Name.View());
    ASSERT_EQ(entry.Size.View(), direct[static_cast<std::size_t>(row - 1)].Size.View());
    ASSERT_EQ(entry.Date.View(), direct[static_cast<std::size_t>(row - 1)].Date.View());
  }
  FirstRows first = SearchFromRowOne();
  for (int i = 0; i < c.Rows + 50; ++i) {
    std::string name = ListingLine(i, c.Rows + 50).substr(0, 12);
    ASSERT_EQ(IndexedRow(name), FirstRow(first, name)) << name;
  }
}

TEST(FileIndex, AQueuedLineIsThereForTheNextQuestion) {
  ClearFileTable();
  QueueFirstFileEntry("ALPHA    ZIP    12345   3-05-91  10:15a");
  EXPECT_EQ(IndexedRow("ALPHA    ZIP"), 1);
  QueueFirstFileEntry("BETA     ZIP        7  12-31-26   4:02p");
  EXPECT_TRUE(SizeIs(2, "        7"));
  QueueFirstFileEntry("GAMMA    ZIP        8  12-31-26   4:02p");
  EXPECT_TRUE(DateIs(3, "  12-31-26"));
  QueueFirstFileEntry("DELTA    ZIP        9  12-31-26   4:02p");
  EXPECT_EQ(EntryCount(), 4);
  QueueFirstFileEntry("EPSILON  ZIP        9  12-31-26   4:02p");
  ClearFileTable();
  EXPECT_EQ(EntryCount(), 0);
  EXPECT_EQ(IndexedRow("EPSILON  ZIP"), 0);
}

// Every row gives back its columns, whether the table packs it or not, and its Date
// and Size compare as the texts do.
TEST(FileIndex, RowsKeepTheirColumns) {
  std::vector<std::string> lines = {
      "ALPHA    ZIP    12345   3-05-91  10:15a",  // the listing's form
      "ALPHA    ZIP        0  12-31-99  10:15a",
      "BETA     TXT999999999  10-01-00",
      "GAMMA    TXT#00000ZZ9   3-05-91",  // the listing's form of a large size
      "DELTA    TXT    00012   3-05-91",  // leading zeros
      "EPSILON  TXT       12  13-05-91",  // no month 13
      "ZETA     TXT       12   3-5-91 ",
      "ETA      TXT       12    3-05-91",
      "THETA   .TXT       12   3-05-91",  // no blank in column 9
      std::string(1, '\0') + "IOTA    TXT       12   3-05-91",
      "KAPPA    TXT       12   0-05-91",
      "LAMBDA   TXT     12 3   3-05-91",
      "MU       TXT",
      "",
      "NU       TXT       12  \xFF"
      "3-05-91",
  };
  for (int i = 0; i < 1100; ++i) lines.push_back(ListingLine(i, 1100, 1100));
  LoadTable(lines);
  ASSERT_EQ(EntryCount(), static_cast<std::int32_t>(lines.size()));
  std::vector<std::string> probes;
  for (const std::string& line : lines) {
    probes.emplace_back(ColumnSlice(line, 13, 21));
    probes.emplace_back(ColumnSlice(line, 22, 31));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::int32_t row = static_cast<std::int32_t>(i + 1);
    const std::string& line = lines[i];
    FileEntry entry = FileRow(row);
    ASSERT_EQ(entry.Name.View(), ColumnSlice(line, 1, 12)) << i;
    ASSERT_EQ(entry.Size.View(), ColumnSlice(line, 13, 21)) << i;
    ASSERT_EQ(entry.Date.View(), ColumnSlice(line, 22, 31)) << i;
    for (std::size_t p = i < 20 ? 0 : probes.size() - 40; p < probes.size(); ++p) {
      ASSERT_EQ(DateIs(row, probes[p]), TextEqual(entry.Date.View(), probes[p])) << i;
      ASSERT_EQ(SizeIs(row, probes[p]), TextEqual(entry.Size.View(), probes[p])) << i;
    }
  }
}

// A snapshot's size sets the index's size beforehand; fewer or more rows than expected
// are found all the same.
TEST(FileIndex, ExpectedRowsOnlySizeTheIndex) {
  for (std::int64_t expected :
       std::initializer_list<std::int64_t>{1, 100, 3000, 100000, std::int64_t{1} << 40,
                                           std::numeric_limits<std::int64_t>::max()}) {
    ClearFileTable();
    ExpectFileEntries(expected);
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
      std::string line = ListingLine(i * 7 % 2000, 2000);
      if (AddFirstFileEntry(line)) lines.push_back(line);
    }
    ASSERT_EQ(EntryCount(), 2000) << expected;
    FirstRows first = SearchFromRowOne();
    for (int i = 0; i < 2100; ++i) {
      std::string name = ListingLine(i, 2100).substr(0, 12);
      ASSERT_EQ(IndexedRow(name), FirstRow(first, name)) << name << " " << expected;
    }
    ASSERT_FALSE(AddFirstFileEntry(lines[5])) << expected;
    ASSERT_EQ(EntryCount(), 2000) << expected;
  }
}

}  // namespace

}  // namespace announcer
