// Hostile input to the setup utility, end to end in an 80x25 terminal: typed answers
// with control keys, escape sequences, invalid UTF-8 and characters code page 437 lacks;
// and conference mail lists with binary bytes, escape sequences, very long lines,
// LF-only line ends and shell syntax in the names. Nothing a list or an answer holds
// reaches a shell or the terminal as a control sequence.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cp437.h"
#include "hostile_test_util.h"
#include "term_harness.h"
#include "test_rows.h"
#include "trelinit_runs.h"

using namespace common;

namespace {

// Typed answers: what the answer row shows after "-> ", and what the name file stores
// (upper-cased, code page 437).
struct AnswerCase {
  const char* Label;
  bool PathQuestion;  // typed at the path question, else at the full-name question
  std::string Typed;
  std::string Shown;         // UTF-8, as the terminal shows it
  std::string Stored;        // the name file's line
  std::string ListDir = "";  // a subdirectory that gets a copy of CONFMAIL.DEF
};

using test_rows::PrintTo;

class HostileAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(HostileAnswers, OnlyCodePage437CharactersGoIn) {
  const AnswerCase& c = GetParam();
  ScratchDir scratch("answers");
  std::string dir = WriteSetupDir(scratch.Root);
  if (!c.ListDir.empty()) {
    std::filesystem::create_directories(dir + "/" + c.ListDir);
    std::filesystem::copy_file(dir + "/CONFMAIL.DEF",
                               dir + "/" + c.ListDir + "/CONFMAIL.DEF");
  }
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);
  int row = 13;
  if (!c.PathQuestion) {
    Answer(session, "CONFMAIL.DEF");
    row = 11;
    ASSERT_TRUE(WaitForRow(session, row, "->"));
  }
  SendKeys(session, c.Typed);
  ASSERT_TRUE(WaitForRow(session, row, "-> " + c.Shown)) << ScreenText(session);
  SendKeys(session, kEnter);
  if (c.PathQuestion) {
    AnswerNames(session, "", "r");
    EXPECT_EQ(WaitForExit(session), 0);
    EXPECT_EQ(NameFileBytes(dir), CompleteNameFile(c.Stored, "", "R"));
  } else {
    ASSERT_TRUE(WaitForRow(session, 10, "->"));
    Answer(session, "r");
    EXPECT_EQ(WaitForExit(session), 0);
    EXPECT_EQ(NameFileBytes(dir), CompleteNameFile("CONFMAIL.DEF", c.Stored, "R"));
  }
  EndSession(session);
}

// Control keys without an editing role: Ctrl-@ (a two-code key), Ctrl-A and Ctrl-B,
// Ctrl-D to Ctrl-G, Tab, Ctrl-K to Ctrl-Z but Ctrl-M, Ctrl-\ to Ctrl-_.
const std::string kControls = [] {
  std::string keys(1, '\0');
  for (int c = 1; c < 32; ++c)
    if (c != 3 && c != 8 && c != 10 && c != 13 && c != 27) keys.push_back(char(c));
  return keys;
}();

INSTANTIATE_TEST_SUITE_P(
    Keys, HostileAnswers,
    testing::Values(
        AnswerCase{"ControlKeys", false, "Ab" + kControls + "c", "Abc", "ABC"},
        AnswerCase{"ControlKeysInThePath", true, "CONF\x01MAIL\x1A.DEF" + kControls,
                   "CONFMAIL.DEF", "CONFMAIL.DEF"},
        // The code page's symbols for 3, 13, 8 and 27 are no Ctrl-C, Enter, Backspace
        // or Esc, and they are no characters of a line either.
        AnswerCase{"SymbolsOfControlCodes", false, "AB\u2665\u266A\u25D8\u2190\u263AC",
                   "ABC", "ABC"},
        AnswerCase{"OutsideCodePage437", false, "x\u20AC\U0001F600\u0301y\u4E2D\u0416z",
                   "xyz", "XYZ"},
        AnswerCase{"InvalidUtf8", false,
                   "A\xFF\xFE"
                   "B\xC3(C\xE2\x82"
                   "D\xED\xA0\x80"
                   "E",
                   "AB(CDE", "AB(CDE"},
        AnswerCase{"EscapeSequences", false,
                   "A\x1B[200~"
                   "B\x1B[201~"
                   "C\x1BOP\x1B[1;5C\x1B[99;9u\x1B[[A"
                   "D",
                   "ABCD", "ABCD"},
        AnswerCase{"LettersOfCodePage437", false,
                   "\u00C4\u00D6\u00DC\u00DF\u00F1\u00BD\u00A3\u2550", "ÄÖÜßñ½£═",
                   "\x8E\x99\x9A\xE1\xA4\xAB\x9C\xCD"},
        // A path with blanks and shell syntax names the list like any other: tested as
        // typed, opened upper-cased (names ignore case), stored upper-cased.
        AnswerCase{"ShellSyntaxInAnExistingPath", true, "a b;c|d&e$(f)`g`>h/confmail.def",
                   "a b;c|d&e$(f)`g`>h/confmail.def", "A B;C|D&E$(F)`G`>H/CONFMAIL.DEF",
                   "a b;c|d&e$(f)`g`>h"}),
    test_rows::ByRowName());

// True when no file under dir has a name that begins with INJ.
bool NothingInjected(const std::string& dir) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.path().filename().string().substr(0, 3) == "INJ") return false;
  return true;
}

// The path is only tested for existence: its shell syntax runs nothing, and the run takes
// the not-found end.
TEST(HostileAnswersPath, ShellSyntaxInThePathRunsNothing) {
  ScratchDir scratch("shell-path");
  std::string dir = WriteSetupDir(scratch.Root);
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);
  std::string typed = "C;touch INJ1|x&$(touch INJ2)`id`>INJ4";
  Answer(session, typed);
  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_EQ(Row(session, 5), typed + " was not Found.  Please create and run");
  EXPECT_EQ(Row(session, 6), "TRELINIT.EXE again.");
  EXPECT_EQ(NameFileBytes(dir), "");
  EXPECT_TRUE(NothingInjected(dir));
  EndSession(session);
}

// Hostile conference mail lists: the rows a failing check shows (row 5 on), or the next
// screen when the list passes, and the name file it leaves.
struct ListCase {
  const char* Label;
  std::string List;
  std::vector<std::string> Files;  // made beside CONFMAIL.DEF, USERS and MSGS
  std::vector<std::string> Rows;   // from row 5 on, UTF-8 as the terminal shows them
  bool Passes;
};

const std::string kCorrect = "Correct problem and run TRELINIT again.";

// A name from the list as the terminal shows it.
std::string Shown(std::string_view cp437) { return Cp437ToUtf8(cp437); }

class HostileLists : public testing::TestWithParam<ListCase> {};

TEST_P(HostileLists, CheckedAsTheLinesStand) {
  const ListCase& c = GetParam();
  ScratchDir scratch("lists");
  std::string dir = WriteSetupDir(scratch.Root);
  WriteFileBytes(dir + "/CONFMAIL.DEF", c.List);
  for (const std::string& file : c.Files) WriteFileBytes(dir + "/" + file, "");
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);
  Answer(session, "CONFMAIL.DEF");
  if (c.Passes) {
    ASSERT_TRUE(WaitForRow(session, 5, kFullNameRows[0])) << ScreenText(session);
    AnswerNames(session, "", "");
    EXPECT_EQ(WaitForExit(session), 0);
    EXPECT_EQ(NameFileBytes(dir), CompleteNameFile("CONFMAIL.DEF", "", ""));
  } else {
    EXPECT_EQ(WaitForExit(session), 0);
    ExpectRows(session, 5, c.Rows);
    EXPECT_EQ(NameFileBytes(dir), "CONFMAIL.DEF\r\n");
  }
  EXPECT_TRUE(NothingInjected(dir));
  EndSession(session);
}

const std::string kLongName = std::string(74, 'm');  // "USERS," and 74: 80 characters

INSTANTIATE_TEST_SUITE_P(
    Lists, HostileLists,
    testing::Values(
        // A lone LF is an ordinary character, so the list is one line; the console
        // takes the LF in the reported name as a line feed.
        ListCase{"LfOnlyLineEnds",
                 "USERS,MSGS\nUSERS,MSGS\n",
                 {},
                 {"MSGS", "    USERS,MSGS",
                  "              "
                  " NOT Found in Line 1",
                  kCorrect},
                 false},
        // Escape sequences are shown as the code page's symbols, never obeyed.
        ListCase{
            "EscapeSequencesShown",
            "\x1B[2J\x1B[31mX\x1B]0;T\x07,MSGS\r\n",
            {},
            {Shown("\x1B[2J\x1B[31mX\x1B]0;T\x07") + " NOT Found in Line 1", kCorrect},
            false},
        ListCase{"BinaryBytesNamesExist",
                 "US\x01\xFF\xFE"
                 "ERS,MS\x7FGS\x1B\r\n",
                 {"US\x01\xFF\xFE"
                  "ERS",
                  "MS\x7FGS\x1B"},
                 {},
                 true},
        ListCase{"BinaryBytesNotFound",
                 "USERS,MS\x02\xFFGS\r\n",
                 {},
                 {Shown("MS\x02\xFFGS") + " NOT Found in Line 1", kCorrect},
                 false},
        // A long line is cut to 80 characters and its rest skipped, also across the
        // reader's buffer; the next line is line 2.
        ListCase{"VeryLongLineThenABadOne",
                 "USERS," + kLongName + std::string(70000, 'x') + "\r\nUSERS,NOMSGS\r\n",
                 {kLongName},
                 {"NOMSGS NOT Found in Line 2", kCorrect},
                 false},
        ListCase{"VeryLongLineWithoutComma",
                 std::string(200000, 'y') + "\r\n",
                 {},
                 {"Invalid Format in Line 1", kCorrect},
                 false},
        // A name ends at a NUL byte, as the zero-ended names of DOS do.
        ListCase{"NulEndsAName", std::string("USERS\0X,MSGS\0Y\r\n", 16), {}, {}, true},
        ListCase{"ShellSyntaxNamesExist",
                 "U;touch INJ1|x&y$z`w`>v,M $(touch INJ2) `id`\r\n",
                 {"U;touch INJ1|x&y$z`w`>v", "M $(touch INJ2) `id`"},
                 {},
                 true},
        ListCase{"ShellSyntaxNotFound",
                 "USERS,a;b|c&d$e`touch INJ3`>INJ4\r\n",
                 {},
                 {"a;b|c&d$e`touch INJ3`>INJ4 NOT Found in Line 1", kCorrect},
                 false}),
    test_rows::ByRowName());

}  // namespace
