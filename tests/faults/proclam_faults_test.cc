// The announcer under real faults, one row per way a run can fail: the report on
// standard output, the exit status, what is left on disk, and what the next run (with
// the fault gone) announces. The fixed-clock build runs with the recording command
// interpreter, so that every byte of FILEMESS.UTI and PROCLAM.DAT is known beforehand.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "proclam_runs.h"
#include "test_rows.h"
#include "text_file.h"

using namespace common;

namespace {

using namespace proclam_test;
using namespace fault_test;

// The later run of every row: the previous snapshot holds ALPHA.ZIP, README and
// KEEP.TXT; the listing shows ALPHA with another size, KEEP unchanged, four new files
// and README with another date. Seven snapshot lines, six messages.
const std::vector<std::string> kPrevious = {EntryLine("ALPHA", "ZIP", "12345", "3-05-91"),
                                            EntryLine("KEEP", "TXT", "5", "3-01-91"),
                                            EntryLine("README", "", "1024", "2-28-91")};
const std::vector<std::string> kListed = {
    EntryLine("ALPHA", "ZIP", "12346", "3-05-91"),
    EntryLine("KEEP", "TXT", "5", "3-01-91"),
    EntryLine("NEW1", "TXT", "10", "3-06-91"),
    EntryLine("NEW2", "TXT", "20", "3-06-91"),
    EntryLine("NEW3", "TXT", "30", "3-06-91"),
    EntryLine("NEW4", "TXT", "40", "3-06-91"),
    EntryLine("README", "", "1024", "2-27-91", "8:00a")};
constexpr int kMessageCount = 6;
const std::string kOldMessages = "old messages\r\n";

const std::string kHighCall = "COMSPEC [/C U\\UTIHIGH M.DEF HIGHNUM.TXT]\n";
const std::string kDirCall = "COMSPEC [/C DIR FILES > PROCLAM.DIR]\n";
const std::string kImportCall = "COMSPEC [/C U\\UTIIMPRT M.DEF FILEMESS.UTI]\n";

void SetUpRun(const Workspace& ws, bool first_run) {
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  if (!first_run) ws.Write("FILES/PROCLAM.DAT", CrLf(kPrevious));
  ws.Write("LISTING.FIX", ListingOf(kListed));
  ws.Write("HIGHNUM.TXT", "41\r\n");
  ws.Write("FILEMESS.UTI", kOldMessages);
}

// FILEMESS.UTI of the later run without any fault.
const std::string& CompleteMessages() {
  static const std::string messages = [] {
    Workspace ws = MakeWorkspace("FaultReference");
    SetUpRun(ws, false);
    EXPECT_EQ(RunRecorded(ws), 0);
    return ws.Read("FILEMESS.UTI");
  }();
  return messages;
}

const std::string kNewSnapshot = CrLf(kListed);

// Runs the fixed-clock announcer in the workspace with a fault and the given COMSPEC.
int RunFaulty(const Workspace& ws, const Fault& fault, const std::string& comspec) {
  RunOptions options;
  options.Argv = {FixedClockProgram()};
  options.Directory = ws.Dir;
  options.Env = FaultEnv(fault);
  options.Env.push_back("COMSPEC=" + comspec);
  options.StdoutFile = ws.Stdout;
  return RunWithoutTerminal(options);
}

// What a row changes in the workspace besides the fault of the library.
enum Tweak {
  kNoTweak,
  kConfigIsKernelMemory,    // PROCLAM.DEF is /proc/self/mem: every read is an I/O error
  kHighNumIsKernelMemory,   // the same for HIGHNUM.TXT
  kPreviousIsKernelMemory,  // the same for the previous snapshot
  kListingIsKernelMemory,   // the same for PROCLAM.DIR, and no listing is written
  kMessageFileReadOnly,     // FILEMESS.UTI without write permission
  kListingReadOnly,         // a read-only PROCLAM.DIR that cannot be deleted
  kListingIsDirectory,      // PROCLAM.DIR is a directory
  kNoComspec,               // COMSPEC empty
  kComspecNamesNothing,     // COMSPEC names no program
  kStaleListing,            // COMSPEC empty, a PROCLAM.DIR of an earlier run is there
};

// PROCLAM.DAT afterwards: the previous snapshot in place; moved aside by a later run
// that did not end, and still the baseline of the next run; none; the new snapshot.
enum Snap { kPreviousSnap, kKeptSnap, kNoSnap, kNewSnap, kSnapNotChecked };
enum Mess { kOldMess, kEmptyMess, kMessPrefix, kMessFlushed, kAllMess };
enum Calls { kNoCalls, kDirOnly, kHighOnly, kHighAndDir, kAllCalls };

constexpr int kNoNextRun = -1;

// A row names only what differs from a later run that no fault or change stops and that
// leaves the previous snapshot in place, FILEMESS.UTI empty, no outside program called
// and no listing behind, followed by a next run that posts all six messages.
struct FaultCase {
  const char* Name;
  bool FirstRun = false;
  Fault Injected = {};
  Tweak Change = kNoTweak;
  // The exit status and the error number of the report; 0: a normal end.
  int Error = 0;
  Snap Snapshot = kPreviousSnap;  // PROCLAM.DAT afterwards
  Mess Messages = kEmptyMess;     // FILEMESS.UTI afterwards
  // kMessPrefix: bytes of the complete file; kMessFlushed: the messages handed to the
  // buffer, of which whole 128-byte blocks remain.
  long MessageBytes = 0;
  Calls Called = kNoCalls;   // the outside programs that ran
  bool ListingLeft = false;  // PROCLAM.DIR stays in the current directory
  // Messages of the next run without the fault; kNoNextRun: not run.
  int NextMessages = kMessageCount;
  const char* Report = nullptr;  // Error 1: the report line (without CR LF)
};

const char* const kListingFailed =
    "Listing failed (status 1): nothing announced, the next run tries again.";

using test_rows::PrintTo;

void Apply(const Workspace& ws, Tweak tweak, std::string& comspec) {
  namespace fs = std::filesystem;
  switch (tweak) {
    case kNoTweak:
      break;
    case kConfigIsKernelMemory:
      fs::remove(ws.Path("PROCLAM.DEF"));
      fs::create_symlink("/proc/self/mem", ws.Path("PROCLAM.DEF"));
      break;
    case kHighNumIsKernelMemory:
      fs::remove(ws.Path("HIGHNUM.TXT"));
      fs::create_symlink("/proc/self/mem", ws.Path("HIGHNUM.TXT"));
      break;
    case kPreviousIsKernelMemory:
      fs::remove(ws.Path("FILES/PROCLAM.DAT"));
      fs::create_symlink("/proc/self/mem", ws.Path("FILES/PROCLAM.DAT"));
      break;
    case kListingIsKernelMemory:
      fs::remove(ws.Path("LISTING.FIX"));
      fs::create_symlink("/proc/self/mem", ws.Path("PROCLAM.DIR"));
      break;
    case kMessageFileReadOnly:
      ASSERT_EQ(chmod(ws.Path("FILEMESS.UTI").c_str(), 0444), 0);
      break;
    case kListingReadOnly:
      // The same listing as the interpreter writes, whether or not it can replace it.
      ws.Write("PROCLAM.DIR", ws.Read("LISTING.FIX"));
      ASSERT_EQ(chmod(ws.Path("PROCLAM.DIR").c_str(), 0444), 0);
      break;
    case kListingIsDirectory:
      fs::create_directory(ws.Path("PROCLAM.DIR"));
      break;
    case kNoComspec:
      comspec = "";
      break;
    case kComspecNamesNothing:
      comspec = ws.Root + "/no/such/interpreter";
      break;
    case kStaleListing:
      comspec = "";
      ws.Write("PROCLAM.DIR", ws.Read("LISTING.FIX"));
      break;
  }
}

std::string ExpectedCalls(Calls calls) {
  switch (calls) {
    case kNoCalls:
      return "";
    case kDirOnly:
      return kDirCall;
    case kHighOnly:
      return kHighCall;
    case kHighAndDir:
      return kHighCall + kDirCall;
    case kAllCalls:
      return kHighCall + kDirCall + kImportCall;
  }
  return "";
}

// The bytes of the first count messages of a FILEMESS.UTI.
std::size_t MessageEnd(const std::string& messages, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = messages.find("\xFF\r\n", end) + 3;
  return end;
}

void ExpectLeftOnDisk(const Workspace& ws, const FaultCase& c) {
  const std::string& complete = CompleteMessages();
  switch (c.Snapshot) {
    case kPreviousSnap:
      EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), CrLf(kPrevious));
      break;
    case kKeptSnap:
      EXPECT_FALSE(ws.Exists("FILES/PROCLAM.DAT"));
      EXPECT_EQ(ws.Read("FILES/.PROCLAM.OLD"), CrLf(kPrevious));
      break;
    case kNoSnap:
      EXPECT_FALSE(ws.Exists("FILES/PROCLAM.DAT"));
      EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.OLD"));
      break;
    case kNewSnap:
      EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), kNewSnapshot);
      EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.OLD"));
      break;
    case kSnapNotChecked:
      break;
  }
  switch (c.Messages) {
    case kOldMess:
      EXPECT_EQ(ws.Read("FILEMESS.UTI"), kOldMessages);
      break;
    case kEmptyMess:
      EXPECT_TRUE(ws.Exists("FILEMESS.UTI"));
      EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
      break;
    case kMessPrefix:
      EXPECT_EQ(ws.Read("FILEMESS.UTI"),
                complete.substr(0, static_cast<std::size_t>(c.MessageBytes)));
      break;
    case kMessFlushed:
      EXPECT_EQ(
          ws.Read("FILEMESS.UTI"),
          Flushed(complete, MessageEnd(complete, static_cast<int>(c.MessageBytes))));
      break;
    case kAllMess:
      EXPECT_EQ(ws.Read("FILEMESS.UTI"), complete);
      break;
  }
  EXPECT_EQ(ws.Read("CALLS.LOG"), ExpectedCalls(c.Called));
  EXPECT_EQ(ws.Exists("PROCLAM.DIR"), c.ListingLeft);
  EXPECT_EQ(ws.Read("HIGHNUM.TXT"), c.Change == kHighNumIsKernelMemory ? "" : "41\r\n");
}

class ProclamFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ProclamFault, ReportStatusAndFilesLeft) {
  const FaultCase& c = GetParam();
  ASSERT_FALSE(CompleteMessages().empty());
  Workspace ws = MakeWorkspace(c.Name);
  SetUpRun(ws, c.FirstRun);
  std::string comspec = RecordingComspec();
  Apply(ws, c.Change, comspec);

  EXPECT_EQ(RunFaulty(ws, c.Injected, comspec), c.Error);
  if (c.Report != nullptr)
    EXPECT_EQ(ReadFileBytes(ws.Stdout), std::string(c.Report) + "\r\n");
  else if (c.Error != 0)
    ExpectFailureReport(ws, c.Error);
  else
    EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  ExpectLeftOnDisk(ws, c);

  if (c.NextMessages == kNoNextRun) return;
  // The next run, with the fault gone and the directory unchanged.
  std::filesystem::remove(ws.Path("CALLS.LOG"));
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_EQ(MessagesOf(ws.Read("FILEMESS.UTI")).size(),
            static_cast<std::size_t>(c.NextMessages));
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), kNewSnapshot);
  EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.OLD"));
  EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.NEW"));
}

Fault On(const char* file, const char* op, const char* error, long skip = 0,
         long long after = 0) {
  return Fault{file, op, error, skip, after};
}

Fault Once(const char* file, const char* op, const char* error, long skip = 0) {
  return Fault{file, op, error, skip, 0, 1};
}

// Opens of PROCLAM.DAT in a later run: the existence test, the load of the previous
// snapshot. Opens of the new snapshot: its creation, its reading for the changes.
constexpr long kLoadOpen = 1;
constexpr long kWalkOpen = 1;
constexpr const char* kNew = ".PROCLAM.NEW";

INSTANTIATE_TEST_SUITE_P(
    Rows, ProclamFault,
    ::testing::Values(
        // PROCLAM.DEF that cannot be opened counts as missing: the help text.
        FaultCase{.Name = "ConfigOpenDenied",
                  .Injected = On("PROCLAM.DEF", "open", "EACCES"),
                  .Messages = kOldMess,
                  .NextMessages = kNoNextRun},
        FaultCase{.Name = "ConfigNoDescriptorLeft",
                  .Injected = On("PROCLAM.DEF", "open", "EMFILE"),
                  .Messages = kOldMess,
                  .NextMessages = kNoNextRun},
        // Reading PROCLAM.DEF fails: nothing changed.
        FaultCase{.Name = "ConfigReadIoError",
                  .Injected = On("PROCLAM.DEF", "read", "EIO"),
                  .Error = 162,
                  .Messages = kOldMess},
        FaultCase{.Name = "ConfigReadIoErrorInLine2",
                  .Injected = On("PROCLAM.DEF", "read", "EIO", 0, 8),
                  .Error = 162,
                  .Messages = kOldMess},
        FaultCase{.Name = "ConfigKernelIoError",
                  .Change = kConfigIsKernelMemory,
                  .Error = 162,
                  .Messages = kOldMess,
                  .NextMessages = kNoNextRun},
        FaultCase{.Name = "ConfigOpenAfterExistenceTestNoDescriptor",
                  .Injected = On("PROCLAM.DEF", "open", "EMFILE", 1),
                  .Error = 4,
                  .Messages = kOldMess},
        FaultCase{.Name = "ConfigOpenAfterExistenceTestGone",
                  .Injected = Once("PROCLAM.DEF", "open", "ENOENT", 1),
                  .Error = 2,
                  .Messages = kOldMess},
        FaultCase{.Name = "ConfigCloseIoError",
                  .Injected = On("PROCLAM.DEF", "close", "EIO", 1),
                  .Error = 162,
                  .Messages = kOldMess},
        // FILEMESS.UTI cannot be created: nothing changed.
        FaultCase{.Name = "MessageFileReadOnly",
                  .Change = kMessageFileReadOnly,
                  .Error = 5,
                  .Messages = kOldMess,
                  .NextMessages = kNoNextRun},
        FaultCase{.Name = "MessageFileReadOnlyFileSystem",
                  .Injected = On("FILEMESS.UTI", "open", "EROFS"),
                  .Error = 5,
                  .Messages = kOldMess},
        FaultCase{.Name = "MessageFileDirectoryDenied",
                  .Injected = On("FILEMESS.UTI", "open", "EACCES"),
                  .Error = 5,
                  .Messages = kOldMess},
        FaultCase{.Name = "MessageFileNoDescriptor",
                  .Injected = On("FILEMESS.UTI", "open", "EMFILE"),
                  .Error = 4,
                  .Messages = kOldMess},
        FaultCase{.Name = "MessageFileNoRoomInDirectory",
                  .Injected = On("FILEMESS.UTI", "open", "ENOSPC"),
                  .Error = 101,
                  .Messages = kOldMess},
        // The HIGH step fails: FILEMESS.UTI empty, the previous snapshot untouched, so
        // the next run finds every change again.
        FaultCase{.Name = "HighNumOpenDenied",
                  .Injected = On("HIGHNUM.TXT", "open", "EACCES"),
                  .Error = 5,
                  .Called = kHighOnly},
        FaultCase{.Name = "HighNumNoDescriptor",
                  .Injected = On("HIGHNUM.TXT", "open", "EMFILE"),
                  .Error = 4,
                  .Called = kHighOnly},
        FaultCase{.Name = "HighNumReadIoError",
                  .Injected = On("HIGHNUM.TXT", "read", "EIO"),
                  .Error = 162,
                  .Called = kHighOnly},
        FaultCase{.Name = "HighNumReadIoErrorInNumber",
                  .Injected = On("HIGHNUM.TXT", "read", "EIO", 0, 1),
                  .Error = 162,
                  .Called = kHighOnly},
        FaultCase{.Name = "HighNumKernelIoError",
                  .Change = kHighNumIsKernelMemory,
                  .Error = 162,
                  .Called = kHighOnly,
                  .NextMessages = kNoNextRun},
        FaultCase{.Name = "HighNumCloseIoError",
                  .Injected = On("HIGHNUM.TXT", "close", "EIO"),
                  .Error = 162,
                  .Called = kHighOnly},
        // A transient error testing for the snapshot is a failure, not a first run: the
        // snapshot stays and the next run announces every change. Only "no such file"
        // makes a first run, and an interrupted test is made again.
        FaultCase{.Name = "PreviousExistenceTestIoError",
                  .Injected = Once("PROCLAM.DAT", "open", "EIO"),
                  .Error = 162},
        FaultCase{.Name = "PreviousExistenceTestNoDescriptor",
                  .Injected = Once("PROCLAM.DAT", "open", "EMFILE"),
                  .Error = 4},
        FaultCase{.Name = "PreviousExistenceTestSystemFileTableFull",
                  .Injected = Once("PROCLAM.DAT", "open", "ENFILE"),
                  .Error = 4},
        FaultCase{.Name = "PreviousExistenceTestDenied",
                  .Injected = Once("PROCLAM.DAT", "open", "EACCES"),
                  .Error = 5},
        FaultCase{.Name = "PreviousExistenceTestInterrupted",
                  .Injected = Once("PROCLAM.DAT", "open", "4"),
                  .Snapshot = kNewSnap,
                  .Messages = kAllMess,
                  .Called = kAllCalls,
                  .NextMessages = 0},
        // Loading the previous snapshot fails before it is moved aside: it stays.
        FaultCase{.Name = "PreviousOpenNoDescriptor",
                  .Injected = On("PROCLAM.DAT", "open", "EMFILE", kLoadOpen),
                  .Error = 4,
                  .Called = kHighOnly},
        FaultCase{.Name = "PreviousReadIoError",
                  .Injected = On("PROCLAM.DAT", "read", "EIO", kLoadOpen),
                  .Error = 162,
                  .Called = kHighOnly},
        FaultCase{.Name = "PreviousReadIoErrorInLine2",
                  .Injected = On("PROCLAM.DAT", "read", "EIO", kLoadOpen, 50),
                  .Error = 162,
                  .Called = kHighOnly},
        // The end test after the first line fails.
        FaultCase{.Name = "PreviousEndTestIoError",
                  .Injected = On("PROCLAM.DAT", "read", "EIO", kLoadOpen, 41),
                  .Error = 162,
                  .Called = kHighOnly},
        // A symbolic link is no snapshot of the announcer's own.
        FaultCase{.Name = "PreviousIsSymbolicLink",
                  .Change = kPreviousIsKernelMemory,
                  .Error = 5,
                  .Snapshot = kSnapNotChecked,
                  .NextMessages = kNoNextRun},
        FaultCase{.Name = "PreviousCloseIoError",
                  .Injected = On("PROCLAM.DAT", "close", "EIO", kLoadOpen),
                  .Error = 162,
                  .Called = kHighOnly},
        FaultCase{.Name = "PreviousMoveAsideIoError",
                  .Injected = On("PROCLAM.DAT", "rename", "EIO"),
                  .Error = 162,
                  .Called = kHighOnly},
        FaultCase{.Name = "PreviousMoveAsideReadOnlyFileSystem",
                  .Injected = On("PROCLAM.DAT", "rename", "EROFS"),
                  .Error = 5,
                  .Called = kHighOnly},
        // From here on the previous snapshot is kept aside until the run has posted
        // what it found: whatever stops the run, the next one announces every change.
        FaultCase{.Name = "NoComspecLaterRun",
                  .Change = kNoComspec,
                  .Error = 2,
                  .Snapshot = kKeptSnap},
        FaultCase{.Name = "ComspecNamesNoProgram",
                  .Change = kComspecNamesNothing,
                  .Error = 2,
                  .Snapshot = kKeptSnap},
        // The interpreter cannot write its listing and says so with its status.
        FaultCase{.Name = "ListingIsDirectory",
                  .Change = kListingIsDirectory,
                  .Error = 1,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true,
                  .NextMessages = kNoNextRun,
                  .Report = kListingFailed},
        FaultCase{.Name = "ListingOpenDenied",
                  .Injected = On("PROCLAM.DIR", "open", "EACCES"),
                  .Error = 5,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "ListingOpenNoDescriptor",
                  .Injected = On("PROCLAM.DIR", "open", "EMFILE"),
                  .Error = 4,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        // The kernel's open-file limit reached once the listing is open: the snapshot
        // cannot be created.
        FaultCase{.Name = "SnapshotCreateOverOpenFileLimit",
                  .Injected = On("PROCLAM.DIR", "limit", "0"),
                  .Error = 4,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "SnapshotCreateReadOnlyFileSystem",
                  .Injected = On(kNew, "open", "EROFS"),
                  .Error = 5,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "SnapshotCreateNoRoomInDirectory",
                  .Injected = On(kNew, "open", "ENOSPC"),
                  .Error = 101,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        // Inside the listing, after the new snapshot was created: it is never used.
        FaultCase{.Name = "ListingReadIoError",
                  .Injected = On("PROCLAM.DIR", "read", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "ListingKernelIoError",
                  .Change = kListingIsKernelMemory,
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true,
                  .NextMessages = kNoNextRun},
        FaultCase{.Name = "SnapshotWriteDiskFull",
                  .Injected = On(kNew, "write", "ENOSPC"),
                  .Error = 101,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "SnapshotWriteDiskFullInLine4",
                  .Injected = On(kNew, "write", "ENOSPC", 0, 150),
                  .Error = 101,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "SnapshotWriteIoError",
                  .Injected = On(kNew, "write", "EIO", 0, 128),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "SnapshotSyncIoError",
                  .Injected = On(kNew, "fsync", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "SnapshotCloseIoError",
                  .Injected = On(kNew, "close", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "ListingCloseIoError",
                  .Injected = On("PROCLAM.DIR", "close", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "ListingDeleteReadOnly",
                  .Change = kListingReadOnly,
                  .Error = 5,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true,
                  .NextMessages = kNoNextRun},
        FaultCase{.Name = "ListingDeleteIoError",
                  .Injected = On("PROCLAM.DIR", "unlink", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir,
                  .ListingLeft = true},
        FaultCase{.Name = "NewSnapshotOpenNoDescriptor",
                  .Injected = On(kNew, "open", "EMFILE", kWalkOpen),
                  .Error = 4,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir},
        FaultCase{.Name = "NewSnapshotReadIoError",
                  .Injected = On(kNew, "read", "EIO", kWalkOpen),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Called = kHighAndDir},
        // The end test after the first line (ALPHA, one message in the buffer) fails.
        FaultCase{.Name = "NewSnapshotEndTestIoError",
                  .Injected = On(kNew, "read", "EIO", kWalkOpen, 41),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Messages = kMessFlushed,
                  .MessageBytes = 1,
                  .Called = kHighAndDir},
        // Three lines of the new snapshot read (ALPHA, KEEP, NEW1): two messages went
        // into the buffer, of which only whole 128-byte blocks reached the disk.
        FaultCase{.Name = "NewSnapshotReadIoErrorInLine4",
                  .Injected = On(kNew, "read", "EIO", kWalkOpen, 129),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Messages = kMessFlushed,
                  .MessageBytes = 2,
                  .Called = kHighAndDir},
        FaultCase{.Name = "NewSnapshotCloseIoError",
                  .Injected = On(kNew, "close", "EIO", kWalkOpen),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Messages = kMessFlushed,
                  .MessageBytes = kMessageCount,
                  .Called = kHighAndDir},
        FaultCase{.Name = "MessageWriteDiskFull",
                  .Injected = On("FILEMESS.UTI", "write", "ENOSPC"),
                  .Error = 101,
                  .Snapshot = kKeptSnap,
                  .Messages = kMessPrefix,
                  .Called = kHighAndDir},
        FaultCase{.Name = "MessageWriteIoError",
                  .Injected = On("FILEMESS.UTI", "write", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Messages = kMessPrefix,
                  .Called = kHighAndDir},
        FaultCase{.Name = "MessageCloseIoError",
                  .Injected = On("FILEMESS.UTI", "close", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Messages = kAllMess,
                  .Called = kHighAndDir},
        // Putting the new snapshot in place fails after the import has posted: the
        // next run announces the same changes again (the window of a duplicate).
        FaultCase{.Name = "NewSnapshotNotPutInPlace",
                  .Injected = On(kNew, "rename", "EIO"),
                  .Error = 162,
                  .Snapshot = kKeptSnap,
                  .Messages = kAllMess,
                  .Called = kAllCalls},
        // An old listing never stands in for the missing interpreter.
        FaultCase{.Name = "StaleListingWithoutComspec",
                  .Change = kStaleListing,
                  .Error = 2,
                  .Snapshot = kKeptSnap,
                  .ListingLeft = true},
        // First runs.
        FaultCase{.Name = "FirstRunMessageCloseIoError",
                  .FirstRun = true,
                  .Injected = On("FILEMESS.UTI", "close", "EIO"),
                  .Error = 162,
                  .Snapshot = kNoSnap,
                  .NextMessages = 0},
        FaultCase{.Name = "FirstRunSnapshotCreateReadOnlyFileSystem",
                  .FirstRun = true,
                  .Injected = On(kNew, "open", "EROFS"),
                  .Error = 5,
                  .Snapshot = kNoSnap,
                  .Called = kDirOnly,
                  .ListingLeft = true,
                  .NextMessages = 0},
        // A first run whose snapshot could not be written whole leaves none: the next
        // run is a first run again, and announces nothing.
        FaultCase{.Name = "FirstRunSnapshotWriteDiskFull",
                  .FirstRun = true,
                  .Injected = On(kNew, "write", "ENOSPC", 0, 100),
                  .Error = 101,
                  .Snapshot = kNoSnap,
                  .Called = kDirOnly,
                  .ListingLeft = true,
                  .NextMessages = 0},
        FaultCase{.Name = "FirstRunSnapshotNotPutInPlace",
                  .FirstRun = true,
                  .Injected = On(kNew, "rename", "EIO"),
                  .Error = 162,
                  .Snapshot = kNoSnap,
                  .Called = kDirOnly,
                  .NextMessages = 0}),
    test_rows::ByRowName());

// A full disk (or a failing drive) while FILEMESS.UTI is written, at every kind of
// place: the file keeps exactly the bytes the disk took, no import runs, the previous
// snapshot stays the baseline, and the next run posts every change once.
struct DiskFullCase {
  const char* Name;
  int Messages;    // the disk takes the bytes of this many complete messages...
  long long Plus;  // ...and so many more (negative: fewer)
  const char* Errno;
  int Error;
};

class MessageFileDiskFull : public ::testing::TestWithParam<DiskFullCase> {};

// What stays after a later run that stopped before its import: the previous snapshot,
// moved aside; the next run posts the six messages and puts the new snapshot in place.
void ExpectBaselineKeptAndNextRunPostsAll(const Workspace& ws) {
  EXPECT_FALSE(ws.Exists("FILES/PROCLAM.DAT"));
  EXPECT_EQ(ws.Read("FILES/.PROCLAM.OLD"), CrLf(kPrevious));
  std::filesystem::remove(ws.Path("CALLS.LOG"));
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), CompleteMessages());
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall + kImportCall);
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), kNewSnapshot);
  EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.OLD"));
}

TEST_P(MessageFileDiskFull, KeepsWhatReachedTheDiskAndTheNextRunPostsAll) {
  const DiskFullCase& c = GetParam();
  const std::string& complete = CompleteMessages();
  ASSERT_GT(complete.size(), 4 * 128u);
  long long taken = static_cast<long long>(MessageEnd(complete, c.Messages)) + c.Plus;
  ASSERT_GE(taken, 0);
  ASSERT_LT(taken, static_cast<long long>(complete.size()));
  Workspace ws = MakeWorkspace(c.Name);
  SetUpRun(ws, false);

  EXPECT_EQ(
      RunFaulty(ws, On("FILEMESS.UTI", "write", c.Errno, 0, taken), RecordingComspec()),
      c.Error);
  ExpectFailureReport(ws, c.Error);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), complete.substr(0, static_cast<std::size_t>(taken)));
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall);
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  ExpectBaselineKeptAndNextRunPostsAll(ws);
}

INSTANTIATE_TEST_SUITE_P(
    Places, MessageFileDiskFull,
    ::testing::Values(DiskFullCase{"FirstBlock", 0, 0, "ENOSPC", 101},
                      DiskFullCase{"OneByte", 0, 1, "ENOSPC", 101},
                      DiskFullCase{"InFirstBlock", 0, 127, "ENOSPC", 101},
                      DiskFullCase{"OneBlock", 0, 128, "ENOSPC", 101},
                      DiskFullCase{"OneBlockAndOneByte", 0, 129, "ENOSPC", 101},
                      DiskFullCase{"TwoBlocks", 0, 256, "ENOSPC", 101},
                      DiskFullCase{"AfterFirstMessage", 1, 0, "ENOSPC", 101},
                      DiskFullCase{"InSecondMessage", 1, 40, "ENOSPC", 101},
                      DiskFullCase{"BeforeLastMessage", kMessageCount - 1, 0, "ENOSPC",
                                   101},
                      // The last bytes go out when the file is closed.
                      DiskFullCase{"AtClose", kMessageCount, -1, "ENOSPC", 101},
                      DiskFullCase{"LastBlockAtClose", kMessageCount, -5, "ENOSPC", 101},
                      DiskFullCase{"DriveFailsInFirstBlock", 0, 0, "EIO", 162},
                      DiskFullCase{"DriveFailsInThirdMessage", 2, 60, "EIO", 162},
                      DiskFullCase{"DriveFailsAtClose", kMessageCount, -1, "EIO", 162},
                      DiskFullCase{"QuotaFull", 3, 0, "EDQUOT", 101}),
    test_rows::ByRowName());

// A disk that takes exactly what is written is no failure: the messages are imported.
TEST(MessageFileDiskFull, ExactlyFullDiskIsNoFailure) {
  const std::string& complete = CompleteMessages();
  Workspace ws = MakeWorkspace("ExactlyFull");
  SetUpRun(ws, false);
  EXPECT_EQ(RunFaulty(ws,
                      On("FILEMESS.UTI", "write", "ENOSPC", 0,
                         static_cast<long long>(complete.size())),
                      RecordingComspec()),
            0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), complete);
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall + kImportCall);
}

// The drive fails while the listing is read, after some of its file lines: the new
// snapshot, cut, is never used, and the previous one stays the baseline.
struct ListingFaultCase {
  const char* Name;
  int LinesRead;  // file lines read whole, with the first character after them
};

class ListingReadFails : public ::testing::TestWithParam<ListingFaultCase> {};

TEST_P(ListingReadFails, PreviousSnapshotStaysTheBaseline) {
  const ListingFaultCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  SetUpRun(ws, false);
  std::string listing = ws.Read("LISTING.FIX");
  std::size_t first = listing.find(kListed[0]);
  ASSERT_NE(first, std::string::npos);
  std::size_t copied = 0;
  for (int i = 0; i < c.LinesRead; ++i)
    copied += kListed[static_cast<std::size_t>(i)].size() + 2;
  long long after = static_cast<long long>(first + copied) + 1;

  EXPECT_EQ(RunFaulty(ws, On("PROCLAM.DIR", "read", "EIO", 0, after), RecordingComspec()),
            162);
  ExpectFailureReport(ws, 162);
  // The new snapshot, a file of the announcer's own, gathers whole 64 KiB blocks.
  EXPECT_EQ(ws.Read("FILES/.PROCLAM.NEW"),
            Flushed(kNewSnapshot, copied, kReadBufferSize));
  EXPECT_EQ(ws.Read("PROCLAM.DIR"), listing);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall);
  ExpectBaselineKeptAndNextRunPostsAll(ws);
}

INSTANTIATE_TEST_SUITE_P(Places, ListingReadFails,
                         ::testing::Values(ListingFaultCase{"InFirstFileLine", 0},
                                           ListingFaultCase{"InFourthFileLine", 3},
                                           ListingFaultCase{"InFifthFileLine", 4},
                                           ListingFaultCase{"InSummaryLine", 7}),
                         test_rows::ByRowName());

// The kernel's file size limit stands in for a disk that fills up: it takes the bytes
// up to the limit and refuses the rest. The snapshot and the listing stay below it;
// FILEMESS.UTI keeps exactly the bytes taken, and the next run posts every change.
class MessageFileSizeLimit : public ::testing::TestWithParam<long long> {};

TEST_P(MessageFileSizeLimit, KeepsTheBytesTakenAndTheNextRunPostsAll) {
  long long limit = GetParam();
  const std::string& complete = CompleteMessages();
  ASSERT_LT(limit, static_cast<long long>(complete.size()));
  Workspace ws = MakeWorkspace("SizeLimit");
  SetUpRun(ws, false);
  ASSERT_LT(ws.Read("LISTING.FIX").size(), static_cast<std::size_t>(limit));
  RunOptions options;
  options.Argv = LimitedArgv(FixedClockProgram(), "fsize", limit);
  options.Directory = ws.Dir;
  options.Env = FaultEnv({});
  options.Env.push_back("COMSPEC=" + RecordingComspec());
  options.StdoutFile = ws.Stdout;
  EXPECT_EQ(RunWithoutTerminal(options), 101);
  ExpectFailureReport(ws, 101);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), complete.substr(0, static_cast<std::size_t>(limit)));
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall);
  ExpectBaselineKeptAndNextRunPostsAll(ws);
}

INSTANTIATE_TEST_SUITE_P(Limits, MessageFileSizeLimit, ::testing::Values(512, 600, 777));

// The report cannot be written either (standard output on a full device): the exit
// status still gives the error number.
TEST(FailureReportLost, ExitStatusStillGivesTheError) {
  Workspace ws = MakeWorkspace("ReportLost");
  SetUpRun(ws, false);
  RunOptions options;
  options.Argv = {FixedClockProgram()};
  options.Directory = ws.Dir;
  options.Env = FaultEnv(On("FILEMESS.UTI", "write", "ENOSPC", 0, 300));
  options.Env.push_back("COMSPEC=" + RecordingComspec());
  options.StdoutFile = "/dev/full";
  EXPECT_EQ(RunWithoutTerminal(options), 101);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), CompleteMessages().substr(0, 300));
}

// The terminal fails under the run (every write to it an I/O error): the screen is
// only a report, so the run goes on with its model of the screen and ends normally.
TEST(TerminalFails, RunGoesOnAndImports) {
  Workspace ws = MakeWorkspace("TerminalFails");
  SetUpRun(ws, false);
  RunOptions options;
  options.Argv = {FixedClockProgram()};
  options.Directory = ws.Dir;
  options.Env = FaultEnv(On("tty", "write", "EIO"));
  options.Env.push_back("COMSPEC=" + RecordingComspec());
  options.StdoutFile = ws.Stdout;
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_EQ(ScreenText(session).find("PROCLAM"), std::string::npos);
  EndSession(session);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), CompleteMessages());
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall + kImportCall);
}

// The host's free-space query fails (the real announcer, with the host's clock and
// disk): no failure, the figure reads -1 and the message is complete.
TEST(FreeSpaceQueryFails, FigureIsMinusOne) {
  Workspace ws = MakeWorkspace("FreeSpaceFails");
  SetUpRun(ws, false);
  RunOptions options;
  options.Argv = {ProclamProgram()};
  options.Directory = ws.Dir;
  options.Env = FaultEnv(On("*", "statvfs", "EIO"));
  options.Env.push_back("COMSPEC=" + RecordingComspec());
  options.StdoutFile = ws.Stdout;
  EXPECT_EQ(RunWithoutTerminal(options), 0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(kMessageCount));
  int new_files = 0;
  for (const std::vector<std::string>& message : messages) {
    if (message.size() != 15u) continue;
    ++new_files;
    EXPECT_EQ(message[13], "Space Available in K-Bytes : -1");
  }
  EXPECT_EQ(new_files, 4);
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall + kImportCall);
}

}  // namespace
