#include "dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "term_harness.h"
#include "test_rows.h"

namespace common {

namespace {

struct PathCase {
  const char* Dos;
  const char* Host;
};

class ResolvePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ResolvePathTest, NamesWithoutMatchesStayAsGiven) {
  EXPECT_EQ(ResolvePath(GetParam().Dos), GetParam().Host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePathTest,
    testing::Values(PathCase{"C:\\NO-SUCH-RELAY\\DWNLDS", "/NO-SUCH-RELAY/DWNLDS"},
                    PathCase{"c:\\no-such\\x.dat", "/no-such/x.dat"},
                    PathCase{"Z:NO-SUCH", "/NO-SUCH"},
                    PathCase{"\\NO-SUCH\\A", "/NO-SUCH/A"},
                    PathCase{"NO-SUCH-FILE.TXT", "NO-SUCH-FILE.TXT"},
                    PathCase{"/no-such//double\\\\x", "/no-such/double/x"},
                    PathCase{"C:\\", "/"}, PathCase{"", ""}));

TEST(ResolvePath, CutsTo79Characters) {
  std::string name = "/NO-SUCH/" + std::string(100, 'A');
  EXPECT_EQ(ResolvePath(name), name.substr(0, 79));
}

TEST(ResolvePath, MatchesComponentsIgnoringCase) {
  ScratchDir scratch("common-test");
  const std::string& dir = scratch.Root;
  mkdir((dir + "/Relay").c_str(), 0777);
  mkdir((dir + "/Relay/dwnlds").c_str(), 0777);
  WriteFileBytes(dir + "/Relay/dwnlds/Proclam.Dat", "x");
  EXPECT_EQ(ResolvePath(dir + "\\RELAY\\DWNLDS\\PROCLAM.DAT"),
            dir + "/Relay/dwnlds/Proclam.Dat");
  // A file that does not exist yet keeps the name as given, in the matched directory.
  EXPECT_EQ(ResolvePath(dir + "\\RELAY\\DWNLDS\\NEW.TXT"), dir + "/Relay/dwnlds/NEW.TXT");
  // An exact match wins over a case-insensitive one.
  WriteFileBytes(dir + "/Relay/dwnlds/PROCLAM.DAT", "y");
  EXPECT_EQ(ResolvePath(dir + "/Relay/dwnlds/PROCLAM.DAT"),
            dir + "/Relay/dwnlds/PROCLAM.DAT");
}

TEST(ResolvePath, RelativeNamesMatchInTheCurrentDirectory) {
  ScratchDir scratch("common-test");
  const std::string& dir = scratch.Root;
  WriteFileBytes(dir + "/highnum.txt", "1");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string resolved = ResolvePath("HIGHNUM.TXT");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(resolved, "highnum.txt");
}

// A component typed or configured in code page 437 among host names in UTF-8.
struct Cp437Case {
  const char* Label;
  std::vector<std::string> Host;  // the directory's entries
  std::string Dos;                // the component, code page 437
  std::string Found;              // the host name it resolves to
};

using test_rows::PrintTo;

class Cp437ComponentTest : public testing::TestWithParam<Cp437Case> {};

TEST_P(Cp437ComponentTest, MatchesTheHostNameShowingTheSameText) {
  const Cp437Case& c = GetParam();
  ScratchDir scratch("common-test");
  const std::string& dir = scratch.Root;
  for (const std::string& name : c.Host) WriteFileBytes(dir + "/" + name, "x");
  EXPECT_EQ(ResolvePath(dir + "\\" + c.Dos), dir + "/" + c.Found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp437ComponentTest,
    testing::Values(
        // \x81 is ü and \x9A Ü in code page 437; the host spells them in UTF-8.
        Cp437Case{"ExactSpelling",
                  {"übersicht"},
                  "\x81"
                  "bersicht",
                  "übersicht"},
        Cp437Case{"CapitalsFindSmallLetters",
                  {"übersicht"},
                  "\x9A"
                  "BERSICHT",
                  "übersicht"},
        Cp437Case{"SmallLettersFindCapitals",
                  {"ÜBERSICHT"},
                  "\x81"
                  "bersicht",
                  "ÜBERSICHT"},
        Cp437Case{"AccentedCapital", {"café.txt"}, "CAF\x90.TXT", "café.txt"},
        // Of two names showing alike, the first in byte order: Ü (C3 9C) before ü.
        Cp437Case{"FirstInByteOrder",
                  {"übersicht", "Übersicht"},
                  "\x9A"
                  "BERSICHT",
                  "Übersicht"},
        // A host name holding the code page's own bytes matches as bytes, first.
        Cp437Case{"BytesBeforeSpelling",
                  {"übersicht",
                   "\x81"
                   "bersicht"},
                  "\x81"
                  "BERSICHT",
                  "\x81"
                  "bersicht"},
        // No match: a letter the code page lacks (ǖ), a name that is not UTF-8 (Latin-1
        // ü), another letter (ä is no ö).
        Cp437Case{"LetterTheCodePageLacks",
                  {"ǖbersicht"},
                  "\x9A"
                  "BERSICHT",
                  "\x9A"
                  "BERSICHT"},
        Cp437Case{"HostNameNotUtf8",
                  {"\xFC"
                   "bersicht"},
                  "\x9A"
                  "BERSICHT",
                  "\x9A"
                  "BERSICHT"},
        Cp437Case{"OtherLetter", {"öl"}, "\x84L", "\x84L"}),
    test_rows::ByRowName());

TEST(ResolvePath, Cp437DirectoriesOnTheWay) {
  ScratchDir scratch("common-test");
  const std::string& dir = scratch.Root;
  mkdir((dir + "/dateien").c_str(), 0777);
  mkdir((dir + "/dateien/übersicht").c_str(), 0777);
  WriteFileBytes(dir + "/dateien/übersicht/Liste.txt", "x");
  EXPECT_EQ(ResolvePath(dir + "\\DATEIEN\\\x9A"
                              "BERSICHT\\LISTE.TXT"),
            dir + "/dateien/übersicht/Liste.txt");
  // A file not there yet is created in the matched directory, its name as given.
  EXPECT_EQ(ResolvePath(dir + "\\DATEIEN\\\x9A"
                              "BERSICHT\\NEU.TXT"),
            dir + "/dateien/übersicht/NEU.TXT");
}

}  // namespace

}  // namespace common
