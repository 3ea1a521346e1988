// The setup utility under real faults, one row per way a run can fail or stop: the
// report on standard output, the exit status and what UTINAMES.DEF holds afterwards.
// The real trelinit runs in the 80x25 terminal, driven as a user would.

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "fault_run.h"
#include "term_harness.h"
#include "test_rows.h"
#include "trelinit_runs.h"

namespace {

using namespace fault_test;

const std::string kOldNameFile = "OLD CONTENT\r\nOF A FORMER RUN\r\n";
const std::string kLong(80, 'n');

// How far the dialogue gets before the run ends.
enum Stage {
  kNoScreen,   // ends before the first screen
  kAfterPath,  // ends after the path of the list was typed
  kAfterNames  // the two names are asked for (as far as the run gets)
};

enum SetupTweak {
  kNoTweak,
  kListIsKernelMemory,  // CONFMAIL.DEF is /proc/self/mem: every read is an I/O error
  kListIsDevZero,       // CONFMAIL.DEF is a link to /dev/zero, which never ends
  kListIsFifo,          // CONFMAIL.DEF is a FIFO nobody writes
  kListIsSparse,        // CONFMAIL.DEF is 3 GB of NUL bytes, one line without a comma
  kNameFileIsDirectory,
  kListMissing,
};

struct SetupFaultCase {
  const char* Name;
  Fault Injected;
  int Limit;  // open-file limit, 0 for none
  SetupTweak Change;
  std::string List;  // CONFMAIL.DEF
  std::string FullName;
  std::string RemoteName;
  Stage Reached;
  int Error;             // exit status and error number of the report; 0: a normal end
  std::string NameFile;  // UTINAMES.DEF afterwards
};

using test_rows::PrintTo;

class TrelinitFault : public ::testing::TestWithParam<SetupFaultCase> {};

TEST_P(TrelinitFault, ReportStatusAndNameFile) {
  const SetupFaultCase& c = GetParam();
  std::string dir = MakeSetupDir(c.Name);
  WriteFileBytes(dir + "/CONFMAIL.DEF", c.List);
  if (c.Change == kListIsKernelMemory) {
    std::filesystem::remove(dir + "/CONFMAIL.DEF");
    std::filesystem::create_symlink("/proc/self/mem", dir + "/CONFMAIL.DEF");
  } else if (c.Change == kListIsDevZero) {
    std::filesystem::remove(dir + "/CONFMAIL.DEF");
    std::filesystem::create_symlink("/dev/zero", dir + "/CONFMAIL.DEF");
  } else if (c.Change == kListIsSparse) {
    std::filesystem::resize_file(dir + "/CONFMAIL.DEF", 0);
    std::filesystem::resize_file(dir + "/CONFMAIL.DEF", 3ULL << 30);
  } else if (c.Change == kListIsFifo) {
    std::filesystem::remove(dir + "/CONFMAIL.DEF");
    ASSERT_EQ(mkfifo((dir + "/CONFMAIL.DEF").c_str(), 0644), 0);
  } else if (c.Change == kListMissing) {
    std::filesystem::remove(dir + "/CONFMAIL.DEF");
  } else if (c.Change == kNameFileIsDirectory) {
    std::filesystem::remove(dir + "/UTINAMES.DEF");
    std::filesystem::create_directory(dir + "/UTINAMES.DEF");
  }
  RunOptions options;
  options.Argv = LimitedArgv(TrelinitProgram(), "nofile", c.Limit);
  options.Directory = dir;
  options.Env = FaultEnv(c.Injected);
  options.StdoutFile = dir + "/stdout.txt";
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  if (c.Reached >= kAfterPath) {
    PassPages(session);
    Answer(session, "CONFMAIL.DEF");
  }
  if (c.Reached >= kAfterNames) {
    ASSERT_TRUE(WaitForRow(session, 11, "->"));
    Answer(session, c.FullName);
    // A full disk can end the run as soon as the full name is written.
    if (WaitForRow(session, 9, "Enter you Remote Name") && WaitForRow(session, 10, "->"))
      Answer(session, c.RemoteName);
  }
  // 3 GB of holes take some seconds to read on a quiet machine and many more on a busy
  // one: the sparse list gets minutes, the other rows the usual wait.
  int wait_ms = c.Change == kListIsSparse ? 240000 : 20000;
  EXPECT_EQ(WaitForExit(session, wait_ms), c.Error) << ScreenText(session);
  std::string report = ReadFileBytes(options.StdoutFile);
  if (c.Error != 0) {
    EXPECT_TRUE(IsFailureReport(report, c.Error)) << report;
  } else {
    EXPECT_EQ(report, "");
  }
  if (c.Reached == kNoScreen) {
    EXPECT_EQ(ScreenText(session).find("TRELLIUM"), std::string::npos);
  }
  // The program's own end after the path: the not-found message.
  if (c.Reached == kAfterPath && c.Error == 0 && c.Change != kListIsSparse) {
    EXPECT_EQ(Row(session, 5), "CONFMAIL.DEF was not Found.  Please create and run");
  }
  if (c.Change == kListIsSparse) {
    EXPECT_NE(ScreenText(session).find("Invalid Format in Line 1"), std::string::npos)
        << ScreenText(session);
  }
  if (c.Change != kNameFileIsDirectory) {
    EXPECT_EQ(NameFileBytes(dir), c.NameFile);
  }
  EndSession(session);
}

Fault On(const char* file, const char* op, const char* error, long skip = 0,
         long long after = 0) {
  return Fault{file, op, error, skip, after};
}

const std::string kList = "USERS,MSGS\r\nUSERS,MSGS\r\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, TrelinitFault,
    ::testing::Values(
        // UTINAMES.DEF cannot be created: the failure report before the first screen.
        SetupFaultCase{"NameFileWriteProtected", On("UTINAMES.DEF", "open", "EROFS"), 0,
                       kNoTweak, kList, "", "", kNoScreen, 5, kOldNameFile},
        SetupFaultCase{"NameFileNoRoomInDirectory", On("UTINAMES.DEF", "open", "ENOSPC"), 0,
                       kNoTweak, kList, "", "", kNoScreen, 101, kOldNameFile},
        SetupFaultCase{"NameFileDenied", On("UTINAMES.DEF", "open", "EACCES"), 0, kNoTweak,
                       kList, "", "", kNoScreen, 5, kOldNameFile},
        SetupFaultCase{"NameFileIsDirectory", {}, 0, kNameFileIsDirectory, kList, "", "",
                       kNoScreen, 5, ""},
        // The terminal holds the one descriptor left.
        SetupFaultCase{"NameFileOverOpenFileLimit", {}, 4, kNoTweak, kList, "", "",
                       kNoScreen, 4, kOldNameFile},
        // The list does not pass the existence test: the not-found end.
        SetupFaultCase{"ListOpenDenied", On("CONFMAIL.DEF", "open", "EACCES"), 0, kNoTweak,
                       kList, "", "", kAfterPath, 0, ""},
        SetupFaultCase{"ListNoDescriptorForExistenceTest", {}, 5, kNoTweak, kList, "", "",
                       kAfterPath, 0, ""},
        SetupFaultCase{"NotFoundEndCloseIoError", On("UTINAMES.DEF", "close", "EIO"), 0,
                       kListMissing, "", "", "", kAfterPath, 162, ""},
        // The list passed the existence test, then cannot be opened or read: the failure
        // rule, and line 1 of the name file, still in its buffer, is lost.
        SetupFaultCase{"ListGoneAfterExistenceTest", On("CONFMAIL.DEF", "open", "ENOENT", 1),
                       0, kNoTweak, kList, "", "", kAfterPath, 2, ""},
        SetupFaultCase{"ListLockedAfterExistenceTest",
                       On("CONFMAIL.DEF", "open", "EACCES", 1), 0, kNoTweak, kList, "", "",
                       kAfterPath, 5, ""},
        SetupFaultCase{"ListNoDescriptorAfterExistenceTest",
                       On("CONFMAIL.DEF", "open", "EMFILE", 1), 0, kNoTweak, kList, "", "",
                       kAfterPath, 4, ""},
        SetupFaultCase{"ListReadIoError", On("CONFMAIL.DEF", "read", "EIO", 1), 0, kNoTweak,
                       kList, "", "", kAfterPath, 162, ""},
        SetupFaultCase{"ListReadIoErrorInLine2", On("CONFMAIL.DEF", "read", "EIO", 1, 14), 0,
                       kNoTweak, kList, "", "", kAfterPath, 162, ""},
        SetupFaultCase{"ListKernelIoError", {}, 0, kListIsKernelMemory, kList, "", "",
                       kAfterPath, 162, ""},
        // A device exists but is not read (it would never end); a FIFO is no file.
        SetupFaultCase{"ListDevZero", {}, 0, kListIsDevZero, kList, "", "", kAfterPath, 5,
                       ""},
        SetupFaultCase{"ListFifo", {}, 0, kListIsFifo, kList, "", "", kAfterPath, 0, ""},
        // Read to its end in bounded memory: its one line has no comma.
        SetupFaultCase{"ListSparse", {}, 0, kListIsSparse, kList, "", "", kAfterPath, 0,
                       "CONFMAIL.DEF\r\n"},
        SetupFaultCase{"ListCloseIoError", On("CONFMAIL.DEF", "close", "EIO", 1), 0,
                       kNoTweak, kList, "", "", kAfterPath, 162, ""},
        SetupFaultCase{"ListCloseIoErrorAfterReport", On("CONFMAIL.DEF", "close", "EIO", 1), 0,
                       kNoTweak, "NOCOMMA\r\n", "", "", kAfterPath, 162, ""},
        // The reports of the check close the name file: line 1 stays, unless the disk
        // is full.
        SetupFaultCase{"FormatReportNameFileDiskFull", On("UTINAMES.DEF", "write", "ENOSPC"),
                       0, kNoTweak, "NOCOMMA\r\n", "", "", kAfterPath, 101, ""},
        SetupFaultCase{"NotFoundReportNameFileDiskFull",
                       On("UTINAMES.DEF", "write", "ENOSPC", 0, 5), 0, kNoTweak,
                       "USERS,NONE\r\n", "", "", kAfterPath, 101, "CONFM"},
        SetupFaultCase{"FormatReportNameFileCloseIoError",
                       On("UTINAMES.DEF", "close", "EIO"), 0, kNoTweak, "NOCOMMA\r\n", "", "",
                       kAfterPath, 162, "CONFMAIL.DEF\r\n"},
        // A failed write or close of the complete name file.
        SetupFaultCase{"NameFileDiskFullAtClose", On("UTINAMES.DEF", "write", "ENOSPC"), 0,
                       kNoTweak, kList, "Sysop", "remote", kAfterNames, 101, ""},
        SetupFaultCase{"NameFileDiskFullInLine3", On("UTINAMES.DEF", "write", "ENOSPC", 0, 25),
                       0, kNoTweak, kList, "Sysop", "remote", kAfterNames, 101,
                       "CONFMAIL.DEF\r\nSYSOP\r\nNETW"},
        // Long answers fill the 128-byte buffer while the remote name is written.
        SetupFaultCase{"NameFileDiskFullInLine5", On("UTINAMES.DEF", "write", "ENOSPC"),
                       0, kNoTweak, kList, kLong, kLong, kAfterNames, 101, ""},
        SetupFaultCase{"NameFileDriveFailsAfterFirstBlock",
                       On("UTINAMES.DEF", "write", "EIO", 0, 128), 0, kNoTweak, kList, kLong,
                       kLong, kAfterNames, 162,
                       CompleteNameFile("CONFMAIL.DEF", std::string(80, 'N'),
                                        std::string(80, 'N')).substr(0, 128)},
        SetupFaultCase{"NameFileCloseIoError", On("UTINAMES.DEF", "close", "EIO"), 0,
                       kNoTweak, kList, "Sysop", "remote", kAfterNames, 162,
                       CompleteNameFile("CONFMAIL.DEF", "SYSOP", "REMOTE")}),
    test_rows::ByRowName());
// clang-format on

}  // namespace
