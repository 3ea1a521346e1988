// The adapters as programs: their files, statuses and messages, alone and under the
// announcer and its command interpreter.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "msgbase_runs.h"
#include "stored_message.h"
#include "test_rows.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

StoredMessage Decoded(const std::string& path) {
  StoredMessage message;
  EXPECT_TRUE(DecodeMessage(ReadFileBytes(path), message)) << path;
  return message;
}

TEST(MsgHigh, WritesTheHighestNumberAndCrLfIntoTheFile) {
  Workspace ws = MakeWorkspace("msgbase-run");
  for (const char* name : {"1.msg", "5.MSG", "12.msg", "notes.txt"})
    WriteFileBytes(Area(ws) + "/" + name, "x");
  // An existing number file of another case is replaced, as on DOS.
  WriteFileBytes(ws.Path("highnum.txt"), "999\r\n");
  RunOutput run = RunProgram({MsgHighProgram(), "area", "HIGHNUM.TXT"}, ws.Dir);
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(ReadFileBytes(ws.Path("highnum.txt")), "12\r\n");
  EXPECT_EQ(NamesIn(ws.Dir), (std::vector<std::string>{"AREA", "highnum.txt"}));
}

// An empty area's first message is 2.msg, 1.msg being the tossers' high-water mark
// whether it is there yet or not: the number reported is the one posted after.
TEST(MsgHigh, WritesTheHighWaterMarksOneForAnEmptyArea) {
  for (bool mark : {false, true}) {
    SCOPED_TRACE(mark ? "with 1.msg" : "without 1.msg");
    Workspace ws = MakeWorkspace("msgbase-run");
    if (mark) WriteFileBytes(Area(ws) + "/1.msg", "high-water mark");
    RunOutput run = RunProgram({MsgHighProgram(), Area(ws), "HIGHNUM.TXT"}, ws.Dir);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(ReadFileBytes(ws.Path("HIGHNUM.TXT")), "1\r\n");
  }
}

struct HighFailureRow {
  const char* Name;
  std::string Area;         // as passed
  bool AreaIsFile;          // AREA is a file instead of a directory
  bool ReadOnlyNumberFile;  // HIGHNUM.TXT lacks its owner's write permission
  bool NumberFileLeft;      // HIGHNUM.TXT is there afterwards
  std::string Stderr;
  bool AreaOmitted = false;  // FILE alone, as an empty message file in PROCLAM.DEF gives
  bool ReadFails = false;    // reading the area fails part-way (preloaded fault)
};

using test_rows::PrintTo;

class MsgHighFailureTest : public testing::TestWithParam<HighFailureRow> {};

// A number file left from an earlier run would be read as if it were new; without one
// the announcer stops before it touches its snapshot.
TEST_P(MsgHighFailureTest, LeavesNoOldNumberToBeReadAsNew) {
  const HighFailureRow& r = GetParam();
  Workspace ws = MakeWorkspace("msgbase-run");
  if (r.AreaIsFile) {
    std::filesystem::remove(Area(ws));
    WriteFileBytes(Area(ws), "x");
  }
  WriteFileBytes(ws.Path("HIGHNUM.TXT"), "41\r\n");
  if (r.ReadOnlyNumberFile) chmod(ws.Path("HIGHNUM.TXT").c_str(), 0444);
  std::vector<std::string> env;
  if (r.ReadFails) {
    for (int n = 2; n <= 40; ++n)
      WriteFileBytes(Area(ws) + "/" + std::to_string(n) + ".msg", "x");
    fault_test::Fault fault;
    fault.File = "-";
    fault.Op = "readdir";
    fault.Errno = "EIO";
    fault.After = 3;
    env = fault_test::FaultEnv(fault);
  }
  std::vector<std::string> argv = {MsgHighProgram(), r.Area, "HIGHNUM.TXT"};
  if (r.AreaOmitted) argv = {MsgHighProgram(), "HIGHNUM.TXT"};
  RunOutput run = RunProgram(argv, ws.Dir, 0, env);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, r.Stderr);
  EXPECT_EQ(std::filesystem::exists(ws.Path("HIGHNUM.TXT")), r.NumberFileLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MsgHighFailureTest,
    testing::Values(
        HighFailureRow{"MissingArea", "NOAREA", false, false, false,
                       "msghigh: the message area NOAREA: No such file or directory\n"},
        HighFailureRow{"AreaIsAFile", "area", true, false, false,
                       "msghigh: the message area area (AREA) is not a directory\n"},
        // A read-only file cannot be replaced nor removed, for every user: both are
        // said.
        HighFailureRow{"ReadOnlyNumberFile", "AREA", false, true, true,
                       "msghigh: cannot write HIGHNUM.TXT: access denied\n"
                       "msghigh: cannot remove HIGHNUM.TXT: access denied\n"},
        HighFailureRow{"AreaOmitted", "", false, false, false,
                       "msghigh: no message area given\n", true},
        // A number from a partly read area could be below the highest in use.
        HighFailureRow{"AreaReadFailsPartWay", "AREA", false, false, false,
                       "msghigh: cannot list AREA: Input/output error\n", false, true}),
    test_rows::ByRowName());

TEST(Adapters, WithoutArgumentsShowTheirUsage) {
  Workspace ws = MakeWorkspace("msgbase-run");
  RunOutput high = RunProgram({MsgHighProgram()}, ws.Dir);
  EXPECT_EQ(high.Status, 2);
  EXPECT_EQ(high.Stderr, "msghigh: usage: msghigh AREA FILE\n");
  RunOutput import = RunProgram({MsgImportProgram()}, ws.Dir);
  EXPECT_EQ(import.Status, 2);
  EXPECT_EQ(import.Stderr, "msgimport: usage: msgimport AREA FILE\n");
}

TEST(MsgImport, PostsEachMessageAsTheNextFreeLowerCaseFile) {
  Workspace ws = MakeWorkspace("msgbase-run");
  WriteFileBytes(Area(ws) + "/1.msg", "high-water mark");
  WriteFileBytes(Area(ws) + "/5.MSG", "older message");
  ImportMessage second;
  second.Subject = "NEW     TXT";
  second.Privacy = "PUBLIC";
  WriteFileBytes(ws.Path("FILEMESS.UTI"), ImportText({ImportMessage{}, second}));
  RunOutput run = RunProgram({MsgImportProgram(), "area", "filemess.uti"}, ws.Dir);
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(NamesIn(Area(ws)),
            (std::vector<std::string>{"1.msg", "5.MSG", "6.msg", "7.msg"}));
  EXPECT_EQ(ReadFileBytes(Area(ws) + "/1.msg"), "high-water mark");
  StoredMessage six = Decoded(Area(ws) + "/6.msg");
  EXPECT_EQ(six.Subject, "ALPHA    ZIP");
  EXPECT_EQ(six.Attribute, kPrivate | kLocal);
  StoredMessage seven = Decoded(Area(ws) + "/7.msg");
  EXPECT_EQ(seven.Subject, "NEW     TXT");
  EXPECT_EQ(seven.Attribute, kLocal);
  // The import file stays as it was.
  EXPECT_EQ(ReadFileBytes(ws.Path("FILEMESS.UTI")),
            ImportText({ImportMessage{}, second}));
}

struct RefusedRow {
  const char* Name;
  std::string Area;  // as passed
  bool WriteImport;  // FILEMESS.UTI exists
  std::string ImportBytes;
  std::string Stderr;
};

class RefusedImportTest : public testing::TestWithParam<RefusedRow> {};

const std::string kTwo = ImportText({ImportMessage{}, ImportMessage{}});  // 28 lines

// The first n lines of a text of CR LF lines.
TEST_P(RefusedImportTest, PostsNothingAndSaysWhy) {
  const RefusedRow& r = GetParam();
  Workspace ws = MakeWorkspace("msgbase-run");
  WriteFileBytes(Area(ws) + "/1.msg", "high-water mark");
  WriteFileBytes(Area(ws) + "/5.msg", "older message");
  if (r.WriteImport) WriteFileBytes(ws.Path("FILEMESS.UTI"), r.ImportBytes);
  RunOutput run = RunProgram({MsgImportProgram(), r.Area, "FILEMESS.UTI"}, ws.Dir);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, r.Stderr);
  EXPECT_EQ(NamesIn(Area(ws)), (std::vector<std::string>{"1.msg", "5.msg"}));
  EXPECT_EQ(ReadFileBytes(Area(ws) + "/5.msg"), "older message");
  // Mended, the file posts each of its messages once.
  WriteFileBytes(ws.Path("FILEMESS.UTI"), kTwo);
  RunOutput again = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir);
  EXPECT_EQ(again.Status, 0) << again.Stderr;
  EXPECT_EQ(NamesIn(Area(ws)),
            (std::vector<std::string>{"1.msg", "5.msg", "6.msg", "7.msg"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedImportTest,
    testing::Values(
        RefusedRow{"HeaderCutShort", "AREA", true, FirstLines(kTwo, 20),
                   "msgimport: FILEMESS.UTI, message 2 (from line 15): the header is cut "
                   "short after 6 of its 8 lines; no message posted\n"},
        RefusedRow{"NoEndLine", "AREA", true, FirstLines(kTwo, 27),
                   "msgimport: FILEMESS.UTI, message 2 (from line 15): no end line (the "
                   "single byte 0xFF) before the end of the file; no message posted\n"},
        RefusedRow{"BadDate", "AREA", true,
                   kTwo + CrLf({"SYSOP", "PROCLAM V1.1", "A", "1", "0", "3/7/91", "09:05",
                                "PRIVATE", "\xFF"}),
                   "msgimport: FILEMESS.UTI, line 34: the date \"3/7/91\" is not "
                   "MM/DD/YY; no message posted\n"},
        RefusedRow{"MissingImportFile", "AREA", false, "",
                   "msgimport: cannot read FILEMESS.UTI: file not found; no message "
                   "posted\n"},
        RefusedRow{"MissingArea", "NOAREA", true, kTwo,
                   "msgimport: the message area NOAREA: No such file or directory; no "
                   "message posted\n"}),
    test_rows::ByRowName());

// A disk that fills up while the messages are written: the messages already written are
// taken back, so the area is as before and a later run posts each message once.
TEST(MsgImport, TakesBackItsMessagesWhenAWriteFails) {
  Workspace ws = MakeWorkspace("msgbase-run");
  WriteFileBytes(Area(ws) + "/5.msg", "older message");
  ImportMessage big;
  big.Body = {std::string(3000, 'x')};
  std::string import = ImportText({ImportMessage{}, ImportMessage{}, big});
  WriteFileBytes(ws.Path("FILEMESS.UTI"), import);
  RunOutput full = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir, 2048);
  EXPECT_EQ(full.Status, 1);
  EXPECT_EQ(full.Stderr,
            "msgimport: cannot write AREA/.msgimport-3.tmp: File too large; no message "
            "posted\n");
  EXPECT_EQ(NamesIn(Area(ws)), (std::vector<std::string>{"5.msg"}));
  RunOutput again = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir);
  EXPECT_EQ(again.Status, 0) << again.Stderr;
  EXPECT_EQ(NamesIn(Area(ws)),
            (std::vector<std::string>{"5.msg", "6.msg", "7.msg", "8.msg"}));
  EXPECT_EQ(Decoded(Area(ws) + "/8.msg").Text, PostedText(std::string(3000, 'x') + "\r"));
}

// A Ctrl-C or a kill while the messages are written waits for the writing; once every
// message is posted the run ends as done, so a caller that retries on failure cannot
// post them twice.
TEST(MsgImport, AnEndingSignalDuringTheWritingDoesNotTurnAPostedImportIntoAFailure) {
  Workspace ws = MakeWorkspace("msgbase-run");
  WriteFileBytes(ws.Path("FILEMESS.UTI"), ImportText({ImportMessage{}, ImportMessage{}}));
  fault_test::Fault fault;
  fault.File = ".msgimport-1.tmp";  // the first message, before its place is taken
  fault.Op = "signal";
  fault.Errno = std::to_string(SIGTERM);
  RunOutput run = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir, 0,
                             fault_test::FaultEnv(fault));
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(NamesIn(Area(ws)), (std::vector<std::string>{"2.msg", "3.msg"}));
}

TEST(MsgImport, WithoutAnAreaPostsNothing) {
  Workspace ws = MakeWorkspace("msgbase-run");
  WriteFileBytes(ws.Path("FILEMESS.UTI"), ImportText({ImportMessage{}}));
  RunOutput run = RunProgram({MsgImportProgram(), "FILEMESS.UTI"}, ws.Dir);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, "msgimport: no message area given; no message posted\n");
  EXPECT_EQ(NamesIn(Area(ws)), (std::vector<std::string>{}));
}

struct CycleRow {
  const char* Name;
  int Version;
  std::string AreaDir;   // the area's directory in the workspace
  std::string AreaName;  // as PROCLAM.DEF's line 1 gives it
  bool Used;             // the area holds 1.msg and 2.msg before the runs
};

class AnnouncerCycleTest : public testing::TestWithParam<CycleRow> {};

// The announcer calls the adapters through its command interpreter under the UTI names:
// what it announces lands in the area under the numbers FILEMESS.UTI gives, from the
// first message of a new area on, and the next run numbers on from it.
TEST_P(AnnouncerCycleTest, PostsTheAnnouncementsUnderTheNumbersItGaveThem) {
  const CycleRow& r = GetParam();
  Workspace ws = MakeWorkspace("msgbase-cycle");
  std::string area = ws.Path(r.AreaDir);
  std::filesystem::create_directories(area);
  std::vector<std::string> names;
  if (r.Used) {
    WriteFileBytes(area + "/1.msg", "high-water mark");
    WriteFileBytes(area + "/2.msg", "older message");
    names = {"1.msg", "2.msg"};
  }
  const long long first = r.Used ? 3 : 2;
  SetUpAnnouncer(ws, r.AreaName, r.Version);
  ASSERT_EQ(RunAnnouncer(ws), 0);
  MakeThreeChanges(ws);
  ASSERT_EQ(RunAnnouncer(ws), 0);

  EXPECT_EQ(ReadFileBytes(ws.Path("HIGHNUM.TXT")), std::to_string(first - 1) + "\r\n");
  auto announced = MessagesOf(ReadFileBytes(ws.Path("FILEMESS.UTI")));
  ASSERT_EQ(announced.size(), 3u);
  for (long long n = first; n < first + 3; ++n)
    names.push_back(std::to_string(n) + ".msg");
  EXPECT_EQ(NamesIn(area), names);
  for (std::size_t i = 0; i < announced.size(); ++i) {
    SCOPED_TRACE(i);
    // The number FILEMESS.UTI gives a message is the one the area holds it under.
    const std::string number = announced[i][3];
    EXPECT_EQ(number, std::to_string(first + static_cast<long long>(i)));
    StoredMessage stored = Decoded(area + "/" + number + ".msg");
    EXPECT_EQ(stored.To, "SYSOP");
    EXPECT_EQ(stored.From, "PROCLAM V1.1");
    EXPECT_EQ(stored.Subject, announced[i][2]);
    EXPECT_EQ(stored.DateTime, "07 Mar 91  09:05:00");
    EXPECT_EQ(stored.Attribute, kPrivate | kLocal);
    EXPECT_EQ(stored.Text, PostedText(BodyText(announced[i])));
  }

  WriteFileBytes(ws.Path("FILES/LATER.TXT"), "Another upload\n");
  ASSERT_EQ(RunAnnouncer(ws), 0);
  EXPECT_EQ(ReadFileBytes(ws.Path("HIGHNUM.TXT")), std::to_string(first + 2) + "\r\n");
  auto later = MessagesOf(ReadFileBytes(ws.Path("FILEMESS.UTI")));
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0][3], std::to_string(first + 3));
  EXPECT_EQ(Decoded(area + "/" + later[0][3] + ".msg").Subject, later[0][2]);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, AnnouncerCycleTest,
    testing::Values(
        // The area named in another case, found as DOS finds names.
        CycleRow{"Version2", 2, "MSGAREA", "msgarea", true},
        // A host name with a blank reaches the adapters as two words.
        CycleRow{"Version1BlankInName", 1, "msg area", "MSG AREA", true},
        // A new area: the first message is 2, on the screen, in FILEMESS.UTI and in the
        // area alike.
        CycleRow{"NewArea", 2, "MSGAREA", "MSGAREA", false}),
    test_rows::ByRowName());

}  // namespace

}  // namespace msgbase
