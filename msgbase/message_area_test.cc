#include "message_area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "msgbase_runs.h"
#include "test_rows.h"

namespace msgbase {

namespace {

// Files and directories are listed apart because the search goes by names alone and never looks at
// what kind of entry a name belongs to.
struct HighestRow {
  const char* Name;
  std::vector<std::string> Files;
  std::vector<std::string> Dirs;
  long long Highest;
};

using test_rows::PrintTo;

class HighestTest : public testing::TestWithParam<HighestRow> {};

TEST_P(HighestTest, IsTheLargestNumberOfTheNamesNMsg) {
  const HighestRow& r = GetParam();
  ScratchDir scratch("msgbase-area");
  const std::string& dir = scratch.Root;
  for (const std::string& name : r.Files) WriteFileBytes(dir + "/" + name, "x");
  for (const std::string& name : r.Dirs) mkdir((dir + "/" + name).c_str(), 0755);
  // Starts at a value no row expects, so that a call that leaves it unset fails even where the
  // answer is 0.
  long long highest = -1;
  EXPECT_EQ(HighestMessageNumber(dir, highest), "");
  EXPECT_EQ(highest, r.Highest);
}

// A name counts only when digits alone stand before the extension, so signs, blanks and a bare
// .msg are passed over. For 12.MSG the digits build up as 1, then 1 * 10 + 2 = 12, which beats the
// 3 and 7 beside it. The high-water mark 1.msg counts here too; it is PostMessages that keeps new
// messages from 2 upwards.
INSTANTIATE_TEST_SUITE_P(
    Areas, HighestTest,
    testing::Values(
        HighestRow{"Empty", {}, {}, 0}, HighestRow{"HighWaterMarkOnly", {"1.msg"}, {}, 1},
        // Compared as numbers, not as names: 10 above 9.
        HighestRow{"NumbersNotNames", {"2.msg", "9.msg", "10.msg"}, {}, 10},
        HighestRow{"AnyCase", {"3.msg", "12.MSG", "7.Msg"}, {}, 12},
        HighestRow{"LeadingZeros", {"0002.msg"}, {}, 2},
        HighestRow{"OtherNames",
                   {"x.msg", "12.txt", "msg", "3.msg.bak", ".msg", "5msg", "-4.msg",
                    "4 .msg", "+6.msg", "HIGHNUM.TXT"},
                   {},
                   0},
        // A directory of that name takes its number as well: it can never be a message.
        HighestRow{"DirectoryName", {"2.msg"}, {"40.msg"}, 40},
        HighestRow{"LargestNumber", {"2147483647.msg"}, {}, 2147483647}),
    test_rows::ByRowName());

TEST(HighestMessageNumber, RefusesANumberPastTheLargest) {
  ScratchDir scratch("msgbase-area");
  const std::string& dir = scratch.Root;
  // One above kMaxMessageNumber, the smallest number that must be refused.
  WriteFileBytes(dir + "/2147483648.msg", "x");
  long long highest;
  EXPECT_EQ(HighestMessageNumber(dir, highest),
            dir + " holds a message number above 2147483647");
  WriteFileBytes(dir + "/2147483648.msg", "x");
  std::filesystem::rename(dir + "/2147483648.msg",
                          dir + "/99999999999999999999999999.msg");
  // Far more digits than a long long can hold: the number stops growing at 9999999999, the first
  // value above the limit, and the remaining digits are only checked to be digits. It is refused
  // instead of overflowing into a small or negative number.
  EXPECT_NE(HighestMessageNumber(dir, highest), "");
}

TEST(FindMessageArea, ResolvesDosNamesIgnoringCase) {
  ScratchDir scratch("msgbase-area");
  const std::string& root = scratch.Root;
  std::filesystem::create_directories(root + "/Mess/Area");
  // Builds the DOS form of the scratch path: a drive letter, the directory names in the wrong case
  // and, after the loop, backslashes throughout.
  std::string dos = "C:" + root + "\\MESS\\AREA";
  for (char& c : dos)
    if (c == '/') c = '\\';
  std::string host;
  // The length of the scratch path depends on the host, so the DOS form is tried only when it has
  // at most 79 characters; the host form below is checked in either case.
  if (dos.size() <= 79) {
    EXPECT_EQ(FindMessageArea(dos, host), "");
    EXPECT_EQ(host, root + "/Mess/Area");
  }
  EXPECT_EQ(FindMessageArea(root + "/mess/area", host), "");
  EXPECT_EQ(host, root + "/Mess/Area");
}

TEST(FindMessageArea, SaysWhyANameIsNoArea) {
  ScratchDir scratch("msgbase-area");
  const std::string& root = scratch.Root;
  WriteFileBytes(root + "/FILE.MSG", "x");
  std::string host;
  // The resolved path is added in brackets only when it differs from the name given: file.msg was
  // found as FILE.MSG. The missing name below was not changed by resolving, so it stands alone.
  EXPECT_EQ(FindMessageArea(root + "/file.msg", host),
            "the message area " + root + "/file.msg (" + root +
                "/FILE.MSG) is not a directory");
  EXPECT_EQ(FindMessageArea(root + "/none", host),
            "the message area " + root + "/none: No such file or directory");
  EXPECT_EQ(FindMessageArea("", host), "no message area given");
}

// Highest is given by the row and not read from the area, so that a row can pass a number that is
// out of date by the time of posting.
struct PostRow {
  const char* Name;
  std::vector<std::string> Before;  // files in the area beforehand
  long long Highest;                // as found before the posting
  std::vector<long long> Numbers;   // the two messages' numbers
};

class PostTest : public testing::TestWithParam<PostRow> {};

TEST_P(PostTest, TakesTheNextFreeNumbersAndOverwritesNothing) {
  const PostRow& r = GetParam();
  ScratchDir scratch("msgbase-area");
  const std::string& dir = scratch.Root;
  for (const std::string& name : r.Before) WriteFileBytes(dir + "/" + name, "old");
  std::vector<long long> numbers;
  ASSERT_EQ(PostMessages(dir, r.Highest, {"first", "second"}, numbers), "");
  EXPECT_EQ(numbers, r.Numbers);
  EXPECT_EQ(ReadFileBytes(dir + "/" + std::to_string(r.Numbers[0]) + ".msg"), "first");
  EXPECT_EQ(ReadFileBytes(dir + "/" + std::to_string(r.Numbers[1]) + ".msg"), "second");
  for (const std::string& name : r.Before)
    EXPECT_EQ(ReadFileBytes(dir + "/" + name), "old");
  // Exactly two names more than before: no listed temporary or marker may stay behind after a
  // successful posting.
  EXPECT_EQ(NamesIn(dir).size(), r.Before.size() + 2);
}

// In TakenMeanwhile the search starts at 3 + 1 = 4, which is taken, so the first message gets 5;
// the second tries 6, also taken, and gets 7. With a highest of 0 or 1 the search starts at 2.
INSTANTIATE_TEST_SUITE_P(
    Areas, PostTest,
    testing::Values(
        // Message 1 is the tossers' high-water mark: numbering starts at 2.
        PostRow{"Empty", {}, 0, {2, 3}},
        PostRow{"HighWaterMarkOnly", {"1.msg"}, 1, {2, 3}},
        PostRow{"AfterTheHighest", {"1.msg", "7.msg"}, 7, {8, 9}},
        // Names taken after the area was looked at are passed over.
        PostRow{"TakenMeanwhile", {"4.msg", "6.msg"}, 3, {5, 7}}),
    test_rows::ByRowName());

// *.MSG readers keep a message number in 16 bits: no number past 65535 is given, and
// an area that has none left for every message is left as it was.
TEST(PostMessages, GivesNoNumberPast65535) {
  ScratchDir scratch("msgbase-area");
  const std::string& dir = scratch.Root;
  std::vector<long long> numbers;
  EXPECT_EQ(PostMessages(dir, 65534, {"first", "second"}, numbers),
            "no message number left in " + dir +
                " (the highest is 65534, and a *.MSG number ends at 65535)");
  EXPECT_TRUE(numbers.empty());
  EXPECT_TRUE(NamesIn(dir).empty());
  ASSERT_EQ(PostMessages(dir, 65533, {"first", "second"}, numbers), "");
  EXPECT_EQ(numbers, (std::vector<long long>{65534, 65535}));
  // Nothing to post needs no number.
  EXPECT_EQ(PostMessages(dir, 65535, {}, numbers), "");
}

TEST(PostMessages, RemovesWhatItWroteWhenANumberRunsOut) {
  ScratchDir scratch("msgbase-area");
  const std::string& dir = scratch.Root;
  // The last number is taken after the area was looked at: the second message has
  // none left, and the first is taken back.
  WriteFileBytes(dir + "/65535.msg", "theirs");
  std::vector<long long> numbers;
  EXPECT_EQ(PostMessages(dir, 65533, {"first", "second"}, numbers),
            "no message number left in " + dir + " (a *.MSG number ends at 65535)");
  EXPECT_TRUE(numbers.empty());
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"65535.msg"});
  EXPECT_EQ(ReadFileBytes(dir + "/65535.msg"), "theirs");
}

}  // namespace

}  // namespace msgbase
