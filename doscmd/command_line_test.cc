/*
 * Table-driven checks of how a command tail is taken apart. Each table lists inputs with their
 * expected results, and one test body per table runs once for each row. The first three tables
 * exercise ParseCommandLine, SplitWords and IsDirCommand separately; the last chains
 * ParseCommandLine into IsDirCommand, because both drop blanks and only the pair shows which ones
 * survive in a path. Nothing is shared between rows, so their order is free.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace doscmd {

namespace {

// Rows fill these fields by position, so a field added or moved here shifts the meaning of every
// row below.
struct ParseCase {
  std::string Tail;
  bool HasSwitch;
  std::string Command;
  bool Redirected;
  bool Append;
  std::string Target;
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, SplitsSwitchCommandAndRedirection) {
  const ParseCase& c = GetParam();
  CommandLine line = ParseCommandLine(c.Tail);
  EXPECT_EQ(line.HasSwitch, c.HasSwitch);
  EXPECT_EQ(line.Command, c.Command);
  EXPECT_EQ(line.Redirected, c.Redirected);
  EXPECT_EQ(line.Append, c.Append);
  EXPECT_EQ(line.Target, c.Target);
}

// Blanks around the '>' are the delicate part. In "/C DIR x  >   OUT  " the target is trimmed on
// both sides to "OUT", while the command loses only the blank next to the '>' and stays "DIR x "
// with one. A tail without /C is returned before any '>' is looked for, so "DIR x > OUT" expects
// every field at its default.
INSTANTIATE_TEST_SUITE_P(
    Tails, ParseCommandLineTest,
    testing::Values(ParseCase{"/C DIR C:\\RELAY\\DWNLDS > PROCLAM.DIR", true,
                              "DIR C:\\RELAY\\DWNLDS", true, false, "PROCLAM.DIR"},
                    ParseCase{"/c dir x>OUT", true, "dir x", true, false, "OUT"},
                    ParseCase{"/C DIR x >OUT", true, "DIR x", true, false, "OUT"},
                    ParseCase{"/C DIR x> OUT", true, "DIR x", true, false, "OUT"},
                    ParseCase{"/C DIR x  >   OUT  ", true, "DIR x ", true, false, "OUT"},
                    ParseCase{"/C DIR x >> LOG", true, "DIR x", true, true, "LOG"},
                    ParseCase{"/C DIR /srv/my files > my out", true, "DIR /srv/my files",
                              true, false, "my out"},
                    // Only the last '>' redirects: a configured path may hold one.
                    ParseCase{"/C DIR /srv/a>b > PROCLAM.DIR", true, "DIR /srv/a>b", true,
                              false, "PROCLAM.DIR"},
                    ParseCase{"/C C:\\RELAY\\UTIHIGH C:\\MESS\\MESSAGES.DEF HIGHNUM.TXT",
                              true,
                              "C:\\RELAY\\UTIHIGH C:\\MESS\\MESSAGES.DEF HIGHNUM.TXT",
                              false, false, ""},
                    ParseCase{"/C RESET", true, "RESET", false, false, ""},
                    ParseCase{"  /C   RESET  ", true, "RESET  ", false, false, ""},
                    ParseCase{"/CRESET", true, "RESET", false, false, ""},
                    ParseCase{"/C", true, "", false, false, ""},
                    ParseCase{"/C > OUT", true, "", true, false, "OUT"},
                    ParseCase{"/C DIR >", true, "DIR", true, false, ""},
                    ParseCase{"DIR x > OUT", false, "", false, false, ""},
                    ParseCase{"/K DIR", false, "", false, false, ""},
                    ParseCase{"", false, "", false, false, ""}));

struct WordsCase {
  std::string Text;
  std::vector<std::string> Words;
};

class SplitWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(SplitWordsTest, BlanksSeparateAndNothingElseDoes) {
  EXPECT_EQ(SplitWords(GetParam().Text), GetParam().Words);
}

// Only the space character separates: quotes, ';', '|' and the tab stay inside their words. For "
// " the scan skips to the end and finds an empty stretch there, which must not become a word.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitWordsTest,
    testing::Values(WordsCase{"", {}}, WordsCase{"   ", {}},
                    WordsCase{"/bin/echo a;touch b", {"/bin/echo", "a;touch", "b"}},
                    WordsCase{"  a   b  ", {"a", "b"}},
                    WordsCase{"p 'x y' \"z\" $(q) `r` a|b&c",
                              {"p", "'x", "y'", "\"z\"", "$(q)", "`r`", "a|b&c"}},
                    WordsCase{"a\tb", {"a\tb"}}));

struct DirCase {
  std::string Command;
  bool IsDir;
  std::string Path;
};

class IsDirCommandTest : public testing::TestWithParam<DirCase> {};

TEST_P(IsDirCommandTest, RecognisesDirAndTakesTheRestAsPath) {
  // Preset to a value no row expects, so a bare DIR passes only if the call really empties path.
  std::string path = "unchanged";
  EXPECT_EQ(IsDirCommand(GetParam().Command, path), GetParam().IsDir);
  // Rows that are not DIR commands leave Path empty as a filler; it is not compared.
  if (GetParam().IsDir) {
    EXPECT_EQ(path, GetParam().Path);
  }
}

// "DI" is shorter than the three characters compared, and "DIRX" fails on its fourth, which must
// be a blank. "DiR   " has three blanks after the word; one separates, so two remain as the path.
INSTANTIATE_TEST_SUITE_P(
    Commands, IsDirCommandTest,
    testing::Values(DirCase{"DIR", true, ""}, DirCase{"dir", true, ""},
                    DirCase{"DiR ", true, ""}, DirCase{"DiR   ", true, "  "},
                    DirCase{"  DIR x", true, "x"},
                    DirCase{"DIR C:\\RELAY\\DWNLDS", true, "C:\\RELAY\\DWNLDS"},
                    DirCase{"DIR  /srv/with  two blanks ", true,
                            " /srv/with  two blanks "},
                    DirCase{"DIRX", false, ""}, DirCase{"DI", false, ""},
                    DirCase{"/bin/dir", false, ""}, DirCase{"XDIR a", false, ""}));

struct DirPathCase {
  std::string Tail;
  std::string Path;
};

class DirPathTest : public testing::TestWithParam<DirPathCase> {};

// The announcer's tail is "/C DIR " + FilerPath + " > PROCLAM.DIR", and a FilerPath may
// begin or end with a blank that is part of the directory's name.
TEST_P(DirPathTest, PathIsExactlyTheTextBetweenTheTwoSettingOffBlanks) {
  CommandLine line = ParseCommandLine(GetParam().Tail);
  std::string path = "unchanged";
  // Stops the row here on failure, since path would still hold its preset and the comparison below
  // would say nothing.
  ASSERT_TRUE(IsDirCommand(line.Command, path)) << GetParam().Tail;
  EXPECT_EQ(path, GetParam().Path) << GetParam().Tail;
}

// One blank goes on each side: "/C DIR   > OUT" becomes the command "DIR  " once the blank before
// '>' is dropped, and the separator after DIR takes another, leaving " ". Without a redirection no
// trailing blank is dropped, so "/C DIR w " yields "w ".
INSTANTIATE_TEST_SUITE_P(
    Tails, DirPathTest,
    testing::Values(
        DirPathCase{"/C DIR /x/y > OUT", "/x/y"}, DirPathCase{"/C DIR /x/y>OUT", "/x/y"},
        DirPathCase{"/C DIR /x/y >OUT", "/x/y"}, DirPathCase{"/C DIR /x/y> OUT", "/x/y"},
        DirPathCase{"/C DIR w  > OUT", "w "}, DirPathCase{"/C DIR w   > OUT", "w  "},
        DirPathCase{"/C DIR  w > OUT", " w"}, DirPathCase{"/C DIR w  >> LOG", "w "},
        DirPathCase{"/C DIR w >> LOG", "w"}, DirPathCase{"/C DIR w ", "w "},
        DirPathCase{"/C DIR", ""}, DirPathCase{"/C DIR ", ""},
        DirPathCase{"/C DIR > OUT", ""}, DirPathCase{"/C DIR>OUT", ""},
        DirPathCase{"/C DIR  > OUT", ""}, DirPathCase{"/C DIR   > OUT", " "},
        DirPathCase{"/C   dir x > OUT", "x"},
        DirPathCase{"/C DIR /srv/my files  > my out", "/srv/my files "},
        DirPathCase{"/C DIR /srv/a>b  > PROCLAM.DIR", "/srv/a>b "},
        DirPathCase{"/C DIR C:\\RELAY\\DWNLDS\\ > PROCLAM.DIR", "C:\\RELAY\\DWNLDS\\"},
        DirPathCase{"/C DIR " + std::string("/srv/bbs/dwnlds ") + " > PROCLAM.DIR",
                    "/srv/bbs/dwnlds "}));

}  // namespace

}  // namespace doscmd
