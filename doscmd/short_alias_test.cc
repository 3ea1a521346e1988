#include "short_alias.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <unordered_set>

#include "test_rows.h"

namespace doscmd {

namespace {

std::string Key(const ShortName& s) { return s.Name + "." + s.Ext; }

// The names the directory would list as a valid 8.3 name: the key in lower case.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// True when key is '~', 7 characters 0-9 A-Z, '.', ext.
bool IsAliasOf(const std::string& key, const std::string& ext) {
  std::string tail = "." + ext;
  if (key.size() != 8 + tail.size() || key[0] != '~') return false;
  if (key.compare(8, tail.size(), tail) != 0) return false;
  for (std::size_t i = 1; i < 8; ++i) {
    char c = key[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// Two names with equal aliases, found once by hashing photo-0.jpeg, photo-1.jpeg, ...
const std::string kCollidingFirst = "photo-265723.jpeg";
const std::string kCollidingSecond = "photo-394189.jpeg";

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

// The listing's columns 1-12 of an own 8.3 name, as the name and extension of
// OwnShortName padded.
std::string PaddedColumns(const std::string& host) {
  ShortName s = OwnShortName(host);
  return s.Name + std::string(8 - s.Name.size(), ' ') + " " + s.Ext +
         std::string(3 - s.Ext.size(), ' ');
}

struct OwnNameCase {
  std::string Label;
  std::string Host;
};

using test_rows::PrintTo;

class OwnNameColumnsTest : public testing::TestWithParam<OwnNameCase> {};

// Each name the first row of its store and the last one, after a longer name, so that
// what follows the name in the store is once another row and once the store's end.
TEST_P(OwnNameColumnsTest, AreTheOwnShortNamePadded) {
  const std::string& host = GetParam().Host;
  ASSERT_TRUE(IsDosName(host));
  EntryStore store;
  AddEntry(store, host, false, 123456789, 1700000000, 0, false, 0);
  AddEntry(store, "zzzzzzzz-a-longer-name-after-it.txt", false, 1, 1, 0, true, 0);
  AddEntry(store, host, true, 0, 0, 0, false, 0);
  RowOffset first = 0;
  RowOffset last = RowAt(store, RowAt(store, first).Next).Next;
  for (RowOffset offset : {first, last}) {
    char columns[kNameColumns] = {};
    PutOwnNameColumns(RowAt(store, offset), columns);
    EXPECT_EQ(std::string(columns, kNameColumns), PaddedColumns(host)) << host;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, OwnNameColumnsTest,
                         testing::Values(OwnNameCase{"OneLetter", "A"},
                                         OwnNameCase{"Lower", "readme"},
                                         OwnNameCase{"Mixed", "Mixed.Txt"},
                                         OwnNameCase{"Digits", "12345678.123"},
                                         OwnNameCase{"EightWithout", "abcdefgh"},
                                         OwnNameCase{"EightAndOne", "abcdefgh.i"},
                                         OwnNameCase{"OneAndTwo", "x.yz"},
                                         OwnNameCase{"OneAndOne", "a.b"},
                                         OwnNameCase{"Signs", "!#$%&'()"},
                                         OwnNameCase{"SignsWhole", "-@^_`{}~.~!#"},
                                         OwnNameCase{"UpperExtension", "zz.ZZZ"},
                                         OwnNameCase{"LettersAndDigits", "q1w2e3r4.t5y"}),
                         test_rows::ByRowName());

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
      AssignShortNames({"my-archive-2026.tar.gz", "Long File Name.jpeg", "x.tar.gz",
                        "quarterly-report-54.pdf", "quarterly-report-599.pdf"});
  EXPECT_EQ(Key(names[0]), "~6Y3ECOY.GZ");
  EXPECT_EQ(Key(names[1]), "~JQS19UM.JPE");
  EXPECT_EQ(Key(names[2]), "~RQGC38W.GZ");
  EXPECT_EQ(Key(names[3]), "~PRTWZ8V.PDF");
  EXPECT_EQ(Key(names[4]), "~3ZMQJMF.PDF");
  for (const ShortName& s : names) EXPECT_TRUE(s.Aliased);
  EXPECT_EQ(Key(AliasOf(kCollidingSecond, 1)), "~BJA7R05.JPE");
  EXPECT_EQ(Key(AliasOf(kCollidingSecond, 2)), "~3IT93G3.JPE");
}

struct AliasShapeCase {
  std::string Host;
  std::string Ext;
};

class AliasShapeTest : public testing::TestWithParam<AliasShapeCase> {};

TEST_P(AliasShapeTest, AliasIsATildeAndSevenHashCharactersAndTheExtension) {
  ShortName s = AssignShortNames({GetParam().Host})[0];
  EXPECT_TRUE(s.Aliased);
  EXPECT_TRUE(IsAliasOf(Key(s), GetParam().Ext)) << Key(s);
  EXPECT_EQ(Key(s), Key(AliasOf(GetParam().Host, 0)));
}

INSTANTIATE_TEST_SUITE_P(Names, AliasShapeTest,
                         testing::Values(AliasShapeCase{"my-archive-2026.tar.gz", "GZ"},
                                         AliasShapeCase{"a b", ""},
                                         AliasShapeCase{"<DIR>", ""},
                                         AliasShapeCase{"\r\n\x1a\xff", ""},
                                         AliasShapeCase{"caf\xc3\xa9.t\xc3\xa9xt", "TXT"},
                                         AliasShapeCase{"x.a-b_c-d", "ABC"},
                                         AliasShapeCase{std::string(255, 'q'), ""},
                                         AliasShapeCase{"name.", ""},
                                         AliasShapeCase{".profile", ""},
                                         AliasShapeCase{"a.b.c", "C"}));

// Two host names that would be listed alike, the older given first: the older keeps the
// name (its own 8.3 name, or its usual alias), the newer gets its alias or its next one.
struct TieCase {
  const char* Label;
  std::string Older;
  std::string Newer;
  ShortName (*NewerName)(const std::string& newer);
};

using test_rows::PrintTo;

ShortName UsualAlias(const std::string& name) { return AliasOf(name, 0); }
ShortName NextAlias(const std::string& name) { return AliasOf(name, 1); }

// The first name a host name can have: its own 8.3 name or its usual alias.
ShortName FirstChoice(const std::string& name) {
  return IsDosName(name) ? OwnShortName(name) : AliasOf(name, 0);
}

class ShortNameTieTest : public testing::TestWithParam<TieCase> {};

TEST_P(ShortNameTieTest, TheOlderKeepsTheNameWhicheverSortsFirst) {
  const TieCase& c = GetParam();
  ASSERT_EQ(Key(FirstChoice(c.Older)), Key(FirstChoice(c.Newer)));
  for (bool older_listed_first : {true, false}) {
    std::vector<std::string> hosts = {c.Older, "other", c.Newer};
    std::vector<EntryAge> ages = {100, 50, 200};
    if (!older_listed_first) {
      std::swap(hosts[0], hosts[2]);
      std::swap(ages[0], ages[2]);
    }
    std::vector<ShortName> names = AssignShortNames(hosts, ages);
    const ShortName& older = names[older_listed_first ? 0 : 2];
    const ShortName& newer = names[older_listed_first ? 2 : 0];
    EXPECT_EQ(Key(older), Key(FirstChoice(c.Older)));
    EXPECT_EQ(older.Aliased, !IsDosName(c.Older));
    EXPECT_EQ(Key(newer), Key(c.NewerName(c.Newer)));
    EXPECT_TRUE(newer.Aliased);
    EXPECT_EQ(Key(names[1]), "OTHER.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ties, ShortNameTieTest,
    testing::Values(TieCase{"UpperBeforeLower", "README.TXT", "readme.txt", UsualAlias},
                    TieCase{"LowerBeforeUpper", "readme.txt", "README.TXT", UsualAlias},
                    TieCase{"MixedCase", "ReadMe.Txt", "README.TXT", UsualAlias},
                    TieCase{"EqualAliasesFirstInByteOrderOlder", kCollidingFirst,
                            kCollidingSecond, NextAlias},
                    TieCase{"EqualAliasesSecondInByteOrderOlder", kCollidingSecond,
                            kCollidingFirst, NextAlias},
                    TieCase{"LongNameBeforeItsAliasAsA83Name", "my-archive-2026.tar.gz",
                            "~6y3ecoy.gz", UsualAlias},
                    TieCase{"A83NameBeforeALongNameWithThatAlias", "~6y3ecoy.gz",
                            "my-archive-2026.tar.gz", NextAlias}),
    test_rows::ByRowName());

TEST(ShortNameTest, NamesOfOneAgeGoByByteOrder) {
  std::vector<ShortName> names = AssignShortNames({"readme.txt", "README.TXT"});
  EXPECT_EQ(Key(names[1]), "README.TXT");
  EXPECT_FALSE(names[1].Aliased);
  EXPECT_EQ(Key(names[0]), Key(AliasOf("readme.txt", 0)));
  names = AssignShortNames({kCollidingSecond, kCollidingFirst}, {7, 7});
  EXPECT_EQ(Key(names[1]), Key(AliasOf(kCollidingFirst, 0)));
  EXPECT_EQ(Key(names[0]), Key(AliasOf(kCollidingSecond, 1)));
}

// Whatever arrives, the names of the entries that were there before stay as they were:
// each arrival below ties with an older entry or with an alternative an older one took.
TEST(ShortNameTest, NoArrivalChangesTheNameOfAnOlderEntry) {
  std::vector<std::string> hosts = {"README.TXT", kCollidingSecond, "PLAIN",
                                    "my-archive-2026.tar.gz"};
  hosts.push_back(Lower(Key(AliasOf(kCollidingSecond, 0))));
  hosts.push_back(Lower(Key(AliasOf(kCollidingSecond, 1))));
  hosts.push_back(kCollidingFirst);
  hosts.push_back("readme.txt");
  hosts.push_back("~6y3ecoy.gz");
  hosts.push_back("ReadMe.Txt");
  hosts.push_back(Lower(Key(AliasOf("readme.txt", 0))));
  hosts.push_back("plain");
  std::vector<EntryAge> ages;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    ages.push_back(static_cast<EntryAge>(100 * i));
  for (std::size_t there = 1; there < hosts.size(); ++there) {
    std::vector<std::string> before_hosts(hosts.begin(), hosts.begin() + there);
    std::vector<EntryAge> before_ages(ages.begin(), ages.begin() + there);
    std::vector<ShortName> before = AssignShortNames(before_hosts, before_ages);
    std::vector<ShortName> after = AssignShortNames(hosts, ages);
    std::set<std::string> keys;
    for (const ShortName& s : after) EXPECT_TRUE(keys.insert(Key(s)).second) << Key(s);
    for (std::size_t i = 0; i < there; ++i)
      EXPECT_EQ(Key(before[i]), Key(after[i])) << hosts[i] << " with " << there;
  }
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

TEST(ShortNameTest, AnAlternativeAliasSkipsNamesThatOlderOnesHold) {
  // An older 8.3 name equal to the newer colliding name's first alternative keeps its
  // own.
  std::string taken = Lower(Key(AliasOf(kCollidingSecond, 1)));
  ASSERT_TRUE(IsDosName(taken));
  std::vector<ShortName> names =
      AssignShortNames({kCollidingFirst, kCollidingSecond, taken}, {1, 3, 2});
  EXPECT_EQ(Key(names[0]), Key(AliasOf(kCollidingFirst, 0)));
  EXPECT_EQ(Key(names[1]), Key(AliasOf(kCollidingSecond, 2)));
  EXPECT_EQ(Key(names[2]), Key(OwnShortName(taken)));
  EXPECT_FALSE(names[2].Aliased);
  // Newer than the colliding name, the 8.3 name finds its own taken and moves on.
  names = AssignShortNames({kCollidingFirst, kCollidingSecond, taken}, {1, 2, 3});
  EXPECT_EQ(Key(names[1]), Key(AliasOf(kCollidingSecond, 1)));
  EXPECT_EQ(Key(names[2]), Key(AliasOf(taken, 0)));
}

TEST(ShortNameTest, ThousandsOfSimilarNamesGetDistinctShortNames) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 20000; ++i) hosts.push_back("photo-" + std::to_string(i) + ".jpeg");
  for (int i = 0; i < 2000; ++i) hosts.push_back("P" + std::to_string(i) + ".JPE");
  hosts.push_back(kCollidingFirst);
  hosts.push_back(kCollidingSecond);
  std::vector<ShortName> names = AssignShortNames(hosts);
  std::set<std::string> keys;
  for (const ShortName& s : names) {
    EXPECT_TRUE(keys.insert(Key(s)).second) << Key(s);
    ASSERT_FALSE(s.Name.empty());
    EXPECT_NE(s.Name[0], ' ');
    EXPECT_NE(s.Name[0], '.');
    EXPECT_LE(s.Name.size(), 8u);
    EXPECT_LE(s.Ext.size(), 3u);
  }
}

// The rule as it reads, row by row: oldest first (of equal age by name, then by place),
// each name takes the first of its candidates that no older one holds.
std::vector<std::string> KeysByTheRule(const std::vector<std::string>& hosts,
                                       const std::vector<EntryAge>& ages) {
  std::vector<std::size_t> order(hosts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (ages[a] != ages[b]) return ages[a] < ages[b];
    if (hosts[a] != hosts[b]) return hosts[a] < hosts[b];
    return a < b;
  });
  std::set<std::string> held;
  std::vector<std::string> keys(hosts.size());
  for (std::size_t i : order) {
    bool own = IsDosName(hosts[i]);
    std::string key = own ? Key(OwnShortName(hosts[i])) : Key(AliasOf(hosts[i], 0));
    for (std::uint64_t counter = own ? 0 : 1; held.count(key) != 0; ++counter)
      key = Key(AliasOf(hosts[i], counter));
    held.insert(key);
    keys[i] = key;
  }
  return keys;
}

// Rounds of random parts of pool (at least smallest names, in random order, of ages
// below age_count with many equal): each name gets what the rule gives it, and only a
// name that keeps its own 8.3 name is listed without its real name.
void ExpectRandomPartsFollowTheRule(std::vector<std::string> pool, unsigned seed,
                                    int rounds, std::size_t smallest, int age_count) {
  std::sort(pool.begin(), pool.end());
  pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string> hosts = pool;
    std::shuffle(hosts.begin(), hosts.end(), random);
    hosts.resize(smallest + random() % (hosts.size() - smallest + 1));
    std::vector<EntryAge> ages;
    for (std::size_t i = 0; i < hosts.size(); ++i)
      ages.push_back(static_cast<EntryAge>(random() % age_count));
    std::vector<ShortName> names = AssignShortNames(hosts, ages);
    std::vector<std::string> expected = KeysByTheRule(hosts, ages);
    ASSERT_EQ(names.size(), hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      ASSERT_EQ(Key(names[i]), expected[i]) << hosts[i] << " in round " << round;
      bool own = IsDosName(hosts[i]) && expected[i] == Key(OwnShortName(hosts[i]));
      ASSERT_EQ(names[i].Aliased, !own) << hosts[i] << " in round " << round;
    }
  }
}

// Directories where names fold together, where 8.3 names are other names' aliases and
// their alternatives (so that a name taken by an older one's alternative moves on, and
// one that it then takes moves on in turn), in every order of arrival.
TEST(ShortNameTest, EveryDirectoryGetsTheNamesOfTheRule) {
  std::vector<std::string> pool = {
      kCollidingFirst, kCollidingSecond, "readme.txt", "README.TXT",
      "ReadMe.txt",    "PLAIN",          "plain",      "my-archive-2026.tar.gz",
      "x.tar.gz"};
  for (const std::string& host : {kCollidingFirst, kCollidingSecond,
                                  std::string("readme.txt"), std::string("plain")}) {
    for (std::uint64_t counter = 0; counter < 3; ++counter)
      pool.push_back(Lower(Key(AliasOf(host, counter))));
  }
  // The alternatives of an 8.3 name that an alias took, as names of their own.
  for (std::size_t i = 9, aliases = pool.size(); i < aliases; ++i) {
    if (!IsDosName(pool[i])) continue;
    pool.push_back(Lower(Key(AliasOf(pool[i], 0))));
    pool.push_back(Lower(Key(AliasOf(pool[i], 1))));
  }
  for (int i = 0; i < 40; ++i) pool.push_back("filler-" + std::to_string(i) + ".zip");
  ExpectRandomPartsFollowTheRule(pool, 2026, 400, 1, 8);
}

// Sets of names hashed together: of one length and of all lengths from 1 to 255 (so that
// a lane ends before the others, at each place of four), and counts that leave names
// over after the fours.
struct HashesCase {
  std::string Label;
  std::vector<std::string> Names;
};

std::vector<std::string> NamesOfLengths(std::size_t from, std::size_t to) {
  std::vector<std::string> names;
  for (std::size_t length = from; length <= to; ++length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i)
      name.push_back(static_cast<char>(1 + (length * 31 + i * 7) % 255));
    names.push_back(name);
  }
  return names;
}

class NameHashesTest : public testing::TestWithParam<HashesCase> {};

TEST_P(NameHashesTest, AreTheNameHashOfEachName) {
  const std::vector<std::string>& names = GetParam().Names;
  std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::uint64_t> hashes(names.size() + 1, 12345);
  NameHashes(views.data(), views.size(), hashes.data());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(hashes[i], NameHash(names[i], 0)) << i;
  EXPECT_EQ(hashes[names.size()], 12345u);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, NameHashesTest,
    testing::Values(
        HashesCase{"None", {}}, HashesCase{"One", {"my-archive-2026.tar.gz"}},
        HashesCase{"FourOfOneLength", {"a-1.zip", "b-2.zip", "c-3.zip", "d-4.zip"}},
        HashesCase{"AllLengths", NamesOfLengths(1, 255)},
        HashesCase{"AllLengthsDown",
                   [] {
                     std::vector<std::string> names = NamesOfLengths(1, 255);
                     std::reverse(names.begin(), names.end());
                     return names;
                   }()},
        HashesCase{"SevenLong", NamesOfLengths(40, 46)},
        HashesCase{"Bytes", {"caf\xc3\xa9", "\x82\xff", "~", "ABC.TXT", "x"}}),
    [](const testing::TestParamInfo<HashesCase>& param_info) {
      return param_info.param.Label;
    });

// Directories where most names fold to one 8.3 name with others (every case variant of
// each), beside names of their own, 8.3 names that are some variants' aliases (which
// the variants must then pass by) and long names; ages all different, in steps that
// make many equal, or all equal (then by name).
struct FoldingCase {
  std::string Label;
  int Bases;
  int Variants;  // the first of the 2^6 case variants of each base name
  int AgeSteps;  // ages from 0 to AgeSteps - 1 at random; 0: every one its own
  bool WithAliasNames;
};

class FoldingNamesTest : public testing::TestWithParam<FoldingCase> {};

TEST_P(FoldingNamesTest, GetTheNamesOfTheRule) {
  const FoldingCase& c = GetParam();
  std::vector<std::string> hosts;
  for (int base = 0; base < c.Bases; ++base) {
    std::string name = "fold" + std::to_string(100 + base) + ".txt";
    for (int variant = 0; variant < c.Variants; ++variant) {
      std::string host = name;
      for (int bit = 0; bit < 6; ++bit)
        if ((variant & (1 << bit)) != 0) host[bit] = static_cast<char>(host[bit] - 32);
      hosts.push_back(host);
    }
  }
  for (int i = 0; i < c.Bases; ++i) {
    hosts.push_back("OWN" + std::to_string(i) + ".ZIP");
    hosts.push_back("a-long-name-" + std::to_string(i) + ".tar.gz");
  }
  if (c.WithAliasNames) {
    hosts.push_back(Lower(Key(AliasOf("FOLD100.TXT", 0))));
    hosts.push_back(Lower(Key(AliasOf("fold101.txt", 0))));
    hosts.push_back(Lower(Key(AliasOf("a-long-name-0.tar.gz", 1))));
  }
  std::mt19937 random(static_cast<unsigned>(hosts.size()));
  std::shuffle(hosts.begin(), hosts.end(), random);
  std::vector<EntryAge> ages;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    ages.push_back(c.AgeSteps == 0 ? static_cast<EntryAge>(i) * 7 % 1000003
                                   : static_cast<EntryAge>(random() % c.AgeSteps));
  }
  std::vector<ShortName> names = AssignShortNames(hosts, ages);
  std::vector<std::string> expected = KeysByTheRule(hosts, ages);
  ASSERT_EQ(names.size(), hosts.size());
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    ASSERT_EQ(Key(names[i]), expected[i]) << hosts[i];
    bool own = IsDosName(hosts[i]) && expected[i] == Key(OwnShortName(hosts[i]));
    ASSERT_EQ(names[i].Aliased, !own) << hosts[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Directories, FoldingNamesTest,
    testing::Values(FoldingCase{"AllVariantsOwnAges", 40, 64, 0, false},
                    FoldingCase{"AllVariantsFewAges", 40, 64, 3, false},
                    FoldingCase{"AllVariantsOneAge", 40, 64, 1, false},
                    FoldingCase{"PairsOwnAges", 300, 2, 0, false},
                    FoldingCase{"AliasNamesOwnAges", 40, 64, 0, true},
                    FoldingCase{"AliasNamesOneAge", 40, 64, 1, true},
                    FoldingCase{"AliasNamesPairs", 300, 2, 5, true}),
    [](const testing::TestParamInfo<FoldingCase>& param_info) {
      return param_info.param.Label;
    });

// Two 8.3 names with equal aliases, found once by hashing c0.txt, c1.txt, ...
const std::string kCollidingOwnFirst = "c16651.txt";
const std::string kCollidingOwnSecond = "c99937.txt";
// An 8.3 name whose alias, in lower case, is an 8.3 name whose alias is another 8.3
// name's, found once by hashing q0.txt, q1.txt, ... and p0.txt, p1.txt, ...
const std::string kChainStart = "q78411.txt";
const std::string kChainLink = "~tsweb3d.txt";
const std::string kChainEnd = "p100641.txt";

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Where names fold together, the younger ones take their aliases; here those clash: two
// of them are one alias, which is an 8.3 name of its own too (in both cases), whose own
// alias is another 8.3 name, and so on; the next aliases are names too, and two long
// names of one alias fold as well; a folding name's alias is an 8.3 name whose alias
// is what another folding name takes. In random parts, of random ages with many equal,
// each name gets what the rule gives it.
TEST(ShortNameTest, ClashesOfFoldingNamesGetTheNamesOfTheRule) {
  ASSERT_EQ(Key(AliasOf(kCollidingOwnFirst, 0)), Key(AliasOf(kCollidingOwnSecond, 0)));
  ASSERT_EQ(Lower(Key(AliasOf(kChainStart, 0))), kChainLink);
  ASSERT_EQ(Key(AliasOf(kChainLink, 0)), Key(AliasOf(kChainEnd, 0)));
  std::vector<std::string> pool = {kCollidingOwnFirst,  Upper(kCollidingOwnFirst),
                                   kCollidingOwnSecond, Upper(kCollidingOwnSecond),
                                   kCollidingFirst,     kCollidingSecond,
                                   kChainStart,         Upper(kChainStart),
                                   kChainLink,          Upper(kChainLink),
                                   kChainEnd,           Upper(kChainEnd)};
  std::string chain = kCollidingOwnFirst;
  for (int link = 0; link < 3; ++link) {
    chain = Lower(Key(AliasOf(chain, 0)));
    pool.push_back(chain);
    pool.push_back(Upper(chain));
  }
  for (const std::string& host :
       {kCollidingOwnFirst, kCollidingOwnSecond, kCollidingFirst, kCollidingSecond}) {
    pool.push_back(Lower(Key(AliasOf(host, 1))));
    pool.push_back(Lower(Key(AliasOf(host, 2))));
  }
  ExpectRandomPartsFollowTheRule(pool, 83, 2000, 2, 4);
}

// The usual aliases of 100 000 names of one pattern are all different, so none of them
// depends on the others: the names listed first keep their aliases when the rest arrive.
TEST(ShortNameTest, AHundredThousandSimilarNamesKeepTheirOwnAliases) {
  constexpr std::size_t kNames = 100000;
  std::vector<std::string> hosts;
  hosts.reserve(kNames);
  for (std::size_t i = 0; i < kNames; ++i) {
    hosts.push_back("quarterly-report-" + std::to_string(i) + ".pdf");
  }
  std::vector<ShortName> all = AssignShortNames(hosts);
  std::unordered_set<std::string> keys;
  keys.reserve(kNames);
  for (std::size_t i = 0; i < kNames; ++i) {
    ASSERT_TRUE(keys.insert(Key(all[i])).second) << hosts[i];
    ASSERT_EQ(Key(all[i]), Key(AliasOf(hosts[i], 0))) << hosts[i];
  }
  std::vector<std::string> earlier(hosts.begin(), hosts.begin() + kNames / 10);
  std::vector<ShortName> before = AssignShortNames(earlier);
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    ASSERT_EQ(Key(before[i]), Key(all[i])) << hosts[i];
  }
}

}  // namespace

}  // namespace doscmd
