/*
 * Tests the DOS-style directory listing on real files in a scratch directory, and its size and
 * date fields on their own. The fixture puts the process in UTC and makes an empty directory; its
 * helpers create files of a chosen size and time there, list it, and cut the result down to its
 * entry lines. Where the names give predictable lines the expected bytes are written out;
 * elsewhere checkers take each line apart by column position. The last tests send the listing
 * through a file descriptor and hold it against the one built in memory.
 */
#include "dir_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <set>

#include "doscmd_test_util.h"
#include "shown_name.h"
#include "test_rows.h"

namespace doscmd {

namespace {

// Compares instead of calling isdigit, which is undefined for the negative values that bytes from
// 0x80 up have where char is signed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Text, then blanks only; text not empty unless may_be_empty.
bool LeftAligned(const std::string& field, bool may_be_empty) {
  std::size_t end = field.find(' ');
  // A leading blank means empty text, which an extension may be: "   " goes on to the last check
  // and passes, while " ZI" fails there because text follows a blank.
  if (end == 0 && !may_be_empty) return false;
  if (end == std::string::npos) return true;
  return field.find_first_not_of(' ', end) == std::string::npos;
}

// Blanks, then at least one character, each one that is_part accepts.
template <typename Part>
bool RightAligned(const std::string& field, Part is_part) {
  std::size_t start = field.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  // Blanks are allowed only before start. One further on, as in "12 4", is handed to is_part and
  // refused.
  for (std::size_t i = start; i < field.size(); ++i) {
    if (!is_part(field[i])) return false;
  }
  return true;
}

bool IsBase62(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSizeField(const std::string& f) {
  if (f == "    <DIR>" || RightAligned(f, IsDigit)) return true;
  // RightAligned alone would let blanks stand between the # and the digits, so the whole field
  // must also be free of them, as in "#0015ftgG".
  return f[0] == '#' && RightAligned(f.substr(1), IsBase62) && f.find(' ') == f.npos;
}

bool IsDateField(const std::string& f) {
  std::size_t start = f.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  std::string d = f.substr(start);
  // A month below 10 has one digit, so "   3-05-91" leaves 7 characters; a 0 in front gives
  // "03-05-91" and one pattern serves both lengths. Only the shape is checked, not the range of
  // month or day.
  if (d.size() == 7) d = "0" + d;
  return d.size() == 8 && IsDigit(d[0]) && IsDigit(d[1]) && d[2] == '-' &&
         IsDigit(d[3]) && IsDigit(d[4]) && d[5] == '-' && IsDigit(d[6]) && IsDigit(d[7]);
}

bool IsTimeField(const std::string& f) {
  // Offset 2 is the tens digit of a 12-hour clock: a blank for hours 1 to 9, a 1 for 10 to 12.
  return f.size() == 8 && f[0] == ' ' && f[1] == ' ' && (f[2] == ' ' || f[2] == '1') &&
         IsDigit(f[3]) && f[4] == ':' && f[5] >= '0' && f[5] <= '5' && IsDigit(f[6]) &&
         (f[7] == 'a' || f[7] == 'p');
}

// Checks the fixed columns of one entry line; returns what is wrong, or "".
std::string ColumnProblem(const std::string& line) {
  // The length comes first because the indexing and substr calls below rely on it. Offsets count
  // from 0 and the messages from 1, so column 13 is offset 12.
  if (line.size() < 39) return "shorter than 39 columns";
  if (line[0] == ' ') return "begins with a blank";
  if (!LeftAligned(line.substr(0, 8), false)) return "columns 1-8";
  if (line[8] != ' ') return "column 9";
  if (!LeftAligned(line.substr(9, 3), true)) return "columns 10-12";
  if (!IsSizeField(line.substr(12, 9))) return "columns 13-21";
  if (!IsDateField(line.substr(21, 10))) return "columns 22-31";
  if (!IsTimeField(line.substr(31, 8))) return "columns 32-39";
  // A line without a real name ends at exactly 39. With one it needs the two blanks and at least
  // one more character, hence 42.
  if (line.size() > 39 && (line.size() < 42 || line.substr(39, 2) != "  ")) {
    return "real name not after two blanks";
  }
  return "";
}

// Every byte but the CR LF line ends must be one a listing line may hold.
std::string ForbiddenByte(const std::string& listing) {
  // The line ends are taken off by the split, so a CR or LF still inside a line came from
  // somewhere else and is caught as a byte below 0x20. The offending line is returned; it cannot
  // be empty, so "" clearly means that none was found.
  for (const std::string& line : SplitCrLf(listing)) {
    // Unsigned, because 0xFF in a signed char would be -1 and never equal 0xFF.
    for (unsigned char b : line) {
      if (b < 0x20 || b == 0x7F || b == 0xFF) return line;
    }
  }
  return "";
}

// dir_ is the directory listed. base_ is its parent: it supplies the ".." line, and it is the
// place for files that must not show up as entries.
class DirListingTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // localtime_r need not look at TZ again by itself, so tzset has to follow each change of the
    // variable. The zone belongs to the whole process, which is why it is set anew before every
    // test.
    tzset();
    base_ = scratch_.Root;
    ASSERT_FALSE(base_.empty());
    dir_ = base_ + "/dwnlds";
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void MakeFile(const std::string& name, off_t size, std::time_t mtime) {
    WriteFileBytes(Path(name), "");
    // truncate gives the size without writing data, so a file of 5000000000 bytes takes next to no
    // space where the file system keeps holes. The time is set last, since changing the size moves
    // it. A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(truncate(Path(name).c_str(), size), 0) << name;
    ASSERT_TRUE(SetMtime(Path(name), mtime));
  }

  // Reads dir_ at the time of the call, so a test can point dir_ elsewhere and list that.
  std::string List(int expected_status = 0) {
    std::string out;
    EXPECT_EQ(ListDirectory(dir_, out), expected_status);
    return out;
  }

  // The entry lines: everything after the header and the "." and ".." lines, up to
  // the summary.
  std::vector<std::string> Entries(const std::string& listing) {
    std::vector<std::string> lines = SplitCrLf(listing);
    // Four header lines, two dot lines and the summary make 7, the least a complete listing of a
    // directory other than the root can have. EXPECT does not stop the function, so the return
    // below keeps the iterators from crossing on a shorter one.
    EXPECT_GE(lines.size(), 7u);
    if (lines.size() < 7) return {};
    return std::vector<std::string>(lines.begin() + 6, lines.end() - 1);
  }

  ScratchDir scratch_{"doscmd-test"};
  std::string base_, dir_;
};

// Files of one modification time, listed in one time zone and then in another: each
// listing shows the times of its own zone, every line alike.
TEST_F(DirListingTest, EachListingShowsItsOwnTimeZone) {
  // Both files share one time, so the second line of a listing reuses the columns worked out for
  // the first. Were those kept from one listing to the next, the second listing would still show
  // 10:00a instead of 1:00p.
  MakeFile("A", 1, Utc(2026, 1, 2, 10, 0));
  MakeFile("B", 2, Utc(2026, 1, 2, 10, 0));
  std::vector<std::string> utc = Entries(List());
  setenv("TZ", "XYZ-3", 1);  // three hours east of UTC
  tzset();
  std::vector<std::string> east = Entries(List());
  setenv("TZ", "UTC", 1);
  tzset();
  ASSERT_EQ(utc.size(), 2u);
  ASSERT_EQ(east.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    // Offset 21 and length 18 cover the 10 date columns and the 8 time columns.
    EXPECT_EQ(utc[i].substr(21, 18), "   1-02-26  10:00a");
    EXPECT_EQ(east[i].substr(21, 18), "   1-02-26   1:00p");
  }
}

TEST_F(DirListingTest, ListsKnownFilesWithExactBytes) {
  MakeFile("README", 1024, Utc(1991, 2, 28, 8, 0));
  MakeFile("alpha.zip", 12345, Utc(1991, 3, 5, 10, 15));
  MakeFile("my-archive-2026.tar.gz", 523981, Utc(2026, 12, 21, 16, 2));
  MakeFile("midnight", 0, Utc(2009, 7, 4, 0, 5));
  MakeFile("noon", 7, Utc(2000, 1, 1, 12, 0));
  ASSERT_EQ(mkdir(Path("oldarea").c_str(), 0755), 0);
  ASSERT_TRUE(SetMtime(Path("oldarea"), Utc(2026, 12, 1, 21, 30)));
  // Creating an entry moves its directory's modification time, so dir_ and base_, whose times the
  // "." and ".." lines show, are set only after the last entry is made.
  ASSERT_TRUE(SetMtime(dir_, Utc(2026, 12, 20, 10, 0)));
  ASSERT_TRUE(SetMtime(base_, Utc(2025, 1, 2, 23, 59)));

  std::string listing = List();
  // Entries go by the bytes of their real names, not by what is shown: README (R is 0x52) comes
  // before alpha (a is 0x61), and ~6Y3ECOY stands where my-archive-2026.tar.gz belongs, between
  // midnight and noon.
  std::string expected_head =
      "\r\n"
      " Volume in drive C has no label\r\n"
      " Directory of " +
      dir_ +
      "\r\n"
      "\r\n"
      ".               <DIR>  12-20-26  10:00a\r\n"
      "..              <DIR>   1-02-25  11:59p\r\n"
      "README           1024   2-28-91   8:00a\r\n"
      "ALPHA    ZIP    12345   3-05-91  10:15a\r\n"
      "MIDNIGHT            0   7-04-09  12:05a\r\n"
      "~6Y3ECOY GZ    523981  12-21-26   4:02p  my-archive-2026.tar.gz\r\n"
      "NOON                7   1-01-00  12:00p\r\n"
      "OLDAREA         <DIR>  12-01-26   9:30p\r\n";
  ASSERT_EQ(listing.substr(0, expected_head.size()), expected_head);
  std::string summary = listing.substr(expected_head.size());
  // Five, although there are six entries: the directory oldarea is not counted. The free space
  // between the two fixed parts varies, so only its form is checked.
  const std::string start = "        5 File(s) ", end = " bytes free\r\n";
  ASSERT_GT(summary.size(), start.size() + end.size()) << summary;
  EXPECT_EQ(summary.substr(0, start.size()), start);
  EXPECT_EQ(summary.substr(summary.size() - end.size()), end);
  EXPECT_TRUE(RightAligned(
      summary.substr(start.size(), summary.size() - start.size() - end.size()), IsDigit))
      << summary;
}

TEST_F(DirListingTest, EmptyDirectoryHasDotEntriesAndZeroFiles) {
  std::vector<std::string> lines = SplitCrLf(List());
  // Four header lines, the two dot lines and the summary, with nothing between them.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4].substr(0, 21), ".               <DIR>");
  EXPECT_EQ(lines[5].substr(0, 21), "..              <DIR>");
  EXPECT_EQ(lines[6].substr(0, 18), "        0 File(s) ");
}

TEST_F(DirListingTest, RootHasNoDotEntries) {
  std::string out;
  ASSERT_EQ(ListDirectory("/", out), 0);
  std::vector<std::string> lines = SplitCrLf(out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], " Directory of /");
  EXPECT_NE(lines[4].substr(0, 1), ".");
}

TEST_F(DirListingTest, MissingDirectoryGivesHeaderAndFileNotFound) {
  MakeFile("plain", 3, 0);
  std::string out;
  // The path exists but is a regular file, which opening with O_DIRECTORY refuses, so it ends like
  // a missing one.
  EXPECT_EQ(ListDirectory(dir_ + "/plain", out), 1);
  EXPECT_NE(out.find("\r\n\r\nFile not found\r\n"), std::string::npos);
  dir_ = base_ + "/nowhere";
  EXPECT_EQ(List(1), "\r\n Volume in drive C has no label\r\n Directory of " + dir_ +
                         "\r\n\r\nFile not found\r\n");
}

TEST_F(DirListingTest, DosPathFindsTheDirectoryIgnoringCase) {
  MakeFile("alpha.zip", 5, Utc(1991, 3, 5, 10, 15));
  MakeFile("Long Name.txt", 5, Utc(1991, 3, 5, 10, 15));
  std::string dos = "C:" + dir_;
  for (char& c : dos) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  ASSERT_LE(dos.size(), 79u) << "a DOS name is cut at 79 characters";
  std::string from_dos, from_host;
  ASSERT_EQ(ListDirectory(dos, from_dos), 0);
  ASSERT_EQ(ListDirectory(dir_, from_host), 0);
  // Only the entry lines are compared, because the free space may change between the two calls.
  // The header is checked separately: it must show the host path in its real case, not the
  // capitals that were passed in.
  EXPECT_EQ(Entries(from_dos), Entries(from_host));
  EXPECT_EQ(SplitCrLf(from_dos)[2], " Directory of " + dir_);
}

TEST_F(DirListingTest, HiddenOddAndDanglingEntriesAreSkippedAndLinksFollowed) {
  MakeFile(".hidden", 1, 0);
  MakeFile("target", 4321, Utc(1999, 12, 31, 23, 59));
  ASSERT_EQ(mkdir(Path("subdir").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path(".git").c_str(), 0755), 0);
  ASSERT_EQ(symlink("target", Path("filelink").c_str()), 0);
  ASSERT_EQ(symlink("subdir", Path("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nothing-there", Path("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);

  std::vector<std::string> entries = Entries(List());
  // Of the eight things made, the two dot names, the dangling link and the fifo drop out. A link
  // is listed under its own name with the type, size and time of its target.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].substr(0, 21), "DIRLINK         <DIR>");
  EXPECT_EQ(entries[1], "FILELINK         4321  12-31-99  11:59p");
  EXPECT_EQ(entries[2].substr(0, 21), "SUBDIR          <DIR>");
  EXPECT_EQ(entries[3], "TARGET           4321  12-31-99  11:59p");
  // FILELINK and TARGET; a link to a file counts as a file, a link to a directory does not.
  EXPECT_EQ(SplitCrLf(List()).back().substr(0, 18), "        2 File(s) ");
}

struct HostileCase {
  const char* Label;
  std::string Name;
};

// DirListingTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class HostileNameTest : public DirListingTest,
                        public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileNameTest, MakesExactlyOneCleanLine) {
  const std::string& name = GetParam().Name;
  MakeFile(name, 1, Utc(1991, 3, 5, 10, 15));
  std::string listing = List();
  std::vector<std::string> lines = SplitCrLf(listing);
  // Four header lines, two dot lines, one entry and the summary. A line end let through from the
  // name would raise the count.
  ASSERT_EQ(lines.size(), 8u) << listing;
  EXPECT_EQ(listing.substr(listing.size() - 2), "\r\n");
  EXPECT_EQ(ForbiddenByte(listing), "");
  const std::string& line = lines[6];
  EXPECT_EQ(ColumnProblem(line), "") << line;
  EXPECT_EQ(line.find("<DIR>"), std::string::npos) << line;
  // The 27 columns of size, date and time must be untouched by whatever the name holds.
  EXPECT_EQ(line.substr(12, 27), "        1   3-05-91  10:15a");
  // The real name starts at offset 41, after 39 columns and two blanks. This needs every name in
  // the table to be shown under an alias; a plain 8.3 name would have a line of only 39
  // characters.
  EXPECT_EQ(line.substr(41), ShownName(name));
  EXPECT_EQ(lines[7].substr(0, 18), "        1 File(s) ");
}

// A Linux file name may hold any byte but NUL and a slash, up to 255 of them. In the InvalidUtf8
// row \xc3 lacks its second byte and \xe2\x82 is a three-byte sequence cut short. ForgedLine
// carries a whole entry line between line ends.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    testing::Values(
        HostileCase{"Cr", "a\rb"}, HostileCase{"Lf", "a\nb"},
        HostileCase{"CrLfOnly", "\r\n"}, HostileCase{"CtrlZ", "x\x1ay"},
        HostileCase{"ByteFF", "\xff"}, HostileCase{"Controls", "\x01\x02\x1b[2J\x1f"},
        HostileCase{"Del", "d\x7f"}, HostileCase{"InvalidUtf8", "bad\xc3(\xe2\x82"},
        HostileCase{"Utf8", "caf\xc3\xa9.t\xc3\xa9xt"},
        HostileCase{"Long255", std::string(255, 'n')},
        HostileCase{"Long255FF", std::string(255, '\xff')},
        HostileCase{"DirMark", "<DIR>"}, HostileCase{"DirMarkInside", "x <DIR> y.txt"},
        HostileCase{"ForgedLine", "\r\nFOO      TXT      1   1-01-91   1:00a\r\n"},
        HostileCase{"LeadingBlank", " lead"}, HostileCase{"Blanks", "a b c"},
        HostileCase{"TrailingDot", "name."}, HostileCase{"Tab", "tab\there"},
        HostileCase{"Backslash", "C:\\x"}, HostileCase{"Quotes", "\"q\"|*?:"}),
    test_rows::ByRowName());

TEST_F(DirListingTest, EveryLineKeepsItsColumnsAndNoForbiddenByte) {
  MakeFile("a\rb", 1, 0);
  MakeFile("\xff\xfe", 2, Utc(2038, 1, 19, 3, 14));
  MakeFile("README.TXT", 3, Utc(1980, 1, 1, 0, 0));
  MakeFile("readme.txt", 4, Utc(1980, 1, 1, 0, 0));
  MakeFile("huge", 5000000000LL, Utc(2024, 2, 29, 13, 7));
  MakeFile(std::string(200, 'x') + ".tar.gz", 6, 0);
  MakeFile("plain.txt", 999999999, 0);
  ASSERT_EQ(mkdir(Path("sub dir").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("SUB").c_str(), 0755), 0);

  std::string listing = List();
  EXPECT_EQ(ForbiddenByte(listing), "");
  std::vector<std::string> lines = SplitCrLf(listing);
  // Nine entries besides the four header lines, the two dot lines and the summary.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "");
  for (std::size_t i : {1, 2}) EXPECT_EQ(lines[i][0], ' ');
  EXPECT_EQ(lines[3], "");
  std::set<std::string> keys;
  for (std::size_t i = 4; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(ColumnProblem(lines[i]), "") << lines[i];
    if (i >= 6) {
      // Columns 1-12 must tell all the entries apart, even README.TXT and readme.txt, which fold
      // to the same 8.3 name. The dot lines before index 6 are left out.
      EXPECT_TRUE(keys.insert(lines[i].substr(0, 12)).second) << lines[i];
      EXPECT_NE(lines[i][0], '.') << lines[i];
    }
  }
  EXPECT_EQ(lines.back()[0], ' ');
  EXPECT_EQ(lines.back().substr(0, 18), "        7 File(s) ");
}

// Of two names folding to one 8.3 name, the one that was there first keeps its line, so
// that an upload beside it neither changes it nor hides behind it.
TEST_F(DirListingTest, OfFoldingNamesTheOlderKeepsItsLine) {
  for (bool upper_first : {true, false}) {
    std::string older = upper_first ? "README.TXT" : "readme.txt";
    std::string newer = upper_first ? "readme.txt" : "README.TXT";
    MakeFile(older, 3, 0);
    std::vector<std::string> alone = Entries(List());
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].substr(0, 12), "README   TXT");
    WriteNewerFile(Path(newer), "four", Path(older));
    // Equal modification times show that they do not decide which name is older: that goes by
    // birth time, or change time where no birth time is kept. Setting the time here can only move
    // the newer file's change time further on.
    ASSERT_TRUE(SetMtime(Path(newer), 0));
    std::vector<std::string> both = Entries(List());
    ASSERT_EQ(both.size(), 2u);
    // Capitals sort before small letters, so README.TXT is in row 0 and readme.txt in row 1,
    // whichever was made first.
    std::size_t new_row = upper_first ? 1 : 0;
    EXPECT_EQ(both[1 - new_row], alone[0]);
    EXPECT_EQ(both[new_row].substr(0, 12),
              EntryLine(AliasOf(newer, 0), false, 4, 0, newer).substr(0, 12));
    EXPECT_EQ(both[new_row].substr(39), "  " + newer);
    // The second round needs an empty directory, as its older file must be listed alone first.
    ASSERT_EQ(unlink(Path(older).c_str()), 0);
    ASSERT_EQ(unlink(Path(newer).c_str()), 0);
  }
}

// The announcer keys files by columns 1-12: a file whose line changes when others arrive
// is announced again as new.
TEST_F(DirListingTest, LinesStayTheSameAfterOtherFilesAreAdded) {
  // photo-394189.jpeg and photo-265723.jpeg have equal aliases, ~6y3ecoy.gz is a valid
  // 8.3 name equal to my-archive-2026.tar.gz's alias: each time the older, here the one
  // later in byte order, keeps the name.
  std::vector<std::string> names = {
      "~6y3ecoy.gz",  "Long File Name.jpeg",     "PLAIN.TXT",        "x\ry",
      "photo-1.jpeg", "quarterly-report-54.pdf", "photo-394189.jpeg"};
  for (const std::string& n : names) MakeFile(n, 10, Utc(2020, 5, 6, 7, 8));
  std::vector<std::string> before = Entries(List());
  ASSERT_EQ(before.size(), names.size());
  std::vector<std::string> added = {"quarterly-report-599.pdf", "photo-265723.jpeg",
                                    "my-archive-2026.tar.gz"};
  // The numbers keep clear of names already in use, as the final count needs each name once:
  // photos start at 2 because photo-1.jpeg exists, and reports at 1000, past 54 and 599.
  for (int i = 0; i < 3000; ++i) {
    added.push_back("quarterly-report-" + std::to_string(i + 1000) + ".pdf");
    if (i < 200) {
      added.push_back("photo-" + std::to_string(i + 2) + ".jpeg");
      added.push_back("another long name " + std::to_string(i));
    }
  }
  // Age decides who keeps a contested name, and files made in quick succession can carry the same
  // time stamp. The first added file is therefore set apart from the last of the original ones
  // before the rest follow.
  WriteNewerFile(Path(added[0]), "", Path(names.back()));
  for (const std::string& n : added) MakeFile(n, 1, 0);
  std::vector<std::string> after = Entries(List());
  ASSERT_EQ(after.size(), names.size() + added.size());
  // The complete old line must turn up, but at any position, since the added names sort in
  // between.
  for (const std::string& line : before) {
    EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
  }
  std::set<std::string> keys;
  for (const std::string& line : after) {
    EXPECT_TRUE(keys.insert(line.substr(0, 12)).second) << line;
  }
}

TEST_F(DirListingTest, SizesPastNineDigitsStayInNineColumnsAndChange) {
  // One more than the largest size written in decimal, so both sizes take the # form, where a
  // single byte of growth must still show.
  MakeFile("big", 1000000000LL, 0);
  std::string first = Entries(List())[0].substr(12, 9);
  ASSERT_EQ(truncate(Path("big").c_str(), 1000000001LL), 0);
  ASSERT_TRUE(SetMtime(Path("big"), 0));
  std::string second = Entries(List())[0].substr(12, 9);
  EXPECT_EQ(first[0], '#');
  EXPECT_EQ(second[0], '#');
  EXPECT_NE(first, second);
}

struct SizeCase {
  long long Size;
  std::string Field;
};

class SizeFieldTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeFieldTest, WritesNineColumns) {
  EXPECT_EQ(SizeField(GetParam().Size), GetParam().Field);
}

// 1000000000 in base 62 has the digits 0 0 1 5 41 55 42 16; with 10-35 as A-Z and 36-61 as a-z
// that reads 0015ftgG. 218340105584895 is 62^8 - 1, the last size before the eight digits start
// over.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeFieldTest,
                         testing::Values(SizeCase{0, "        0"},
                                         SizeCase{12345, "    12345"},
                                         SizeCase{999999999, "999999999"},
                                         SizeCase{1000000000, "#0015ftgG"},
                                         SizeCase{1000000001, "#0015ftgH"},
                                         SizeCase{5000000000LL, "#005SNUPI"},
                                         SizeCase{218340105584895LL, "#zzzzzzzz"}));

TEST(SizeFieldTest, DistinctForDistinctLargeSizes) {
  std::set<std::string> seen;
  std::vector<long long> sizes;
  // These 2000 sizes straddle the change of form: 1000 in decimal up to 999999999, then 1000 in
  // base 62. The second loop stops below 62^8, from where on fields would repeat.
  for (long long s = 999999000; s < 1000001000; ++s) sizes.push_back(s);
  for (long long p = 2000000000; p < 200000000000000LL; p = p * 3 + 7) sizes.push_back(p);
  for (long long s : sizes) {
    std::string field = SizeField(s);
    EXPECT_EQ(field.size(), 9u) << s;
    EXPECT_TRUE(seen.insert(field).second) << s;
  }
}

struct TimeCase {
  std::time_t Time;
  std::string Field;
};

class DateTimeFieldTest : public testing::TestWithParam<TimeCase> {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_P(DateTimeFieldTest, WritesDateAndTimeInTheirColumns) {
  EXPECT_EQ(DateTimeField(GetParam().Time), GetParam().Field);
}

// The rows cover both sides of the 12-hour clock (hour 0 is 12a, hour 12 is 12p), a time before
// 1970, which is a negative count of seconds, and a year past 2099, where 2105 is shown as 05.
INSTANTIATE_TEST_SUITE_P(
    Times, DateTimeFieldTest,
    testing::Values(TimeCase{Utc(1991, 3, 5, 10, 15), "   3-05-91  10:15a"},
                    TimeCase{Utc(2026, 12, 20, 10, 0), "  12-20-26  10:00a"},
                    TimeCase{Utc(2026, 12, 1, 21, 30), "  12-01-26   9:30p"},
                    TimeCase{Utc(2000, 1, 1, 0, 0), "   1-01-00  12:00a"},
                    TimeCase{Utc(2000, 1, 1, 12, 59), "   1-01-00  12:59p"},
                    TimeCase{Utc(1999, 12, 31, 23, 59), "  12-31-99  11:59p"},
                    TimeCase{Utc(1969, 12, 31, 23, 59), "  12-31-69  11:59p"},
                    TimeCase{Utc(2105, 6, 7, 1, 2), "   6-07-05   1:02a"}));

// As a TEST_F this takes only the UTC setup from the fixture; there is no table row behind it, so
// GetParam must not be called.
TEST_F(DateTimeFieldTest, UnrepresentableTimeKeepsTheColumns) {
  // With a 64-bit time_t the year does not fit the int in tm, so localtime_r gives null and all
  // the numbers stay 0. Hour 0 is below 12, hence the a.
  EXPECT_EQ(DateTimeField(std::numeric_limits<std::time_t>::max()), "   0-00-00   0:00a");
}

}  // namespace

namespace {

// The listing without the free-space figure, which other writers on the disk change.
std::string WithoutFreeSpace(const std::string& listing) {
  // The last match is the summary's own, even if a file name contains the same text. The cut falls
  // after the file count, so the count is still compared.
  return listing.substr(0, listing.rfind(" File(s) "));
}

struct WrittenCase {
  const char* Name;
  int Files;
};

using test_rows::PrintTo;

class WrittenListingTest : public DirListingTest,
                           public testing::WithParamInterface<WrittenCase> {};

// The listing written as it is made, in chunks, is the listing made whole: with long
// names, names that fold to one 8.3 name, and more than one chunk.
TEST_P(WrittenListingTest, IsTheListingMadeWhole) {
  for (int i = 0; i < GetParam().Files; ++i) {
    std::string name = i % 7 == 3 ? "upload number " + std::to_string(i) + ".tar.gz"
                                  : "F" + std::to_string(i) + ".ZIP";
    MakeFile(name, i * 977, Utc(1991, 3, 5, i % 24, i % 60));
  }
  // Left out for the empty case, which would otherwise have entries.
  if (GetParam().Files > 0) {
    MakeFile("readme.txt", 1, Utc(1991, 3, 5, 10, 15));
    MakeFile("README.TXT", 2, Utc(1991, 3, 5, 10, 15));
  }
  // The output lies beside dir_, not in it, so it is no entry of its own listing. Creating it
  // moves the time of base_, which the ".." line shows, so it must exist before the first of the
  // two listings is made.
  std::string out_path = base_ + "/listing.out";
  int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteDirectoryListing(dir_, fd), 0);
  close(fd);
  std::string written = ReadFileBytes(out_path);
  std::string whole = List();
  EXPECT_EQ(WithoutFreeSpace(written), WithoutFreeSpace(whole));
  // The comparison above drops the end of the summary, so this confirms that the last chunk was
  // written out in full.
  EXPECT_EQ(written.substr(written.size() - 12), "bytes free\r\n");
}

// An entry takes at least 41 bytes, 39 columns and CR LF, so 4000 files make over 164000 bytes,
// more than two chunks of 65536. The two smaller cases are written only at the end.
INSTANTIATE_TEST_SUITE_P(Sizes, WrittenListingTest,
                         testing::Values(WrittenCase{"Empty", 0}, WrittenCase{"Few", 5},
                                         WrittenCase{"SeveralChunks", 4000}));

TEST_F(DirListingTest, WrittenListingOfAMissingDirectoryIsFileNotFound) {
  std::string out_path = base_ + "/listing.out";
  int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // The header and the message must still reach the descriptor, although the status is 1.
  EXPECT_EQ(WriteDirectoryListing(base_ + "/nowhere", fd), 1);
  close(fd);
  EXPECT_EQ(ReadFileBytes(out_path),
            "\r\n Volume in drive C has no label\r\n Directory of " + base_ +
                "/nowhere\r\n\r\nFile not found\r\n");
}

TEST_F(DirListingTest, AFullDiskEndsTheWrittenListing) {
  MakeFile("ALPHA.ZIP", 5, Utc(1991, 3, 5, 10, 15));
  // /dev/full fails every write with ENOSPC. Reading the directory succeeds and the short listing
  // is first written at its end, so that one failure has to replace the status 0 by -1.
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteDirectoryListing(dir_, fd), -1);
  close(fd);
}

}  // namespace

}  // namespace doscmd
