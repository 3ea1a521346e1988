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
#include "proclam_test_support.h"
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

struct FaultCase {
  const char* Name;
  bool FirstRun;
  Fault Injected;
  Tweak Change;
  int Error;          // exit status and error number of the report; 0: a normal end
  Snap Snapshot;      // PROCLAM.DAT afterwards
  Mess Messages;      // FILEMESS.UTI afterwards
  long MessageBytes;  // kMessPrefix: bytes of the complete file; kMessFlushed: the
                      // messages handed to the buffer, of which whole 128-byte
                      // blocks remain
  Calls Called;       // the outside programs that ran
  bool ListingLeft;   // PROCLAM.DIR stays in the current directory
  int NextMessages;   // messages of the next run without the fault; -1: not run
  const char* Report = nullptr;  // Error 1: the report line (without CR LF)
};

const char* const kListingFailed =
    "Listing failed (status 1): nothing announced, the next run tries again.";

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.Name; }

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

  if (c.NextMessages < 0) return;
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

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, ProclamFault,
    ::testing::Values(
        // PROCLAM.DEF that cannot be opened counts as missing: the help text.
        FaultCase{"ConfigOpenDenied", false, On("PROCLAM.DEF", "open", "EACCES"),
                  kNoTweak, 0, kPreviousSnap, kOldMess, 0, kNoCalls, false, -1},
        FaultCase{"ConfigNoDescriptorLeft", false, On("PROCLAM.DEF", "open", "EMFILE"),
                  kNoTweak, 0, kPreviousSnap, kOldMess, 0, kNoCalls, false, -1},
        // Reading PROCLAM.DEF fails: nothing changed.
        FaultCase{"ConfigReadIoError", false, On("PROCLAM.DEF", "read", "EIO"),
                  kNoTweak, 162, kPreviousSnap, kOldMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"ConfigReadIoErrorInLine2", false, On("PROCLAM.DEF", "read", "EIO", 0, 8),
                  kNoTweak, 162, kPreviousSnap, kOldMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"ConfigKernelIoError", false, {}, kConfigIsKernelMemory, 162,
                  kPreviousSnap, kOldMess, 0, kNoCalls, false, -1},
        FaultCase{"ConfigOpenAfterExistenceTestNoDescriptor", false,
                  On("PROCLAM.DEF", "open", "EMFILE", 1), kNoTweak, 4, kPreviousSnap,
                  kOldMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"ConfigOpenAfterExistenceTestGone", false,
                  Once("PROCLAM.DEF", "open", "ENOENT", 1), kNoTweak, 2, kPreviousSnap,
                  kOldMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"ConfigCloseIoError", false, On("PROCLAM.DEF", "close", "EIO", 1),
                  kNoTweak, 162, kPreviousSnap, kOldMess, 0, kNoCalls, false, kMessageCount},
        // FILEMESS.UTI cannot be created: nothing changed.
        FaultCase{"MessageFileReadOnly", false, {}, kMessageFileReadOnly, 5,
                  kPreviousSnap, kOldMess, 0, kNoCalls, false, -1},
        FaultCase{"MessageFileReadOnlyFileSystem", false, On("FILEMESS.UTI", "open", "EROFS"), kNoTweak, 5, kPreviousSnap, kOldMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"MessageFileDirectoryDenied", false, On("FILEMESS.UTI", "open", "EACCES"), kNoTweak, 5, kPreviousSnap, kOldMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"MessageFileNoDescriptor", false, On("FILEMESS.UTI", "open", "EMFILE"),
                  kNoTweak, 4, kPreviousSnap, kOldMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"MessageFileNoRoomInDirectory", false, On("FILEMESS.UTI", "open", "ENOSPC"), kNoTweak, 101, kPreviousSnap, kOldMess, 0, kNoCalls, false, kMessageCount},
        // The HIGH step fails: FILEMESS.UTI empty, the previous snapshot untouched, so
        // the next run finds every change again.
        FaultCase{"HighNumOpenDenied", false, On("HIGHNUM.TXT", "open", "EACCES"),
                  kNoTweak, 5, kPreviousSnap, kEmptyMess, 0, kHighOnly, false, kMessageCount},
        FaultCase{"HighNumNoDescriptor", false, On("HIGHNUM.TXT", "open", "EMFILE"),
                  kNoTweak, 4, kPreviousSnap, kEmptyMess, 0, kHighOnly, false, kMessageCount},
        FaultCase{"HighNumReadIoError", false, On("HIGHNUM.TXT", "read", "EIO"), kNoTweak,
                  162, kPreviousSnap, kEmptyMess, 0, kHighOnly, false, kMessageCount},
        FaultCase{"HighNumReadIoErrorInNumber", false, On("HIGHNUM.TXT", "read", "EIO", 0, 1), kNoTweak, 162, kPreviousSnap, kEmptyMess, 0, kHighOnly, false,
                  kMessageCount},
        FaultCase{"HighNumKernelIoError", false, {}, kHighNumIsKernelMemory, 162,
                  kPreviousSnap, kEmptyMess, 0, kHighOnly, false, -1},
        FaultCase{"HighNumCloseIoError", false, On("HIGHNUM.TXT", "close", "EIO"),
                  kNoTweak, 162, kPreviousSnap, kEmptyMess, 0, kHighOnly, false,
                  kMessageCount},
        // A transient error testing for the snapshot is a failure, not a first run: the
        // snapshot stays and the next run announces every change. Only "no such file"
        // makes a first run, and an interrupted test is made again.
        FaultCase{"PreviousExistenceTestIoError", false, Once("PROCLAM.DAT", "open", "EIO"),
                  kNoTweak, 162, kPreviousSnap, kEmptyMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"PreviousExistenceTestNoDescriptor", false,
                  Once("PROCLAM.DAT", "open", "EMFILE"), kNoTweak, 4, kPreviousSnap,
                  kEmptyMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"PreviousExistenceTestSystemFileTableFull", false,
                  Once("PROCLAM.DAT", "open", "ENFILE"), kNoTweak, 4, kPreviousSnap,
                  kEmptyMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"PreviousExistenceTestDenied", false, Once("PROCLAM.DAT", "open", "EACCES"),
                  kNoTweak, 5, kPreviousSnap, kEmptyMess, 0, kNoCalls, false, kMessageCount},
        FaultCase{"PreviousExistenceTestInterrupted", false,
                  Once("PROCLAM.DAT", "open", "4"), kNoTweak, 0, kNewSnap, kAllMess, 0,
                  kAllCalls, false, 0},
        // Loading the previous snapshot fails before it is moved aside: it stays.
        FaultCase{"PreviousOpenNoDescriptor", false,
                  On("PROCLAM.DAT", "open", "EMFILE", kLoadOpen), kNoTweak, 4,
                  kPreviousSnap, kEmptyMess, 0, kHighOnly, false, kMessageCount},
        FaultCase{"PreviousReadIoError", false, On("PROCLAM.DAT", "read", "EIO", kLoadOpen), kNoTweak, 162, kPreviousSnap, kEmptyMess, 0, kHighOnly, false,
                  kMessageCount},
        FaultCase{"PreviousReadIoErrorInLine2", false,
                  On("PROCLAM.DAT", "read", "EIO", kLoadOpen, 50), kNoTweak, 162,
                  kPreviousSnap, kEmptyMess, 0, kHighOnly, false, kMessageCount},
        // The end test after the first line fails.
        FaultCase{"PreviousEndTestIoError", false,
                  On("PROCLAM.DAT", "read", "EIO", kLoadOpen, 41), kNoTweak, 162, kPreviousSnap,
                  kEmptyMess, 0, kHighOnly, false, kMessageCount},
        // A symbolic link is no snapshot of the announcer's own.
        FaultCase{"PreviousIsSymbolicLink", false, {}, kPreviousIsKernelMemory, 5,
                  kSnapNotChecked, kEmptyMess, 0, kNoCalls, false, -1},
        FaultCase{"PreviousCloseIoError", false, On("PROCLAM.DAT", "close", "EIO", kLoadOpen), kNoTweak, 162, kPreviousSnap, kEmptyMess, 0, kHighOnly, false,
                  kMessageCount},
        FaultCase{"PreviousMoveAsideIoError", false, On("PROCLAM.DAT", "rename", "EIO"),
                  kNoTweak, 162, kPreviousSnap, kEmptyMess, 0, kHighOnly, false,
                  kMessageCount},
        FaultCase{"PreviousMoveAsideReadOnlyFileSystem", false,
                  On("PROCLAM.DAT", "rename", "EROFS"), kNoTweak, 5, kPreviousSnap,
                  kEmptyMess, 0, kHighOnly, false, kMessageCount},
        // From here on the previous snapshot is kept aside until the run has posted
        // what it found: whatever stops the run, the next one announces every change.
        FaultCase{"NoComspecLaterRun", false, {}, kNoComspec, 2, kKeptSnap, kEmptyMess,
                  0, kNoCalls, false, kMessageCount},
        FaultCase{"ComspecNamesNoProgram", false, {}, kComspecNamesNothing, 2, kKeptSnap,
                  kEmptyMess, 0, kNoCalls, false, kMessageCount},
        // The interpreter cannot write its listing and says so with its status.
        FaultCase{"ListingIsDirectory", false, {}, kListingIsDirectory, 1, kKeptSnap,
                  kEmptyMess, 0, kHighAndDir, true, -1, kListingFailed},
        FaultCase{"ListingOpenDenied", false, On("PROCLAM.DIR", "open", "EACCES"),
                  kNoTweak, 5, kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"ListingOpenNoDescriptor", false, On("PROCLAM.DIR", "open", "EMFILE"),
                  kNoTweak, 4, kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        // The kernel's open-file limit reached once the listing is open: the snapshot
        // cannot be created.
        FaultCase{"SnapshotCreateOverOpenFileLimit", false, On("PROCLAM.DIR", "limit", "0"), kNoTweak, 4, kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"SnapshotCreateReadOnlyFileSystem", false,
                  On(kNew, "open", "EROFS"), kNoTweak, 5, kKeptSnap,
                  kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"SnapshotCreateNoRoomInDirectory", false,
                  On(kNew, "open", "ENOSPC"), kNoTweak, 101, kKeptSnap,
                  kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        // Inside the listing, after the new snapshot was created: it is never used.
        FaultCase{"ListingReadIoError", false, On("PROCLAM.DIR", "read", "EIO"), kNoTweak,
                  162, kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"ListingKernelIoError", false, {}, kListingIsKernelMemory, 162,
                  kKeptSnap, kEmptyMess, 0, kHighAndDir, true, -1},
        FaultCase{"SnapshotWriteDiskFull", false,
                  On(kNew, "write", "ENOSPC"), kNoTweak, 101,
                  kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"SnapshotWriteDiskFullInLine4", false,
                  On(kNew, "write", "ENOSPC", 0, 150), kNoTweak, 101,
                  kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"SnapshotWriteIoError", false,
                  On(kNew, "write", "EIO", 0, 128), kNoTweak, 162,
                  kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"SnapshotSyncIoError", false, On(kNew, "fsync", "EIO"), kNoTweak, 162,
                  kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"SnapshotCloseIoError", false,
                  On(kNew, "close", "EIO"), kNoTweak, 162, kKeptSnap,
                  kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"ListingCloseIoError", false, On("PROCLAM.DIR", "close", "EIO"),
                  kNoTweak, 162, kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"ListingDeleteReadOnly", false, {}, kListingReadOnly, 5, kKeptSnap,
                  kEmptyMess, 0, kHighAndDir, true, -1},
        FaultCase{"ListingDeleteIoError", false, On("PROCLAM.DIR", "unlink", "EIO"),
                  kNoTweak, 162, kKeptSnap, kEmptyMess, 0, kHighAndDir, true, kMessageCount},
        FaultCase{"NewSnapshotOpenNoDescriptor", false,
                  On(kNew, "open", "EMFILE", kWalkOpen), kNoTweak, 4, kKeptSnap,
                  kEmptyMess, 0, kHighAndDir, false, kMessageCount},
        FaultCase{"NewSnapshotReadIoError", false,
                  On(kNew, "read", "EIO", kWalkOpen), kNoTweak, 162, kKeptSnap,
                  kEmptyMess, 0, kHighAndDir, false, kMessageCount},
        // The end test after the first line (ALPHA, one message in the buffer) fails.
        FaultCase{"NewSnapshotEndTestIoError", false,
                  On(kNew, "read", "EIO", kWalkOpen, 41), kNoTweak, 162, kKeptSnap,
                  kMessFlushed, 1, kHighAndDir, false, kMessageCount},
        // Three lines of the new snapshot read (ALPHA, KEEP, NEW1): two messages went
        // into the buffer, of which only whole 128-byte blocks reached the disk.
        FaultCase{"NewSnapshotReadIoErrorInLine4", false,
                  On(kNew, "read", "EIO", kWalkOpen, 129), kNoTweak, 162, kKeptSnap,
                  kMessFlushed, 2, kHighAndDir, false, kMessageCount},
        FaultCase{"NewSnapshotCloseIoError", false,
                  On(kNew, "close", "EIO", kWalkOpen), kNoTweak, 162, kKeptSnap,
                  kMessFlushed, kMessageCount, kHighAndDir, false, kMessageCount},
        FaultCase{"MessageWriteDiskFull", false, On("FILEMESS.UTI", "write", "ENOSPC"),
                  kNoTweak, 101, kKeptSnap, kMessPrefix, 0, kHighAndDir, false, kMessageCount},
        FaultCase{"MessageWriteIoError", false, On("FILEMESS.UTI", "write", "EIO"),
                  kNoTweak, 162, kKeptSnap, kMessPrefix, 0, kHighAndDir, false, kMessageCount},
        FaultCase{"MessageCloseIoError", false, On("FILEMESS.UTI", "close", "EIO"),
                  kNoTweak, 162, kKeptSnap, kAllMess, 0, kHighAndDir, false, kMessageCount},
        // Putting the new snapshot in place fails after the import has posted: the
        // next run announces the same changes again (the window of a duplicate).
        FaultCase{"NewSnapshotNotPutInPlace", false, On(kNew, "rename", "EIO"), kNoTweak,
                  162, kKeptSnap, kAllMess, 0, kAllCalls, false, kMessageCount},
        // An old listing never stands in for the missing interpreter.
        FaultCase{"StaleListingWithoutComspec", false, {}, kStaleListing, 2, kKeptSnap,
                  kEmptyMess, 0, kNoCalls, true, kMessageCount},
        // First runs.
        FaultCase{"FirstRunMessageCloseIoError", true, On("FILEMESS.UTI", "close", "EIO"),
                  kNoTweak, 162, kNoSnap, kEmptyMess, 0, kNoCalls, false, 0},
        FaultCase{"FirstRunSnapshotCreateReadOnlyFileSystem", true,
                  On(kNew, "open", "EROFS"), kNoTweak, 5, kNoSnap, kEmptyMess,
                  0, kDirOnly, true, 0},
        // A first run whose snapshot could not be written whole leaves none: the next
        // run is a first run again, and announces nothing.
        FaultCase{"FirstRunSnapshotWriteDiskFull", true,
                  On(kNew, "write", "ENOSPC", 0, 100), kNoTweak, 101,
                  kNoSnap, kEmptyMess, 0, kDirOnly, true, 0},
        FaultCase{"FirstRunSnapshotNotPutInPlace", true, On(kNew, "rename", "EIO"),
                  kNoTweak, 162, kNoSnap, kEmptyMess, 0, kDirOnly, false, 0}),
    [](const auto& row) { return std::string(row.param.Name); });
// clang-format on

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

void PrintTo(const DiskFullCase& c, std::ostream* os) { *os << c.Name; }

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
    [](const auto& row) { return std::string(row.param.Name); });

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

void PrintTo(const ListingFaultCase& c, std::ostream* os) { *os << c.Name; }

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
                         [](const auto& row) { return std::string(row.param.Name); });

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
