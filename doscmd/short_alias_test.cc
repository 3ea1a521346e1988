#include "short_alias.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::string Key(const ShortName& s) { return s.Name + "." + s.Ext; }

// True when key is prefix, '~', hash_length characters 0-9 A-Z, '.', ext.
bool IsAliasOf(const std::string& key, const std::string& prefix, std::size_t hash_length,
               const std::string& ext) {
  std::string head = prefix + "~", tail = "." + ext;
  if (key.size() != head.size() + hash_length + tail.size()) return false;
  if (key.compare(0, head.size(), head) != 0) return false;
  if (key.compare(key.size() - tail.size(), tail.size(), tail) != 0) return false;
  for (std::size_t i = head.size(); i < head.size() + hash_length; ++i) {
    char c = key[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

struct DosNameCase {
  std::string Host;
  bool Valid;
};

class IsDosNameTest : public testing::TestWithParam<DosNameCase> {};

TEST_P(IsDosNameTest, AcceptsExactly8Dot3NamesOfAllowedCharacters) {
  EXPECT_EQ(IsDosName(GetParam().Host), GetParam().Valid) << GetParam().Host;
}

INSTANTIATE_TEST_SUITE_P(
    Names, IsDosNameTest,
    testing::Values(DosNameCase{"ALPHA.ZIP", true}, DosNameCase{"readme", true},
                    DosNameCase{"Mixed.Txt", true}, DosNameCase{"12345678.123", true},
                    DosNameCase{"A", true}, DosNameCase{"!#$%&'()", true},
                    DosNameCase{"-@^_`{}~.~!#", true}, DosNameCase{"123456789", false},
                    DosNameCase{"A.1234", false}, DosNameCase{"A.", false},
                    DosNameCase{".A", false}, DosNameCase{"A.B.C", false},
                    DosNameCase{"", false}, DosNameCase{"with blank", false},
                    DosNameCase{"A+B", false}, DosNameCase{"A,B", false},
                    DosNameCase{"A;B", false}, DosNameCase{"A=B", false},
                    DosNameCase{"A[B]", false}, DosNameCase{"<DIR>", false},
                    DosNameCase{"A\rB", false}, DosNameCase{"caf\xc3\xa9", false},
                    DosNameCase{"\x82", false}, DosNameCase{"\xff", false}));

TEST(ShortNameTest, ValidNamesAreListedUpperCasedWithoutAlias) {
  std::vector<ShortName> names = AssignShortNames({"ALPHA.ZIP", "readme", "Mixed.Txt"});
  EXPECT_EQ(Key(names[0]), "ALPHA.ZIP");
  EXPECT_EQ(Key(names[1]), "README.");
  EXPECT_EQ(Key(names[2]), "MIXED.TXT");
  for (const ShortName& s : names) EXPECT_FALSE(s.Aliased);
}

// Aliases are part of every snapshot the announcer keeps: a change of the scheme would
// announce every aliased file again, so these values are fixed.
TEST(ShortNameTest, AliasesAreTheSameOnEveryRunAndBuild) {
  std::vector<ShortName> names =
      AssignShortNames({"my-archive-2026.tar.gz", "Long File Name.jpeg", "x.tar.gz"});
  EXPECT_EQ(Key(names[0]), "MYAR~77I.GZ");
  EXPECT_EQ(Key(names[1]), "LONG~EO9.JPE");
  EXPECT_EQ(Key(names[2]), "XTAR~9KE.GZ");
  for (const ShortName& s : names) EXPECT_TRUE(s.Aliased);
}

struct AliasShapeCase {
  std::string Host;
  std::string Prefix;  // before the '~'
  std::string Ext;
};

class AliasShapeTest : public testing::TestWithParam<AliasShapeCase> {};

TEST_P(AliasShapeTest, AliasIsLettersAndDigitsAroundATilde) {
  ShortName s = AssignShortNames({GetParam().Host})[0];
  EXPECT_TRUE(s.Aliased);
  EXPECT_LE(s.Name.size(), 8u);
  EXPECT_LE(s.Ext.size(), 3u);
  EXPECT_TRUE(IsAliasOf(Key(s), GetParam().Prefix, 3, GetParam().Ext)) << Key(s);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AliasShapeTest,
    testing::Values(AliasShapeCase{"my-archive-2026.tar.gz", "MYAR", "GZ"},
                    AliasShapeCase{"a b", "AB", ""}, AliasShapeCase{"<DIR>", "DIR", ""},
                    AliasShapeCase{"\r\n\x1a\xff", "", ""},
                    AliasShapeCase{"caf\xc3\xa9.t\xc3\xa9xt", "CAF", "TXT"},
                    AliasShapeCase{std::string(255, 'q'), "QQQQ", ""},
                    AliasShapeCase{"name.", "NAME", ""},
                    AliasShapeCase{"a.b.c", "AB", "C"}));

TEST(ShortNameTest, NamesFoldingToOne8Dot3NameAllGetAliases) {
  std::vector<ShortName> names = AssignShortNames({"README.TXT", "other", "readme.txt"});
  EXPECT_TRUE(names[0].Aliased);
  EXPECT_TRUE(names[2].Aliased);
  EXPECT_NE(Key(names[0]), Key(names[2]));
  EXPECT_EQ(Key(names[1]), "OTHER.");
  EXPECT_FALSE(names[1].Aliased);
}

TEST(ShortNameTest, AnAliasDependsOnTheNameNotOnItsNeighbours) {
  std::vector<std::string> first = {"my-archive-2026.tar.gz", "Long File Name.jpeg"};
  std::vector<ShortName> before = AssignShortNames(first);
  std::vector<std::string> more = {"0 zero", "Long File Name.jpeg", "new name here.txt",
                                   "my-archive-2026.tar.gz", "zzz long name"};
  std::vector<ShortName> after = AssignShortNames(more);
  EXPECT_EQ(Key(before[0]), Key(after[3]));
  EXPECT_EQ(Key(before[1]), Key(after[1]));
}

// Two names whose level 0 aliases are equal, found by trying names of one pattern.
std::pair<std::string, std::string> CollidingPair() {
  std::map<std::string, std::string> seen;
  for (int i = 0;; ++i) {
    std::string name = "photo-" + std::to_string(i) + ".jpeg";
    auto [it, fresh] = seen.emplace(Key(ShortNameAt(name, 0)), name);
    if (!fresh) return {it->second, name};
  }
}

TEST(ShortNameTest, CollidingAliasesBothMoveToALongerHashAndStayDistinct) {
  auto [a, b] = CollidingPair();
  std::vector<ShortName> names = AssignShortNames({a, "bystander long name", b});
  EXPECT_EQ(Key(names[0]), Key(ShortNameAt(a, 1)));
  EXPECT_EQ(Key(names[2]), Key(ShortNameAt(b, 1)));
  EXPECT_NE(Key(names[0]), Key(names[2]));
  EXPECT_TRUE(IsAliasOf(Key(names[0]), "PH", 5, "JPE")) << Key(names[0]);
  EXPECT_EQ(Key(names[1]), Key(ShortNameAt("bystander long name", 0)));
  // Alone, each keeps its short form.
  EXPECT_EQ(Key(AssignShortNames({a})[0]), Key(ShortNameAt(a, 0)));
}

TEST(ShortNameTest, AValidNameEqualToAnotherNamesAliasMakesBothAliases) {
  std::string alias = Key(ShortNameAt("my-archive-2026.tar.gz", 0));  // MYAR~77I.GZ
  std::string lower = "myar~77i.gz";
  ASSERT_TRUE(IsDosName(lower));
  std::vector<ShortName> names = AssignShortNames({"my-archive-2026.tar.gz", lower});
  EXPECT_TRUE(names[0].Aliased);
  EXPECT_TRUE(names[1].Aliased);
  EXPECT_NE(Key(names[0]), alias);
  EXPECT_NE(Key(names[1]), alias);
  EXPECT_NE(Key(names[0]), Key(names[1]));
}

TEST(ShortNameTest, ThousandsOfSimilarNamesGetDistinctShortNames) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 20000; ++i) hosts.push_back("photo-" + std::to_string(i) + ".jpeg");
  for (int i = 0; i < 2000; ++i) hosts.push_back("P" + std::to_string(i) + ".JPE");
  std::vector<ShortName> names = AssignShortNames(hosts);
  std::set<std::string> keys;
  for (const ShortName& s : names) {
    EXPECT_TRUE(keys.insert(Key(s)).second) << Key(s);
    ASSERT_FALSE(s.Name.empty());
    EXPECT_NE(s.Name[0], ' ');
    EXPECT_NE(s.Name[0], '.');
  }
}

}  // namespace
