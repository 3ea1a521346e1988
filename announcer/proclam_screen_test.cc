// The announcer's screen as a user sees it: the program runs in an 80x25 terminal and
// the rows are read back through a terminal emulator.

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "proclam_runs.h"
#include "test_rows.h"

namespace {

using namespace proclam_test;

// A UTF-8 text padded with blanks to the 80 columns of a row.
std::string Row(std::string_view utf8) {
  std::size_t characters = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++characters;
  return std::string(utf8) + std::string(characters < 80 ? 80 - characters : 0, ' ');
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::vector<std::string> kBannerRows = {
    "╒" + Repeat("═", 36) + "╕",
    "│ PROCLAM.EXE                   v1.1 │",
    "│                                    │",
    "│       File announcer for UTI       │",
    "│       New and changed files        │",
    "╘" + Repeat("═", 36) + "╛",
};

// Runs the fixed-clock announcer with the recording command interpreter in a terminal
// (columns by rows) and waits for its end.
int RunOnScreen(TermSession& session, const Workspace& ws, int rows = 25,
                int columns = 80) {
  RunOptions options;
  options.Rows = rows;
  options.Columns = columns;
  options.Argv = {FixedClockProgram()};
  options.Directory = ws.Dir;
  options.Env = {"COMSPEC=" + RecordingComspec()};
  if (!StartInTerminal(session, options)) return -1;
  return WaitForExit(session);
}

void ExpectBanner(TermSession& session) {
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(ScreenRow(session, row), Row(kBannerRows[row - 1])) << "row " << row;
    EXPECT_TRUE(CellBold(session, 1, row)) << "row " << row;
  }
}

TEST(ProclamScreen, BannerAndHelpWithoutConfiguration) {
  Workspace ws = MakeWorkspace("ScreenHelp");
  TermSession session;
  EXPECT_EQ(RunOnScreen(session, ws), 0);
  ExpectBanner(session);
  const char* help[] = {
      "File Not Found in current Directory : PROCLAM.DEF",
      "",
      "Format is as Follows :                             Example:",
      "",
      "Line 1 : Full Path of Message File to Write TO     C:\\MESS\\MESSAGES.DEF",
      "Line 2 : Is This Message File Relayed? Y or N      Y",
      "Line 3 : Full Path where Filer Puts Files          C:\\RELAY\\DWNLDS",
      "Line 4 : Full Path of your UTI Software            C:\\RELAY",
      ("Line 5 : UTI Version Specifi"
       "cation  1 or 2         2"),
  };
  for (int row = 7; row <= 15; ++row)
    EXPECT_EQ(ScreenRow(session, row), Row(help[row - 7])) << "row " << row;
  EXPECT_TRUE(CellBold(session, 1, 7));
  EXPECT_TRUE(CellBold(session, 52, 11));
  for (int row = 16; row <= 25; ++row) EXPECT_EQ(ScreenRow(session, row), Row(""));
  EXPECT_EQ(CursorRow(session), 16);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_FALSE(ws.Exists("FILEMESS.UTI"));
  EndSession(session);
}

TEST(ProclamScreen, FirstRunShowsReadingAndNoChanges) {
  Workspace ws = MakeWorkspace("ScreenFirstRun");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("LISTING.FIX",
           ListingOf({EntryLine("ALPHA", "ZIP", "12345", "3-05-91"),
                      "OLDAREA         <DIR>  12-01-26   9:30p", "SHORT"}));
  TermSession session;
  EXPECT_EQ(RunOnScreen(session, ws), 0);
  ExpectBanner(session);
  // The last listed line, a short one, stands right-aligned in columns 16 to 27.
  EXPECT_EQ(ScreenRow(session, 7), Row("Reading File :        SHORT"));
  EXPECT_FALSE(CellBold(session, 1, 7));
  EXPECT_FALSE(CellBold(session, 15, 7));
  EXPECT_TRUE(CellBold(session, 27, 7));
  EXPECT_EQ(ScreenRow(session, 8), Row("No New or Changed Files."));
  EXPECT_TRUE(CellBold(session, 1, 8));
  EXPECT_EQ(CursorRow(session), 9);
  EndSession(session);
}

TEST(ProclamScreen, LaterRunLabelsEachKind) {
  Workspace ws = MakeWorkspace("ScreenKinds");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  WriteThreeChanges(ws, "FILES");
  TermSession session;
  EXPECT_EQ(RunOnScreen(session, ws), 0);
  ExpectBanner(session);
  EXPECT_EQ(ScreenRow(session, 7), Row("Processing File : README"));
  EXPECT_FALSE(CellBold(session, 18, 7));
  EXPECT_TRUE(CellBold(session, 19, 7));
  EXPECT_EQ(ScreenRow(session, 8),
            Row("New Size : ALPHA    ZIP    12346   3-05-91  10:15a"));
  EXPECT_EQ(ScreenRow(session, 9),
            Row("New File : NEW      TXT       10   3-06-91  10:15a"));
  EXPECT_EQ(ScreenRow(session, 10),
            Row("New Date : README           1024   2-27-91  8:00a"));
  EXPECT_TRUE(CellBold(session, 1, 8));
  for (int row = 11; row <= 25; ++row) EXPECT_EQ(ScreenRow(session, row), Row(""));
  // One line end after the last log line; nothing more is written.
  EXPECT_EQ(CursorRow(session), 11);
  EXPECT_EQ(CursorColumn(session), 1);
  EndSession(session);
}

// A later run that finds nothing to announce: the last snapshot line it went through
// (none when the directory is empty) and the notice below it.
struct NoChangeCase {
  const char* Name;
  std::vector<std::string> Previous;  // the previous snapshot's lines
  std::vector<std::string> Listed;    // the listing's file lines
  const char* ProcessingRow;          // row 7
};

using test_rows::PrintTo;

class ProclamScreenNoChange : public ::testing::TestWithParam<NoChangeCase> {};

TEST_P(ProclamScreenNoChange, ShowsTheLastFileAndNoChanges) {
  const NoChangeCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", CrLf(c.Previous));
  ws.Write("LISTING.FIX", ListingOf(c.Listed));
  ws.Write("HIGHNUM.TXT", "3\r\n");
  TermSession session;
  EXPECT_EQ(RunOnScreen(session, ws), 0);
  EXPECT_EQ(ScreenRow(session, 7), Row(c.ProcessingRow));
  EXPECT_EQ(ScreenRow(session, 8), Row("No New or Changed Files."));
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProclamScreenNoChange,
    ::testing::Values(
        NoChangeCase{.Name = "UnchangedRunShowsNoChanges",
                     .Previous = {EntryLine("SAME", "TXT", "10", "3-06-91")},
                     .Listed = {EntryLine("SAME", "TXT", "10", "3-06-91")},
                     .ProcessingRow = "Processing File : SAME     TXT"},
        NoChangeCase{.Name = "EmptyNewSnapshotShowsOnlyTheLabel",
                     .Previous = {EntryLine("GONE", "TXT", "10", "3-06-91")},
                     .Listed = {},
                     .ProcessingRow = "Processing File :"}),
    test_rows::ByRowName());

// 35 new files: log rows 8 to 24, then 8 to 24 again, then 8. The 17th line is longer
// than a row and goes on in row 25 without scrolling; the 35th is short and leaves the
// end of the 18th standing on row 8. The terminal has a row more, for the prompt that
// follows the run below the last row of text.
TEST(ProclamScreen, LogLinesWrapBackToRow8) {
  Workspace ws = MakeWorkspace("ScreenWrap");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", "");
  std::vector<std::string> lines;
  for (int i = 1; i <= 35; ++i)
    lines.push_back(
        EntryLine("FILE" + std::to_string(10 + i), "TXT", std::to_string(i), "3-06-91"));
  std::string long_line = EntryLine("LONG", "TXT", "17", "3-06-91") + "  ";
  long_line.resize(80, 'x');
  lines[16] = long_line;
  lines[34] = "SHORT";
  ws.Write("LISTING.FIX", ListingOf(lines));
  ws.Write("HIGHNUM.TXT", "0\r\n");
  TermSession session;
  EXPECT_EQ(RunOnScreen(session, ws, 26), 0);
  ExpectBanner(session);
  EXPECT_EQ(ScreenRow(session, 7), Row("Processing File :        SHORT"));
  std::string row8_before = "New File : " + lines[17];
  EXPECT_EQ(ScreenRow(session, 8), Row("New File : SHORT" + row8_before.substr(16)));
  for (int row = 9; row <= 23; ++row)
    EXPECT_EQ(ScreenRow(session, row),
              Row("New File : " + lines[static_cast<std::size_t>(row + 9)]))
        << "row " << row;
  // Row 24 keeps what the long line left beyond the end of the 34th.
  std::string long_log = "New File : " + long_line;
  std::string row24 = "New File : " + lines[33];
  EXPECT_EQ(ScreenRow(session, 24),
            row24 + long_log.substr(row24.size(), 80 - row24.size()));
  EXPECT_EQ(ScreenRow(session, 25), Row(long_log.substr(80)));
  EXPECT_EQ(CursorRow(session), 26);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(MessagesOf(ws.Read("FILEMESS.UTI")).size(), 35u);
  EndSession(session);
}

// In a terminal with fewer rows than the screen, more log lines than fit: after the run
// each one stands once on the terminal or in its scrollback, the notice stays, and the
// prompt follows below.
class ProclamSmallTerminal : public testing::TestWithParam<int> {};

TEST_P(ProclamSmallTerminal, EveryLogLineIsSeen) {
  int files = GetParam();
  Workspace ws = MakeWorkspace("ScreenSmall");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", "");
  std::vector<std::string> lines;
  for (int i = 1; i <= files; ++i)
    lines.push_back(
        EntryLine("FILE" + std::to_string(10 + i), "TXT", std::to_string(i), "3-06-91"));
  ws.Write("LISTING.FIX", ListingOf(lines));
  ws.Write("HIGHNUM.TXT", "0\r\n");
  TermSession session;
  EXPECT_EQ(RunOnScreen(session, ws, 15, 60), 0);
  std::string history = HistoryText(session);
  for (const std::string& line : lines)
    EXPECT_EQ(CountLines(history, "New File : " + line), 1) << line << ":\n" << history;
  EXPECT_EQ(CountLines(history, "Enlarge the terminal to 80x25 to see the whole screen"),
            1)
      << history;
  EXPECT_EQ(ScreenRow(session, 15), std::string(60, ' ')) << history;
  EXPECT_EQ(CursorRow(session), 15);
  EXPECT_EQ(CursorColumn(session), 1);
  EXPECT_EQ(MessagesOf(ws.Read("FILEMESS.UTI")).size(), static_cast<std::size_t>(files));
  EndSession(session);
}

// 12 fit below the banner once it has given way; 17 fill every log row.
INSTANTIATE_TEST_SUITE_P(Files, ProclamSmallTerminal, testing::Values(12, 17));

}  // namespace

namespace {

// The announcer's first or later run in a terminal with COMSPEC naming comspec; its end.
int RunWithComspec(TermSession& session, const Workspace& ws,
                   const std::string& comspec) {
  RunOptions options;
  options.Argv = {FixedClockProgram()};
  options.Directory = ws.Dir;
  options.Env = {"COMSPEC=" + comspec};
  if (!StartInTerminal(session, options)) return -1;
  return WaitForExit(session);
}

// A shell script in the workspace to stand for the command interpreter.
std::string ComspecScript(const Workspace& ws, std::string_view name,
                          std::string_view body) {
  ws.Write(name, "#!/bin/sh\n" + std::string(body));
  EXPECT_EQ(chmod(ws.Path(name).c_str(), 0755), 0);
  return ws.Path(name);
}

// A program started for the announcer writes on the terminal too (here the command
// interpreter's "Bad command or file name" for a missing HIGH program); the failure
// report still stands at the announcer's own cursor, on row 7, and the child's message
// follows below the screen, before the prompt.
TEST(ProclamScreen, FailureReportStandsAtTheCursorAfterAChildWrote) {
  Workspace ws = MakeWorkspace("ScreenReportAfterChild");
  ws.Write("PROCLAM.DEF", DefFile("MSG.DEF", "N", ws.Path("FILES"), "NOUTI", "2"));
  ws.Write("FILES/PROCLAM.DAT", "");
  TermSession session;
  EXPECT_EQ(RunWithComspec(session, ws, DoscmdProgram()), 2);
  ExpectBanner(session);
  EXPECT_EQ(ScreenRow(session, 7).rfind("Runtime error 002 at ", 0), 0u)
      << ScreenRow(session, 7);
  EXPECT_EQ(ScreenRow(session, 8), Row("Bad command or file name"));
  EXPECT_EQ(ScreenRow(session, 9),
            Row("doscmd: NOUTI/UTIHIGH: No such file or directory"));
  EXPECT_EQ(ScreenRow(session, 10), Row(""));
  EXPECT_EQ(CursorRow(session), 10);
  EXPECT_EQ(CursorColumn(session), 1);
  EndSession(session);
}

// The real interpreter without the UTI import program: its "Bad command or file name"
// follows the run's screen (and the announcer's report) at the end, and the prompt
// comes after it.
TEST(ProclamScreen, MissingImportProgramsMessageStaysBelowTheScreen) {
  Workspace ws = MakeWorkspace("proclam");
  ASSERT_NO_FATAL_FAILURE(LaterRunWithUtiProgram(ws, "UTIHIGH"));
  RunOptions options = RealRunOptions(ws);
  options.StdoutFile.clear();  // the announcer's report on the terminal too
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  WaitForExit(session);
  ExpectBanner(session);
  EXPECT_EQ(ScreenRow(session, 7).rfind("Processing File : ", 0), 0u)
      << ScreenRow(session, 7);
  EXPECT_EQ(ScreenRow(session, 8).rfind("New File : NEW      TXT", 0), 0u)
      << ScreenRow(session, 8);
  int message_row = CursorRow(session) - 2;
  EXPECT_GT(message_row, 8);
  EXPECT_EQ(ScreenRow(session, message_row), Row("Bad command or file name"))
      << ScreenText(session);
  EXPECT_EQ(ScreenRow(session, message_row + 1),
            Row("doscmd: " + ws.Root + "/uti/UTIIMPRT: No such file or directory"))
      << ScreenText(session);
  // Above it only what the announcer itself wrote (its report of the failed import).
  EXPECT_EQ(ScreenText(session).find("Bad command"),
            ScreenText(session).rfind("Bad command"));
  EXPECT_EQ(CursorColumn(session), 1);
  EndSession(session);
}

// The programs the announcer starts get the terminal in the mode it had before the
// announcer started (typed keys echoed), not the console's quiet mode.
TEST(ProclamScreen, ChildProgramsGetTheTerminalsOwnMode) {
  Workspace ws = MakeWorkspace("ScreenChildMode");
  ws.Write("PROCLAM.DEF", DefFile("MSG.DEF", "N", ws.Path("FILES"), "UTI", "2"));
  TermSession session;
  std::string comspec = ComspecScript(ws, "mode_comspec", "stty -a > STTY.TXT\n");
  EXPECT_EQ(RunWithComspec(session, ws, comspec), 2);  // no listing was written
  std::string mode = ws.Read("STTY.TXT");
  EXPECT_NE(mode.find(" echo "), std::string::npos) << mode;
  EXPECT_NE(mode.find(" icanon "), std::string::npos) << mode;
  EXPECT_TRUE(TerminalInCookedMode(session));
  EndSession(session);
}

// What a program started by the announcer writes on the terminal does not get mixed
// into the announcer's screen: the screen shows the announcer's rows, and the child's
// lines follow below its last row of text at the end, in the order written.
TEST(ProclamScreen, ChildOutputIsShownBelowTheScreen) {
  Workspace ws = MakeWorkspace("ScreenChildOutput");
  ws.Write("PROCLAM.DEF", DefFile("MSG.DEF", "N", ws.Path("FILES"), "UTI", "2"));
  TermSession session;
  std::string comspec = ComspecScript(
      ws, "noisy_comspec", "echo CHILD LINE 1\necho CHILD LINE 2 >&2\nprintf TAIL\n");
  EXPECT_EQ(RunWithComspec(session, ws, comspec), 2);  // no listing was written
  ExpectBanner(session);
  EXPECT_EQ(ScreenRow(session, 7).rfind("Runtime error 002 at ", 0), 0u)
      << ScreenRow(session, 7);
  EXPECT_EQ(ScreenRow(session, 8), Row("CHILD LINE 1"));
  EXPECT_EQ(ScreenRow(session, 9), Row("CHILD LINE 2"));
  EXPECT_EQ(ScreenRow(session, 10), Row("TAIL"));
  EXPECT_EQ(CursorRow(session), 11);
  EXPECT_EQ(CursorColumn(session), 1);
  EndSession(session);
}

}  // namespace
