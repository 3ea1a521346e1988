#include "dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_dir.h"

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
  std::string dir = NewTestDir();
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
  std::string dir = NewTestDir();
  WriteFileBytes(dir + "/highnum.txt", "1");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string resolved = ResolvePath("HIGHNUM.TXT");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(resolved, "highnum.txt");
}

}  // namespace
