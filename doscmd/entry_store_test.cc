#include "entry_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "test_rows.h"

namespace doscmd {

namespace {

struct StoredEntry {
  std::string Name;
  bool IsDirectory;
  long long Size;
  std::time_t Mtime;
  EntryAge Age;
  bool HasAlias;
  std::uint64_t AliasName;
};

// The first row sets the bases of the differences; the others are as far from it as the
// numbers go.
const std::vector<StoredEntry> kExtremes = {
    {"FIRST.ZIP", false, 17, 1735689600, 1767225600123456789, false, 0},
    {"d", true, 0, 0, 0, false, 0},
    {"a-long-name-with-an-alias.tar.gz", false, LLONG_MAX, LLONG_MAX, LLONG_MAX, true,
     0xFFFFFFFFFFFFFFFFull},
    {"NEG", false, LLONG_MIN, LLONG_MIN, LLONG_MIN, true, 0},
    {"minus-one", false, -1, -1, -1, true, 0x0123456789ABCDEFull},
    {std::string(255, 'x'), true, 999999999, 1000000000, 1000000000, false, 0},
    {"small", false, 15, 1735689601, 1767225600123456790, false, 0},
};

TEST(EntryStoreTest, GivesBackEveryFieldOfEveryRowInRowOrder) {
  EntryStore store;
  for (const StoredEntry& e : kExtremes)
    AddEntry(store, e.Name, e.IsDirectory, e.Size, e.Mtime, e.Age, e.HasAlias,
             e.AliasName);
  ASSERT_EQ(store.Count, kExtremes.size());
  RowOffset offset = 0;
  std::size_t age_place = 0;
  for (std::size_t i = 0; i < kExtremes.size(); ++i) {
    const StoredEntry& e = kExtremes[i];
    EntryRow row = RowAt(store, offset);
    EXPECT_EQ(row.Name, e.Name) << i;
    EXPECT_EQ(NameAt(store, offset), e.Name) << i;
    EXPECT_EQ(row.IsDirectory, e.IsDirectory) << i;
    EXPECT_EQ(row.Size, e.Size) << i;
    EXPECT_EQ(row.Mtime, e.Mtime) << i;
    EXPECT_EQ(AgeAt(store, age_place), e.Age) << i;
    EXPECT_EQ(row.HasAlias, e.HasAlias) << i;
    EXPECT_EQ(row.AliasName, e.HasAlias ? e.AliasName : 0) << i;
    EXPECT_FALSE(row.Renamed) << i;
    // The pass over the names sees the same row without its numbers.
    EntryRow names = RowNamesAt(store, offset);
    EXPECT_EQ(names.Name, e.Name) << i;
    EXPECT_EQ(names.IsDirectory, e.IsDirectory) << i;
    EXPECT_EQ(names.HasAlias, e.HasAlias) << i;
    EXPECT_EQ(names.AliasName, row.AliasName) << i;
    EXPECT_EQ(names.Next, row.Next) << i;
    offset = row.Next;
  }
  EXPECT_EQ(offset, store.Rows.Size);
  EXPECT_EQ(age_place, store.Ages.Size);
}

// A mark of the 8.3 pass, and the flags it sets.
enum class Mark { kRenamed, kRenamedToNext, kMeeting };

struct MarkCase {
  std::string Label;
  Mark Which;
  bool Renamed;
  bool RenamedToNext;
  bool Meeting;
};

class EntryStoreMarkTest : public testing::TestWithParam<MarkCase> {};

TEST_P(EntryStoreMarkTest, ChangesThoseFlagsOfThatRowAlone) {
  const MarkCase& c = GetParam();
  EntryStore store;
  for (const StoredEntry& e : kExtremes)
    AddEntry(store, e.Name, e.IsDirectory, e.Size, e.Mtime, e.Age, e.HasAlias,
             e.AliasName);
  RowOffset second = RowAt(store, 0).Next;
  RowOffset third = RowAt(store, second).Next;
  switch (c.Which) {
    case Mark::kRenamed:
      MarkRenamed(store, third);
      break;
    case Mark::kRenamedToNext:
      MarkRenamedToNext(store, third);
      break;
    case Mark::kMeeting:
      MarkMeeting(store, third);
      break;
  }
  RowOffset offset = 0;
  for (std::size_t i = 0; i < kExtremes.size(); ++i) {
    EntryRow row = RowAt(store, offset);
    EXPECT_EQ(row.Renamed, c.Renamed && offset == third) << i;
    EXPECT_EQ(row.RenamedToNext, c.RenamedToNext && offset == third) << i;
    EXPECT_EQ(row.Meeting, c.Meeting && offset == third) << i;
    EXPECT_EQ(RowNamesAt(store, offset).RenamedToNext, row.RenamedToNext) << i;
    EXPECT_EQ(RowNamesAt(store, offset).Meeting, row.Meeting) << i;
    EXPECT_EQ(row.Size, kExtremes[i].Size) << i;
    EXPECT_EQ(row.Mtime, kExtremes[i].Mtime) << i;
    EXPECT_EQ(row.IsDirectory, kExtremes[i].IsDirectory) << i;
    EXPECT_EQ(row.HasAlias, kExtremes[i].HasAlias) << i;
    offset = row.Next;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Marks, EntryStoreMarkTest,
    testing::Values(MarkCase{"Renamed", Mark::kRenamed, true, false, false},
                    MarkCase{"RenamedToNext", Mark::kRenamedToNext, true, true, false},
                    MarkCase{"Meeting", Mark::kMeeting, false, false, true}),
    [](const testing::TestParamInfo<MarkCase>& param_info) {
      return param_info.param.Label;
    });

TEST(EntryStoreTest, DropAgesLetsThemGoAndKeepsTheRows) {
  EntryStore store;
  AddEntry(store, "A", false, 1, 2, 3, false, 0);
  DropAges(store);
  EXPECT_EQ(store.Ages.Data, nullptr);
  EXPECT_EQ(store.Ages.Size, 0u);
  EXPECT_EQ(RowAt(store, 0).Size, 1);
}

// Names that share long prefixes, end inside each other's chunks, differ only in their
// last byte or in bytes above 127: the order must be that of their bytes. count random
// ones beside the fixed ones.
std::vector<std::string> AwkwardNames(int count) {
  std::vector<std::string> names = {"a",
                                    "b",
                                    "ab",
                                    "abc",
                                    "abcd",
                                    "abcde",
                                    "abcdef",
                                    "abcdefg",
                                    "abcdefgh",
                                    "abcdefghi",
                                    "\xC3\xA9t\xC3\xA9",
                                    "\xFF",
                                    "\x7F",
                                    "Z",
                                    "z",
                                    "upload"};
  // Names of one prefix of every length to 40 (each its own, so that only they share
  // it) whose first bytes after it go one way and the next ones the other, some short,
  // some with 8 bytes and more after the first that differs: none of those bytes may be
  // passed over.
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string number = std::to_string(100 + length);
    for (const char* tail : {"a9", "b1", "a1x", "b9"})
      names.push_back("q" + number + std::string(length, 'p') + tail);
    for (const char* tail : {"a99999999999", "b11111111111"})
      names.push_back("r" + number + std::string(length, 'p') + tail);
  }
  std::mt19937 random(12345);
  for (int i = 0; i < count; ++i) {
    std::string name = i % 3 == 0   ? "upload-from-the-same-uploader-"
                       : i % 3 == 1 ? "F0"
                                    : "";
    int length = 1 + static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) name += "09az.\x80\xFE"[random() % 7];
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::shuffle(names.begin(), names.end(), random);
  return names;
}

struct NameOrderCase {
  std::string Label;
  int RandomNames;
};

using test_rows::PrintTo;

class NameOrderTest : public testing::TestWithParam<NameOrderCase> {};

TEST_P(NameOrderTest, RowsInNameOrderAreInByteOrderOfTheirNames) {
  std::vector<std::string> names = AwkwardNames(GetParam().RandomNames);
  EntryStore store;
  for (const std::string& name : names) AddEntry(store, name, false, 0, 0, 0, false, 0);
  std::vector<RowOffset> order = RowsInNameOrder(store);
  std::vector<std::string> listed;
  for (RowOffset offset : order) listed.emplace_back(NameAt(store, offset));
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

// A store of fewer than 16 384 rows is sorted by chunks at once, a larger one first by
// the groups of the names' first two bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, NameOrderTest,
                         testing::Values(NameOrderCase{"WithoutGroups", 3000},
                                         NameOrderCase{"ByGroups", 40000}),
                         test_rows::ByRowName());

TEST(EntryStoreTest, AnEmptyStoreHasNoRows) {
  EntryStore store;
  EXPECT_TRUE(RowsInNameOrder(store).empty());
  EXPECT_EQ(store.Ages.Size, 0u);
}

}  // namespace

}  // namespace doscmd
