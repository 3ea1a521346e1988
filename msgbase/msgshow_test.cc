// msgshow as a sysop runs it: the list and one message of a *.MSG and a JAM area that
// msgimport wrote, into a pipe and on a terminal, the refusals of bad areas and
// numbers, and that it never writes to the area nor locks it against its readers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "jam_fixture.h"
#include "test_rows.h"
#include "traced_run.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

// Two messages as the import file gives them: an announcement, and a public one whose
// names and text hold code page 437 letters (ö 0x94, ü 0x81, ß 0xE1) and an escape
// sequence that must never reach a terminal.
std::vector<ImportMessage> TwoMessages() {
  ImportMessage second;
  second.To = "J\x94rg";
  second.From = "Sysop";
  second.Subject =
      "Gr\x81\xE1"
      "e";
  second.Privacy = "PUBLIC";
  second.Body = {
      "Gr\x81\xE1"
      "e \x1b[31mred",
      ""};
  return {ImportMessage{}, second};
}

struct FormatRow {
  const char* Name;
  bool Jam;
  long long First;              // the first message's number
  const char* FirstAttributes;  // the announcement's, in the bits' order of the format
};

using test_rows::PrintTo;

// The list's first line, the names of its columns.
const std::string kListHead =
    "  Msg Date                From           To         Subject       Attributes\n";

class MsgShowTest : public JamTest, public testing::WithParamInterface<FormatRow> {
 protected:
  // The area with TwoMessages posted by msgimport; its name for msgshow.
  std::string MakeArea() {
    if (GetParam().Jam) CreateArea("files");
    area_name_ = GetParam().Jam ? "files" : "AREA";
    EXPECT_EQ(Import(TwoMessages(), {"FTN_ADDRESS"}).Status, 0);
    return area_name_;
  }

  RunOutput Show(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {MsgShowProgram()};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProgram(argv, ws_.Dir);
  }
};

TEST_P(MsgShowTest, ListsTheMessagesIntoAPipeAsBytes) {
  const FormatRow& r = GetParam();
  RunOutput run = Show({MakeArea()});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout,
            kListHead + std::string(4, ' ') + std::to_string(r.First) +
                " 07 Mar 91  09:05:00 PROCLAM V1.1   SYSOP      ALPHA    ZIP  " +
                r.FirstAttributes + "\n" + std::string(4, ' ') +
                std::to_string(r.First + 1) +
                " 07 Mar 91  09:05:00 Sysop          J\x94rg       Gr\x81\xE1"
                "e         Loc\n");
}

TEST_P(MsgShowTest, ShowsOneMessageWithItsKludgesIntoAPipeAsBytes) {
  const FormatRow& r = GetParam();
  RunOutput run = Show({MakeArea(), std::to_string(r.First + 1)});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout, "Number:     " + std::to_string(r.First + 1) +
                            "\n"
                            "Date:       07 Mar 91  09:05:00\n"
                            "From:       Sysop\n"
                            "To:         J\x94rg\n"
                            "Subject:    Gr\x81\xE1"
                            "e\n"
                            "Attributes: Loc\n"
                            "\n"
                            "@PID: msgimport " PROGRAM_VERSION
                            "\n"
                            "@CHRS: CP437 2\n"
                            "@TZUTC: " +
                            TzUtcOnMarch7() +
                            "\n"
                            "Gr\x81\xE1"
                            "e \x1b[31mred\n"
                            "\n");
}

// On a terminal the code page 437 letters are shown as such, and the escape byte as its
// symbol (U+2190), so the text cannot change the terminal's colours.
TEST_P(MsgShowTest, ShowsTheTextInUtf8OnATerminal) {
  const FormatRow& r = GetParam();
  std::string area = MakeArea();
  for (bool one : {false, true}) {
    SCOPED_TRACE(one ? "one message" : "the list");
    TermSession session;
    RunOptions options;
    options.Argv = {MsgShowProgram(), area};
    if (one) options.Argv.push_back(std::to_string(r.First + 1));
    options.Directory = ws_.Dir;
    ASSERT_TRUE(StartInTerminal(session, options));
    EXPECT_EQ(WaitForExit(session), 0);
    std::string screen = ScreenText(session);
    if (one) {
      EXPECT_NE(screen.find("\nTo:         J\u00f6rg\n"), std::string::npos) << screen;
      EXPECT_NE(screen.find("\n@CHRS: CP437 2\n"), std::string::npos) << screen;
      EXPECT_NE(screen.find("\nGr\u00fc\u00dfe \u2190[31mred\n"), std::string::npos)
          << screen;
    } else {
      EXPECT_NE(screen.find(" Sysop          J\u00f6rg       Gr\u00fc\u00dfe"
                            "         Loc\n"),
                std::string::npos)
          << screen;
    }
    EXPECT_EQ(session.Raw.find('\x1b' + std::string("[31m")), std::string::npos);
    EndSession(session);
  }
}

// Every system call of a list and of a one-message run: files opened for reading only,
// nothing written but standard output, nothing made, removed or renamed, and a JAM area
// only read-locked (as its readers lock it).
TEST_P(MsgShowTest, NeverWritesToTheAreaNorLocksItForWriting) {
  const FormatRow& r = GetParam();
  std::string area = MakeArea();
  std::string before = r.Jam ? AreaBytes() : "";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{area}, {area, std::to_string(r.First)}}) {
    SCOPED_TRACE(words.size());
    std::vector<std::string> argv = {MsgShowProgram()};
    argv.insert(argv.end(), words.begin(), words.end());
    TracedRun run = StartTraced(argv, ws_.Dir);
    int read_locks = 0;
    while (RunTracedTo(run, run.SystemCalls + 1)) {
      const unsigned long long* a = run.Args;
      switch (run.Call) {
        case SYS_openat:
          EXPECT_EQ(a[2] & (O_ACCMODE | O_CREAT | O_TRUNC), 0u) << "openat " << a[2];
          break;
        case SYS_open:
          EXPECT_EQ(a[1] & (O_ACCMODE | O_CREAT | O_TRUNC), 0u) << "open " << a[1];
          break;
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
          EXPECT_TRUE(a[0] == 1 || a[0] == 2) << "a write to descriptor " << a[0];
          break;
        case SYS_fcntl:
          if (a[1] == F_SETLK || a[1] == F_SETLKW || a[1] == F_OFD_SETLK ||
              a[1] == F_OFD_SETLKW) {
            errno = 0;
            long word = ptrace(PTRACE_PEEKDATA, run.Pid, a[2], nullptr);
            short type = static_cast<short>(word & 0xffff);  // l_type comes first
            EXPECT_TRUE(type == F_RDLCK || type == F_UNLCK) << "lock type " << type;
            if (type == F_RDLCK) ++read_locks;
          }
          break;
        case SYS_flock:
        case SYS_unlink:
        case SYS_unlinkat:
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_link:
        case SYS_linkat:
        case SYS_mkdir:
        case SYS_mkdirat:
        case SYS_ftruncate:
        case SYS_truncate:
        case SYS_fchmod:
        case SYS_fchmodat:
        case SYS_utimensat:
        case SYS_fsync:
        case SYS_fdatasync:
          ADD_FAILURE() << "system call " << run.Call;
          break;
        default:
          break;
      }
    }
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(read_locks, r.Jam ? 1 : 0);
  }
  if (r.Jam) {
    EXPECT_EQ(AreaBytes(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MsgShowTest,
                         testing::Values(FormatRow{"MsgArea", false, 2, "Pvt Loc"},
                                         FormatRow{"JamArea", true, 1, "Loc Pvt"}),
                         test_rows::ByRowName());

struct ShowRefusalRow {
  const char* Name;
  std::vector<std::string> Words;  // after msgshow
  int Status;
  std::string Stderr;
  std::string Stdout = "";
};

class MsgShowRefusalTest : public testing::TestWithParam<ShowRefusalRow> {};

// A workspace with the *.MSG area AREA (the high-water mark, message 2, a file 3.msg cut
// short within its header, a FIFO as 4.msg) and the JAM areas files (one message, then
// an empty slot) and bad (an index ending in a partial record).
Workspace BadAreas() {
  Workspace ws = MakeWorkspace("msgshow-bad");
  WriteFileBytes(ws.Path("FILEMESS.UTI"), ImportText({ImportMessage{}}));
  EXPECT_EQ(RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir).Status, 0);
  WriteFileBytes(Area(ws) + "/1.msg", "high-water mark");
  WriteFileBytes(Area(ws) + "/3.msg", "cut short");
  mkfifo((Area(ws) + "/4.msg").c_str(), 0644);
  for (const char* jam : {"files", "bad"}) {
    EXPECT_EQ(RunProgram({MsgImportProgram(), "--create-jam", jam}, ws.Dir).Status, 0);
    EXPECT_EQ(RunProgram({MsgImportProgram(), jam, "FILEMESS.UTI"}, ws.Dir).Status, 0);
  }
  WriteFileBytes(ws.Path("files.jdx"),
                 ReadFileBytes(ws.Path("files.jdx")) + std::string(8, '\xff'));
  WriteFileBytes(ws.Path("bad.jdx"), ReadFileBytes(ws.Path("bad.jdx")) + "1234");
  return ws;
}

// Every file of the workspace with its bytes (a FIFO as its name alone).
std::string Everything(const Workspace& ws) {
  std::string all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ws.Dir)) {
    all += e.path().string() + "|";
    if (e.is_regular_file()) all += ReadFileBytes(e.path().string()) + "|";
  }
  return all;
}

// One line on standard error, the status, and the area as it was.
TEST_P(MsgShowRefusalTest, SaysWhyInOneLineAndLeavesTheAreaAsItWas) {
  const ShowRefusalRow& r = GetParam();
  Workspace ws = BadAreas();
  std::string before = Everything(ws);
  std::vector<std::string> argv = {MsgShowProgram()};
  argv.insert(argv.end(), r.Words.begin(), r.Words.end());
  RunOutput run = RunProgram(argv, ws.Dir, 0, {"MSGBASE_LOCK_WAIT=0"});
  EXPECT_EQ(run.Status, r.Status);
  EXPECT_EQ(run.Stderr, r.Stderr);
  EXPECT_EQ(run.Stdout, r.Stdout);
  EXPECT_EQ(Everything(ws), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MsgShowRefusalTest,
    testing::Values(
        ShowRefusalRow{"MissingArea",
                       {"NOAREA"},
                       1,
                       "msgshow: the message area NOAREA: No such file or directory\n"},
        ShowRefusalRow{
            "NoSuchMessage", {"area", "9"}, 1, "msgshow: no message 9 in area\n"},
        ShowRefusalRow{"TheHighWaterMark",
                       {"AREA", "1"},
                       1,
                       "msgshow: no message 1 in AREA (1.msg is the tossers' high-water "
                       "mark)\n"},
        ShowRefusalRow{
            "AnEmptyJamSlot", {"files", "2"}, 1, "msgshow: no message 2 in files\n"},
        ShowRefusalRow{"NotANumber",
                       {"AREA", "2x"},
                       2,
                       "msgshow: \"2x\" is no message number (1 to 2147483647)\n"},
        ShowRefusalRow{"Zero",
                       {"AREA", "0"},
                       2,
                       "msgshow: \"0\" is no message number (1 to 2147483647)\n"},
        ShowRefusalRow{
            "TooLarge",
            {"AREA", "99999999999"},
            2,
            "msgshow: \"99999999999\" is no message number (1 to 2147483647)\n"},
        ShowRefusalRow{"NoArgument", {}, 2, "msgshow: usage: msgshow AREA [N]\n"},
        ShowRefusalRow{
            "ThreeWords", {"AREA", "2", "3"}, 2, "msgshow: usage: msgshow AREA [N]\n"},
        ShowRefusalRow{
            "AnOption",
            {"-x", "AREA"},
            2,
            "msgshow: unknown option \"-x\" (a path that begins with - goes after "
            "--)\n"},
        ShowRefusalRow{
            "CutShortMessage",
            {"AREA", "3"},
            1,
            "msgshow: message 3 in AREA cannot be read: 3.msg is cut short within "
            "its 190-byte header\n"},
        ShowRefusalRow{
            "AFifoForAMessage",
            {"AREA", "4"},
            1,
            "msgshow: message 4 in AREA cannot be read: AREA/4.msg is not a file\n"},
        // The list shows what it can read and says what it cannot.
        ShowRefusalRow{
            "AListWithDamage",
            {"AREA"},
            1,
            "msgshow: 2 messages in AREA cannot be read\n",
            kListHead +
                "    2 07 Mar 91  09:05:00 PROCLAM V1.1   SYSOP      ALPHA    ZIP  Pvt "
                "Loc\n"
                "    3 (damaged: 3.msg is cut short within its 190-byte header)\n"
                "    4 (damaged: AREA/4.msg is not a file)\n"},
        ShowRefusalRow{
            "ADamagedJamIndex",
            {"bad"},
            1,
            "msgshow: the JAM area bad.jhr is damaged: the index ends in a partial "
            "record\n"}),
    test_rows::ByRowName());

// A JAM import in progress (its lock held) is waited for, up to MSGBASE_LOCK_WAIT.
TEST(MsgShowLock, WaitsForAJamImportThenGivesUp) {
  Workspace ws = BadAreas();
  HeldLock lock(ws.Path("files.jhr"));
  RunOutput run =
      RunProgram({MsgShowProgram(), "files"}, ws.Dir, 0, {"MSGBASE_LOCK_WAIT=0"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr,
            "msgshow: files.jhr is locked by another program; gave up after 0 seconds\n");
  EXPECT_EQ(run.Stdout, "");
}

}  // namespace

}  // namespace msgbase
