// The setup dialogue end to end: the real trelinit in an 80x25 terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "term_harness.h"
#include "test_rows.h"
#include "trelinit_runs.h"

namespace {

constexpr int kScreenColumnCount = 80;

// The expected rows of a page screen: its text, the empty row and the pause prompt that ShowPage
// puts below it.
std::vector<std::string> PageWithPause(const std::vector<std::string>& page) {
  std::vector<std::string> rows = page;
  rows.push_back("");
  rows.push_back(std::string(kPauseRow));
  return rows;
}

// Intensity as it shows: on the characters drawn (a blank looks the same either way).
void ExpectIntensity(TermSession& session) {
  // Rows 2 and 3 hold the banner's title and credit, the two rows drawn bold. Row 12 is the pause
  // prompt, the lowest row a page screen draws.
  for (int row = 1; row <= 12; ++row)
    for (int column = 1; column <= kScreenColumnCount; ++column)
      if (CellText(session, column, row) != " ") {
        EXPECT_EQ(CellBold(session, column, row), row == 2 || row == 3)
            << "column " << column << ", row " << row;
      }
}

TEST(Dialogue, PagesPauseAndPathQuestion) {
  std::string dir = MakeSetupDir("pages");
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));

  // The pause prompt is the last thing a page draws, so once it shows, the rest of the screen can
  // be compared.
  ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
  ExpectScreen(session, PageWithPause(kPage1Rows));
  ExpectIntensity(session);
  // The prompt ends its line, so the program waits for the key one row below it.
  EXPECT_EQ(CursorRow(session), 13);
  EXPECT_EQ(CursorColumn(session), 1);
  // The name file was replaced by an empty one before the first screen.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/UTINAMES.DEF"));
  EXPECT_EQ(NameFileBytes(dir), "");

  // A letter answers this pause and Enter the next one; the screens compared afterwards show that
  // neither is echoed.
  SendKeys(session, "x");
  // Both pages have the same pause on row 12, so page 2's first line is awaited before it;
  // otherwise page 1's prompt could satisfy the wait.
  ASSERT_TRUE(WaitForRow(session, 5, kPage2Rows[0]));
  ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
  ExpectScreen(session, PageWithPause(kPage2Rows));
  ExpectIntensity(session);

  SendKeys(session, kEnter);
  // The pause row was cleared and the question written over it on row 12, which puts the prompt on
  // row 13.
  ASSERT_TRUE(WaitForRow(session, 13, "->"));
  std::vector<std::string> question = kPage2Rows;
  question.push_back("");
  question.push_back(std::string(kPathQuestionRow));
  question.push_back("->");
  ExpectScreen(session, question);
  EXPECT_EQ(CursorRow(session), 13);
  // "-> " takes columns 1 to 3, so typing starts at column 4.
  EXPECT_EQ(CursorColumn(session), 4);
  EndSession(session);
}

TEST(Dialogue, CompleteRunWritesTheFiveLines) {
  std::string dir = MakeSetupDir("complete");
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);
  Answer(session, "CONFMAIL.DEF");

  // Four lines of text fill rows 5 to 8, row 9 is empty, the heading stands on row 10 and the
  // prompt on row 11.
  ASSERT_TRUE(WaitForRow(session, 11, "->"));
  ASSERT_TRUE(WaitForRow(session, 10, "Enter your Full name"));
  std::vector<std::string> full_name = kFullNameRows;
  full_name.push_back("->");
  ExpectScreen(session, full_name);
  EXPECT_EQ(CursorColumn(session), 4);
  Answer(session, "John Q. Smith");

  // One row higher than the screen before: three lines of text on rows 5 to 7, an empty row 8,
  // then heading and prompt.
  ASSERT_TRUE(WaitForRow(session, 9, "Enter you Remote Name"));
  ASSERT_TRUE(WaitForRow(session, 10, "->"));
  std::vector<std::string> remote_name = kRemoteNameRows;
  remote_name.push_back("->");
  ExpectScreen(session, remote_name);
  Answer(session, "jsmith2");

  EXPECT_EQ(WaitForExit(session), 0);
  ExpectScreen(session, kFinalRows);
  // Two lines on rows 5 and 6 and an empty row 7 leave the cursor on row 8 when the program ends.
  EXPECT_EQ(CursorRow(session), 8);
  EXPECT_EQ(CursorColumn(session), 1);
  // The answers come out upper-cased, with digits and the full stop unchanged, and the two fixed
  // lines stand between the names.
  EXPECT_EQ(NameFileBytes(dir),
            "CONFMAIL.DEF\r\nJOHN Q. SMITH\r\nNETWORK SYSOP\r\nALLNET\r\nJSMITH2\r\n");
  EndSession(session);
}

// In a terminal of ten rows the rows shown follow the cursor: each question and the
// answer being typed stand on the rows above the notice, the banner giving way.
TEST(Dialogue, TenRowsShowEachQuestionAndTheTypedAnswer) {
  constexpr const char* kNotice = "Enlarge the terminal to 80x25 to see the whole screen";
  std::string dir = MakeSetupDir("ten_rows");
  RunOptions options;
  options.Argv = {TrelinitProgram()};
  options.Directory = dir;
  options.Rows = 10;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  // Screen rows 5 to 13 on the terminal's rows 1 to 9.
  ASSERT_TRUE(WaitForRow(session, 8, kPauseRow)) << ScreenText(session);
  ExpectRows(session, 1, PageWithPause(kPage1Rows));
  EXPECT_EQ(Row(session, 10), kNotice);
  EXPECT_EQ(CursorRow(session), 9);
  SendKeys(session, "x");
  ASSERT_TRUE(WaitForRow(session, 1, kPage2Rows[0]));
  ASSERT_TRUE(WaitForRow(session, 8, kPauseRow));
  SendKeys(session, "x");
  ASSERT_TRUE(WaitForRow(session, 8, kPathQuestionRow)) << ScreenText(session);
  SendKeys(session, "CONF");
  ASSERT_TRUE(WaitForRow(session, 9, "-> CONF")) << ScreenText(session);
  EXPECT_EQ(CursorColumn(session), 8);
  EXPECT_EQ(CursorRow(session), 9);
  Answer(session, "MAIL.DEF");
  // Screen rows 3 to 11.
  ASSERT_TRUE(WaitForRow(session, 8, "Enter your Full name")) << ScreenText(session);
  SendKeys(session, "John");
  ASSERT_TRUE(WaitForRow(session, 9, "-> John")) << ScreenText(session);
  EXPECT_EQ(CursorColumn(session), 8);
  EXPECT_EQ(Row(session, 10), kNotice);
  Answer(session, "");
  // Screen rows 2 to 10.
  ASSERT_TRUE(WaitForRow(session, 8, "Enter you Remote Name")) << ScreenText(session);
  SendKeys(session, "js");
  ASSERT_TRUE(WaitForRow(session, 9, "-> js")) << ScreenText(session);
  EXPECT_EQ(CursorColumn(session), 6);
  Answer(session, "");
  EXPECT_EQ(WaitForExit(session), 0);
  // The last screen from its top, the notice below it and the prompt below that.
  std::string history = HistoryText(session);
  EXPECT_NE(history.find(kFinalRows[0] + "\n" + kFinalRows[1] + "\n"), std::string::npos)
      << history;
  EXPECT_EQ(Row(session, 9), kNotice) << history;
  EXPECT_EQ(CursorRow(session), 10);
  EXPECT_EQ(NameFileBytes(dir),
            "CONFMAIL.DEF\r\nJOHN\r\nNETWORK SYSOP\r\nALLNET\r\nJS\r\n");
  EndSession(session);
}

TEST(Dialogue, LongAnswersKeepEightyCharactersAndRefuseThe127th) {
  std::string dir = MakeSetupDir("long");
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);
  Answer(session, "CONFMAIL.DEF");
  ASSERT_TRUE(WaitForRow(session, 11, "->"));

  std::string first80;
  // Eight times ten characters; the blank at the end is the 80th, so the stored name must keep a
  // trailing blank.
  for (int i = 0; i < 8; ++i) first80 += "abcdefghi ";
  std::string typed = first80 + std::string(46, 'x');  // 126 characters
  // The Z is the 127th character, the first one the line editor must refuse.
  SendKeys(session, typed + "Z");
  // "-> " and 126 characters: 80 columns on row 11, the last 49 on row 12; the Z is
  // refused.
  ASSERT_TRUE(WaitForRow(session, 12, typed.substr(77))) << ScreenText(session);
  // A refused key changes nothing that could be waited for, so the test waits for the output to
  // settle before it looks for a stray Z.
  WaitForQuiet(session);
  // The prompt's 3 columns leave 77 for the answer on this row; the other 126 - 77 = 49 characters
  // run on into row 12.
  EXPECT_EQ(Row(session, 11), "-> " + typed.substr(0, 77));
  EXPECT_EQ(Row(session, 12), typed.substr(77));
  // At the limit Backspace still makes room for one more character.
  SendKeys(session, std::string(kBackspace) + "y");
  // 48 of the 49 characters are left after the Backspace, and the y takes the freed place.
  ASSERT_TRUE(WaitForRow(session, 12, typed.substr(77, 48) + "y"));
  SendKeys(session, kEnter);

  ASSERT_TRUE(WaitForRow(session, 10, "->"));
  // 83 characters, of which the first 80 are stored; the S, T and U are dropped.
  Answer(session, std::string(80, 'r') + "STU");
  EXPECT_EQ(WaitForExit(session), 0);
  std::string full_name;
  for (int i = 0; i < 8; ++i) full_name += "ABCDEFGHI ";
  EXPECT_EQ(NameFileBytes(dir),
            CompleteNameFile("CONFMAIL.DEF", full_name, std::string(80, 'R')));
  EndSession(session);
}

TEST(Dialogue, BackspaceAndEscEditTheAnswer) {
  std::string dir = MakeSetupDir("editing");
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);

  SendKeys(session, "NO SUCH FILE");
  ASSERT_TRUE(WaitForRow(session, 13, "-> NO SUCH FILE"));
  // Esc empties the whole line and leaves the prompt standing, so the same question can be
  // answered afresh.
  SendKeys(session, kEsc);
  ASSERT_TRUE(WaitForRow(session, 13, "->"));
  // The first Backspace meets an empty line and must not eat into the prompt; the last one removes
  // the X.
  SendKeys(session, std::string(kBackspace) + "CONFMAIL.DEX" + std::string(kBackspace));
  ASSERT_TRUE(WaitForRow(session, 13, "-> CONFMAIL.DE"));
  Answer(session, "F");

  ASSERT_TRUE(WaitForRow(session, 11, "->"));
  // Two Backspaces turn "Smiht" into "Smi", then t is added. The Left key must leave the line as
  // it is, so that the h lands at the end and gives "Smith".
  SendKeys(session, "Smiht" + std::string(kBackspace) + std::string(kBackspace) + "t" +
                        std::string(kLeft) + "h");
  ASSERT_TRUE(WaitForRow(session, 11, "-> Smith"));
  SendKeys(session, kEnter);
  ASSERT_TRUE(WaitForRow(session, 10, "->"));
  SendKeys(session, "gone");
  ASSERT_TRUE(WaitForRow(session, 10, "-> gone"));
  SendKeys(session, kEsc);
  ASSERT_TRUE(WaitForRow(session, 10, "->"));
  // Enter after the Esc stores an empty line, not the discarded "gone".
  Answer(session, "");

  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_EQ(NameFileBytes(dir), CompleteNameFile("CONFMAIL.DEF", "SMITH", ""));
  EndSession(session);
}

// A whole run through the dialogue: the path typed at its question and the two names,
// each shown as typed before Enter, and the name file written.
enum Start {
  kPassPages,        // a key at each pause
  kF1AtFirstPause,   // F1 at the pause of page 1 answers that of page 2 as well
  kF1AtSecondPause,  // a key at the first pause, F1 at the second
};

struct WalkThroughCase {
  const char* Name;
  // The files of the current directory (parents made as needed); none: MakeSetupDir's.
  std::vector<std::pair<std::string, std::string>> Files = {};
  // A case names just what differs from a plain run with these defaults: keys at both pauses, the
  // default list and two empty names.
  Start ToPathQuestion = kPassPages;
  std::string Path = "CONFMAIL.DEF";
  std::string FullName = "";
  std::string RemoteName = "";
  // The name file's path and names as stored, in code page 437.
  std::string StoredPath = "CONFMAIL.DEF";
  // Kept apart from the typed name because the two differ in case and in encoding: the terminal is
  // sent UTF-8, the file holds code page 437.
  std::string StoredFullName = "";
  std::string StoredRemoteName = "";
};

using test_rows::PrintTo;

std::string MakeWalkThroughDir(const WalkThroughCase& c) {
  if (c.Files.empty()) return MakeSetupDir(c.Name);
  std::string dir = MakeTempDir(c.Name);
  for (const auto& [name, bytes] : c.Files) {
    std::filesystem::path path = std::filesystem::path(dir) / name;
    // Does nothing for a parent that exists already, so a file directly in dir passes through here
    // too.
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(), bytes);
  }
  return dir;
}

// From the first screen to the path question, with the question's screen.
void GoToPathQuestion(TermSession& session, Start start) {
  if (start == kPassPages) {
    PassPages(session);
  } else {
    ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
    // Brings page 2 up with a plain key first, so that F1 meets the second pause and not the
    // first.
    if (start == kF1AtSecondPause) {
      SendKeys(session, " ");
      ASSERT_TRUE(WaitForRow(session, 5, kPage2Rows[0]));
      ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
    }
    // Sent once in both variants, and the path question must follow. From page 1 that one key has
    // to end two waits.
    SendKeys(session, kF1);
    ASSERT_TRUE(WaitForRow(session, 12, kPathQuestionRow));
    ASSERT_TRUE(WaitForRow(session, 13, "->"));
  }
  std::vector<std::string> question = kPage2Rows;
  question.push_back("");
  question.push_back(std::string(kPathQuestionRow));
  question.push_back("->");
  // The prompt must be bare: anything F1 left behind would show after the "->".
  ExpectScreen(session, question);
}

// Types a name at its prompt on row, waits until it shows, and presses Enter.
void TypeName(TermSession& session, int row, const std::string& name) {
  // The bare prompt must be there before typing starts, or the keys could reach the program while
  // it is still busy with the screen before.
  ASSERT_TRUE(WaitForRow(session, row, "->"));
  if (!name.empty()) {
    SendKeys(session, name);
    // Waiting for the echo proves that the name shows as typed, before upper-casing; Enter would
    // replace the screen. An empty name has no echo to wait for.
    ASSERT_TRUE(WaitForRow(session, row, "-> " + name));
  }
  SendKeys(session, kEnter);
}

class WalkThrough : public testing::TestWithParam<WalkThroughCase> {};

TEST_P(WalkThrough, WritesTheNameFile) {
  const WalkThroughCase& c = GetParam();
  std::string dir = MakeWalkThroughDir(c);
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  // A fatal failure inside a helper returns from the helper alone; this wrapper makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(GoToPathQuestion(session, c.ToPathQuestion));
  Answer(session, c.Path);
  // The heading shows that the list was found and passed its check. It is awaited before the
  // prompt, which stands on row 11 here and row 13 before.
  ASSERT_TRUE(WaitForRow(session, 10, "Enter your Full name"));
  ASSERT_NO_FATAL_FAILURE(TypeName(session, 11, c.FullName));
  ASSERT_TRUE(WaitForRow(session, 9, "Enter you Remote Name"));
  ASSERT_NO_FATAL_FAILURE(TypeName(session, 10, c.RemoteName));
  EXPECT_EQ(WaitForExit(session), 0);
  // The whole file is compared, so a missing, extra or reordered line fails the case.
  EXPECT_EQ(NameFileBytes(dir),
            CompleteNameFile(c.StoredPath, c.StoredFullName, c.StoredRemoteName));
  EndSession(session);
}

// The rows cover empty names, paths in lower case, letters above ASCII in names and paths, and F1
// at either pause. In "Jörg" the ö is stored as 0x94 and stays lower case while the ASCII letters
// around it are raised, giving J, 0x94, R, G.
INSTANTIATE_TEST_SUITE_P(
    Answers, WalkThrough,
    testing::Values(
        WalkThroughCase{.Name = "EmptyNamesGiveEmptyLines"},
        WalkThroughCase{.Name = "LowerCasePathOnDiskIsFoundAndStoredUpperCased",
                        .Files = {{"rbbs/confmail.def", "users,msgs\r\n"},
                                  {"users", ""},
                                  {"msgs", ""}},
                        .Path = "rbbs\\confmail.def",
                        .FullName = "sysop",
                        .RemoteName = "remote",
                        .StoredPath = "RBBS\\CONFMAIL.DEF",
                        .StoredFullName = "SYSOP",
                        .StoredRemoteName = "REMOTE"},
        WalkThroughCase{.Name = "LettersAboveAsciiAreStoredInCodePage437AndNotUpperCased",
                        .FullName = "Jörg Müller",
                        .RemoteName = "ärger",
                        .StoredFullName = "J\x94RG M\x81LLER",
                        .StoredRemoteName = "\x84RGER"},
        // A typed path is code page 437 (ü is 0x81), and so are the names on the list's
        // lines (Ä is 0x8E): each finds the host's directory of that name in UTF-8,
        // ignoring case, by the path as typed and by the path upper-cased alike.
        WalkThroughCase{
            .Name = "Cp437PathsFindTheHostsUtf8Names",
            .Files = {{"Übersicht/confmail.def", "\x8ERGER\\USERS,\x8ERGER\\msgs\r\n"},
                      {"ärger/users", ""},
                      {"ärger/MSGS", ""}},
            .Path = "übersicht\\confmail.def",
            .FullName = "Jörg",
            .RemoteName = "joerg",
            .StoredPath = "\x81"
                          "BERSICHT\\CONFMAIL.DEF",
            .StoredFullName = "J\x94RG",
            .StoredRemoteName = "JOERG"},
        WalkThroughCase{.Name = "FunctionKeyAtFirstPauseAlsoAnswersTheSecond",
                        .ToPathQuestion = kF1AtFirstPause,
                        .FullName = "a",
                        .RemoteName = "b",
                        .StoredFullName = "A",
                        .StoredRemoteName = "B"},
        WalkThroughCase{.Name = "FunctionKeyAtSecondPausePutsNothingIntoThePath",
                        .ToPathQuestion = kF1AtSecondPause}),
    test_rows::ByRowName());

// The end when the typed path names no file.
struct NotFoundCase {
  const char* Name;
  std::string Typed;
  std::vector<std::string> Rows;  // from row 5
  // With the message on rows 5 and 6, the empty lines take rows 7 and 8 and the cursor ends on row
  // 9; a message of three rows moves it to 10.
  int CursorRow;                  // after the two empty lines
};

class NotFoundEnd : public testing::TestWithParam<NotFoundCase> {};

TEST_P(NotFoundEnd, ShowsThePathAsTypedAndLeavesTheNameFileEmpty) {
  const NotFoundCase& c = GetParam();
  std::string dir = MakeSetupDir("not-found");
  // Gives the case that types "rbbs" an existing directory, which must count as not found just
  // like a missing file.
  std::filesystem::create_directory(dir + "/rbbs");
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);
  Answer(session, c.Typed);
  // A missing list is an ordinary end of the run, with status 0, unlike a failed file operation.
  EXPECT_EQ(WaitForExit(session), 0);
  ExpectScreen(session, c.Rows);
  EXPECT_EQ(CursorRow(session), c.CursorRow);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/UTINAMES.DEF"));
  // The file was created before the path was asked for and nothing has been written to it yet.
  EXPECT_EQ(NameFileBytes(dir), "");
  EndSession(session);
}

// 3 + 60 + 13 = 76 characters: short enough to be kept whole in the 80-character answer, long
// enough to push the message past the row's end.
const std::string kLongPath = "c:\\" + std::string(60, 'p') + "\\confmail.def";
// 76 + 39 = 115 characters, which the screen splits into 80 on row 5 and 35 on row 6.
const std::string kLongMessage = kLongPath + " was not Found.  Please create and run ";

// An empty answer gives a message that starts with its own leading blank, since no path stands
// before it.
INSTANTIATE_TEST_SUITE_P(
    Paths, NotFoundEnd,
    testing::Values(
        NotFoundCase{"EmptyAnswer",
                     "",
                     {" was not Found.  Please create and run", "TRELINIT.EXE again."},
                     9},
        NotFoundCase{"LowerCaseShownAsTyped",
                     "c:\\rbbs\\confmail.def",
                     {"c:\\rbbs\\confmail.def was not Found.  Please create and run",
                      "TRELINIT.EXE again."},
                     9},
        NotFoundCase{
            "DirectoryIsNoList",
            "rbbs",
            {"rbbs was not Found.  Please create and run", "TRELINIT.EXE again."},
            9},
        NotFoundCase{
            "LongPathRunsOnIntoNextRow",
            kLongPath,
            {kLongMessage.substr(0, 80), kLongMessage.substr(80), "TRELINIT.EXE again."},
            10}),
    test_rows::ByRowName());

// Ctrl-Break while the program waits: ^C and a line end at the cursor, status 255.
struct BreakCase {
  const char* Name;
  // The stages build on one another: a case passes through each lower stage before it stops at its
  // own.
  int Stage;  // 0 page-1 pause, 1 page-2 pause, 2 path prompt, 3 full-name prompt
  int Row;    // where ^C stands
  std::string RowText;
};

class CtrlBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(CtrlBreak, EndsTheRunWithStatus255) {
  const BreakCase& c = GetParam();
  std::string dir = MakeSetupDir("break");
  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
  if (c.Stage >= 1) {
    SendKeys(session, " ");
    ASSERT_TRUE(WaitForRow(session, 5, kPage2Rows[0]));
    ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
  }
  if (c.Stage >= 2) {
    SendKeys(session, " ");
    ASSERT_TRUE(WaitForRow(session, 13, "->"));
    // Half-typed text stays on the prompt, so the ^C must appear right behind it and not on a
    // fresh row.
    SendKeys(session, "abc");
    ASSERT_TRUE(WaitForRow(session, 13, "-> abc"));
  }
  if (c.Stage >= 3) {
    // Clears the "abc" typed at the stage before; otherwise it would become the start of the path.
    SendKeys(session, std::string(kEsc));
    ASSERT_TRUE(WaitForRow(session, 13, "->"));
    Answer(session, "CONFMAIL.DEF");
    ASSERT_TRUE(WaitForRow(session, 11, "->"));
    SendKeys(session, "Name");
    ASSERT_TRUE(WaitForRow(session, 11, "-> Name"));
  }
  SendKeys(session, kCtrlC);
  EXPECT_EQ(WaitForExit(session), 255);
  EXPECT_EQ(Row(session, c.Row), c.RowText);
  // The line end after ^C leaves the cursor at the start of the next row, and nothing more may be
  // printed there.
  EXPECT_EQ(CursorRow(session), c.Row + 1);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(Row(session, c.Row + 1), "");
  EndSession(session);
}

// At the pauses ^C stands on row 13, because the prompt on row 12 has already ended its line. At
// the two questions it follows the typed text on the prompt's own row.
INSTANTIATE_TEST_SUITE_P(Waits, CtrlBreak,
                         testing::Values(BreakCase{"AtFirstPause", 0, 13, "^C"},
                                         BreakCase{"AtSecondPause", 1, 13, "^C"},
                                         BreakCase{"AtPathPrompt", 2, 13, "-> abc^C"},
                                         BreakCase{"AtFullNamePrompt", 3, 11,
                                                   "-> Name^C"}),
                         test_rows::ByRowName());

// UTINAMES.DEF cannot be created: the failure report on standard output, before any
// screen.
struct CreateFailureCase {
  const char* Name;
  // Both obstacles make creating the file fail, one by its type and the other by its permissions.
  bool Directory;  // a directory of that name; otherwise a read-only file
};

class NameFileNotCreatable : public testing::TestWithParam<CreateFailureCase> {};

TEST_P(NameFileNotCreatable, EndsUnderTheFailureRuleBeforeAnyScreen) {
  ScratchDir scratch("not-creatable");
  const std::string& dir = scratch.Root;
  std::string name_file = dir + "/UTINAMES.DEF";
  if (GetParam().Directory) {
    std::filesystem::create_directory(name_file);
  } else {
    // Known content, so that the end of the test can tell whether the refused create emptied the
    // file.
    WriteFileBytes(name_file, "KEPT\r\n");
    chmod(name_file.c_str(), 0444);
  }
  RunOptions options;
  options.Argv = {TrelinitProgram()};
  options.Directory = dir;
  // Standard output goes to a file, so the report can be read apart from what the terminal shows.
  options.StdoutFile = dir + "/stdout.txt";
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  // The failure's own status, distinct from the 0 of the dialogue's normal ends and the 255 of a
  // Ctrl-Break.
  EXPECT_EQ(WaitForExit(session), 5);
  std::string report = ReadFileBytes(options.StdoutFile);
  EXPECT_TRUE(IsFailureReport(report, 5)) << report;
  // The banner carries this word on each screen, so its absence shows that no screen was drawn.
  EXPECT_EQ(ScreenText(session).find("TRELLIUM"), std::string::npos);
  // A directory has no bytes to compare, so this check is for the read-only file.
  if (!GetParam().Directory) {
    EXPECT_EQ(ReadFileBytes(name_file), "KEPT\r\n");
  }
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, NameFileNotCreatable,
                         testing::Values(CreateFailureCase{"Directory", true},
                                         CreateFailureCase{"ReadOnlyFile", false}),
                         test_rows::ByRowName());

}  // namespace
