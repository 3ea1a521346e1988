// Delivery end to end: the real announcer, the real command interpreter and the *.MSG
// adapters as the UTI programs, on a sysop's machine. A later run with six changes is
// killed at a stride of its calls (those the fault library sees, in the whole process
// tree and in the announcer alone, and every system call of the announcer), or its
// import program fails, or two runs start at once; after the normal runs that follow,
// a strict reader of the message area counts what was lost, posted twice and posted
// for no change. CRASH_SWEEP_STRIDE=1 (scripts/crash_sweep.sh) kills at every call.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fault_run.h"
#include "proclam_runs.h"
#include "test_rows.h"
#include "traced_run.h"

namespace {

using namespace proclam_test;
using namespace fault_test;
namespace fs = std::filesystem;

// The six changes of the later run, by listing name: four new files, one resized, one
// redated. KEEP.TXT stays as it was.
const std::map<std::string, std::string> kChanges = {
    {"NEW1     TXT", "NEW File"},           {"NEW2     TXT", "NEW File"},
    {"NEW3     TXT", "NEW File"},           {"NEW4     TXT", "NEW File"},
    {"ALPHA    ZIP", "Size of the Follow"}, {"README      ", "Date of the Follow"}};

std::string Area(const Workspace& ws) { return ws.Root + "/area"; }

// The watched directory (FILES in the current directory, or the host path watched)
// after its first snapshot, and the six changes made to it.
void SetUpLaterRun(const Workspace& ws, const std::string& watched = "") {
  std::string uti = ws.Root + "/uti";
  std::string dir = watched.empty() ? ws.Path("FILES") : watched;
  fs::create_directories(uti);
  fs::create_directories(Area(ws));
  fs::create_symlink(MsgHighProgram(), uti + "/UTIHIGH");
  fs::create_symlink(MsgImportProgram(), uti + "/UTIIMPRT");
  ws.Write("PROCLAM.DEF",
           DefFile(Area(ws), "N", watched.empty() ? "FILES" : watched, uti, "2"));
  WriteFileBytes(dir + "/ALPHA.ZIP", "alpha");
  WriteFileBytes(dir + "/KEEP.TXT", "keep");
  WriteFileBytes(dir + "/README", "read me");
  timespec old_times[2] = {{1600000000, 0}, {1600000000, 0}};
  for (const char* name : {"/ALPHA.ZIP", "/KEEP.TXT", "/README"})
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + name).c_str(), old_times, 0), 0);
  ASSERT_EQ(RunReal(ws), 0);
  ASSERT_TRUE(fs::exists(dir + "/PROCLAM.DAT"));
  for (int i = 1; i <= 4; ++i)
    WriteFileBytes(dir + "/NEW" + std::to_string(i) + ".TXT", std::string(i, 'n'));
  WriteFileBytes(dir + "/ALPHA.ZIP", "alpha, longer");
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/ALPHA.ZIP").c_str(), old_times, 0), 0);
  timespec new_times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/README").c_str(), new_times, 0), 0);
}

// What a strict reading of the area found: the posted messages by listing name (the
// subject of a stored message, at offset 72 of its 190-byte header), and what is wrong.
struct AreaCount {
  std::map<std::string, int> Posted;
  std::vector<std::string> Problems;
  bool Leftovers = false;    // files of an import under way (".msgimport-...")
  bool Uncommitted = false;  // among them, the marker of an import not committed
};

AreaCount ReadArea(const Workspace& ws) {
  AreaCount count;
  for (const auto& entry : fs::directory_iterator(Area(ws))) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".msgimport-", 0) == 0) {
      count.Leftovers = true;
      count.Uncommitted = count.Uncommitted || name == ".msgimport-posting";
      continue;
    }
    if (name.size() < 5 || name.substr(name.size() - 4) != ".msg" ||
        name.find_first_not_of("0123456789") != name.size() - 4) {
      count.Problems.push_back("a file that is no message: " + name);
      continue;
    }
    std::string bytes = ReadFileBytes(entry.path().string());
    if (bytes.size() < 191 || bytes.back() != '\0') {
      count.Problems.push_back("a cut message: " + name);
      continue;
    }
    std::string subject = bytes.substr(72, 72);
    subject.resize(subject.find('\0') == std::string::npos ? 72 : subject.find('\0'));
    auto change = kChanges.find(subject);
    if (change == kChanges.end()) {
      count.Problems.push_back("a message for no change: " + subject);
      continue;
    }
    if (bytes.find(change->second, 190) == std::string::npos)
      count.Problems.push_back("the wrong kind for " + subject);
    ++count.Posted[subject];
  }
  return count;
}

// Copies a tree with the dates of its files, over what was at to.
void CopyTree(const std::string& from, const std::string& to) {
  std::error_code ignored;
  fs::remove_all(to, ignored);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    struct stat st;
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    std::string copy = to + entry.path().string().substr(from.size());
    ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  }
}

// Holds the run lock of dir (as a run in it does) while it lives.
struct HeldRunLock {
  int Fd = -1;
  explicit HeldRunLock(const std::string& dir) {
    Fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(Fd, LOCK_EX), 0);
  }
  void Release() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }
  ~HeldRunLock() { Release(); }
};

// How the later run is killed: at a call the fault library sees, in every program of
// the run or in the announcer alone, or at a system call of the announcer (under
// ptrace, its start-up included).
enum class Killer { kTreeCalls, kAnnouncerCalls, kAnnouncerSystemCalls };

// The later run killed at its after-th call (0: never). Returns its status; the calls
// made are left in calls. trace, when given, gets the calls the fault library saw.
int RunKilledAt(const Workspace& ws, Killer killer, long long after, long long& calls,
                const std::string& trace = "") {
  std::string path = StandinDir();
  if (const char* host_path = std::getenv("PATH")) path += std::string(":") + host_path;
  if (killer == Killer::kAnnouncerSystemCalls) {
    // setsid(1) only makes the run a session of its own (no terminal) and starts it.
    msgbase_test::TracedRun run =
        msgbase_test::StartTraced({"/usr/bin/setsid", ProclamProgram()}, ws.Dir,
                                  {"COMSPEC=" + DoscmdProgram(), "PATH=" + path});
    bool stopped = msgbase_test::RunTracedTo(run, static_cast<int>(after));
    calls = run.SystemCalls;
    if (stopped) msgbase_test::KillTraced(run);
    return run.Status;
  }
  std::string counter = ws.Root + "/calls.count";
  WriteFileBytes(counter, std::string(sizeof(long long), '\0'));
  Fault fault{killer == Killer::kTreeCalls ? "tree" : "self", "crash", "0", 0, after};
  std::vector<std::string> env = FaultEnv(fault);
  env.push_back("FAULT_COUNTER=" + counter);
  if (!trace.empty()) env.push_back("FAULT_TRACE=" + trace);
  env.push_back("PATH=" + path);
  int status = RunIn(ws, ProclamProgram(), DoscmdProgram(), env);
  std::string bytes = ReadFileBytes(counter);
  calls = 0;
  if (bytes.size() == sizeof calls) std::memcpy(&calls, bytes.data(), sizeof calls);
  return status;
}

struct SweepCase {
  const char* Name;
  Killer How;
};

using test_rows::PrintTo;

class CrashSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(CrashSweep, NothingLostNothingSpuriousTwiceOnlyInTheWindow) {
  const SweepCase& c = GetParam();
  Workspace ws = MakeWorkspace("sweep");
  SetUpLaterRun(ws);
  ScratchDir aside("sweep-aside");
  std::string pristine = aside.Root + "/pristine";
  CopyTree(ws.Root, pristine);

  // The whole later run, never killed: how many calls it makes.
  long long total = 0;
  std::string trace = aside.Root + "/trace";
  ASSERT_EQ(RunKilledAt(ws, c.How, 0, total, trace), 0);
  AreaCount reference = ReadArea(ws);
  for (const std::string& problem : reference.Problems) ADD_FAILURE() << problem;
  ASSERT_EQ(reference.Posted.size(), kChanges.size());
  ASSERT_GT(total, 40);
  std::string final_snapshot = ws.Read("FILES/PROCLAM.DAT");

  const char* stride_text = std::getenv("CRASH_SWEEP_STRIDE");
  long long stride = stride_text != nullptr ? std::atoll(stride_text) : 0;
  if (stride <= 0) stride = 5;
  long long tried = 0, lost = 0, twice = 0, twice_in_window = 0, spurious = 0, ended = 0;
  long long window_first = 0, window_last = 0;
  for (long long at = 1; at <= total; at += stride) {
    CopyTree(pristine, ws.Root);
    long long calls = 0;
    int killed = RunKilledAt(ws, c.How, at, calls);
    ++tried;
    // The count of calls differs a little from run to run (the announcer's waits for
    // its children): a run that made fewer than at ended by itself, and it must have
    // ended well; the checks below hold for it as for a killed one.
    if (calls < at) {
      ++ended;
      EXPECT_EQ(killed, 0) << "the run ended by itself after " << calls << " calls";
    } else {
      EXPECT_EQ(killed, 128 + SIGKILL) << "call " << at;
    }
    // A program the killed announcer left running (its import) ends first: it holds
    // the run lock. The window: the import program has posted everything and committed
    // it, the new snapshot is not yet in place.
    HeldRunLock(ws.Dir).Release();
    AreaCount posted = ReadArea(ws);
    bool in_window = !posted.Uncommitted && posted.Problems.empty() &&
                     posted.Posted.size() == kChanges.size() &&
                     ws.Exists("FILES/.PROCLAM.NEW");
    if (in_window) {
      if (window_first == 0) window_first = at;
      window_last = at;
    }
    EXPECT_EQ(RunReal(ws), 0) << "the run after a kill at call " << at;
    EXPECT_EQ(ReadFileBytes(ws.Stdout), "") << "call " << at;
    EXPECT_EQ(RunReal(ws), 0) << "call " << at;
    EXPECT_EQ(ws.Read("FILEMESS.UTI"), "") << "the second run after call " << at;
    AreaCount count = ReadArea(ws);
    EXPECT_FALSE(count.Leftovers) << "call " << at;
    for (const std::string& problem : count.Problems) {
      ADD_FAILURE() << problem << ", killed at call " << at;
      ++spurious;
    }
    for (const auto& [key, kind] : kChanges) {
      int times = count.Posted[key];
      if (times == 0) ++lost;
      if (times > 1 && in_window) ++twice_in_window;
      if (times > 1 && !in_window) ++twice;
      EXPECT_TRUE(times == 1 || (times == 2 && in_window))
          << key << " posted " << times << " times, killed at call " << at;
    }
    EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), final_snapshot) << "call " << at;
    EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.OLD") || ws.Exists("FILES/.PROCLAM.NEW"))
        << "call " << at;
  }
  std::printf(
      "%s: %lld calls, %lld points tried (stride %lld, %lld past a run's end): %lld "
      "changes lost, %lld posted twice beyond the window, %lld spurious; %lld posted "
      "twice inside the window (kill points %lld to %lld)\n",
      c.Name, total, tried, stride, ended, lost, twice, spurious, twice_in_window,
      window_first, window_last);
  // The calls of the window, as the run without a kill made them.
  std::string calls = ReadFileBytes(trace);
  std::size_t at = 0;
  for (long long n = 1; n <= window_last && at < calls.size(); ++n) {
    std::size_t end = calls.find('\n', at);
    if (n >= window_first) std::printf("  %s\n", calls.substr(at, end - at).c_str());
    at = end + 1;
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(spurious, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kills, CrashSweep,
    ::testing::Values(SweepCase{"WholeTree", Killer::kTreeCalls},
                      SweepCase{"AnnouncerAlone", Killer::kAnnouncerCalls},
                      SweepCase{"AnnouncerAtSystemCalls", Killer::kAnnouncerSystemCalls}),
    test_rows::ByRowName());

// The import program fails: the run says so on standard output and exits 1, the
// previous snapshot stays the baseline, and once the cause is gone the next run posts
// the six changes once.
enum class ImportFault { kExitsWithOne, kCannotBeStarted, kAreaMissing, kAreaIsAFile };

struct ImportFailureCase {
  const char* Name;
  ImportFault What;
};

const std::string kImportFailed =
    "Import failed (status 1): the next run announces these files again.\r\n";

class ImportFails : public ::testing::TestWithParam<ImportFailureCase> {};

TEST_P(ImportFails, ReportedAndPostedByTheNextRun) {
  const ImportFailureCase& c = GetParam();
  Workspace ws = MakeWorkspace("import");
  SetUpLaterRun(ws);
  std::string previous = ws.Read("FILES/PROCLAM.DAT");
  std::string uti = ws.Root + "/uti";
  if (c.What == ImportFault::kExitsWithOne) {
    fs::remove(uti + "/UTIIMPRT");
    WriteFileBytes(uti + "/UTIIMPRT", "#!/bin/sh\nexit 1\n");
    ASSERT_EQ(chmod((uti + "/UTIIMPRT").c_str(), 0755), 0);
  } else if (c.What == ImportFault::kCannotBeStarted) {
    fs::remove(uti + "/UTIIMPRT");
  } else {
    // The HIGH stand-in answers 0 for any area; the import finds none.
    fs::remove(uti + "/UTIHIGH");
    fs::copy_file(StandinDir() + "/UTIHIGH", uti + "/UTIHIGH");
    fs::rename(Area(ws), Area(ws) + ".away");
    if (c.What == ImportFault::kAreaIsAFile) WriteFileBytes(Area(ws), "no area");
  }
  EXPECT_EQ(RunReal(ws), 1);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), kImportFailed);
  EXPECT_EQ(MessagesOf(ws.Read("FILEMESS.UTI")).size(), kChanges.size());
  EXPECT_FALSE(ws.Exists("FILES/PROCLAM.DAT"));
  EXPECT_EQ(ws.Read("FILES/.PROCLAM.OLD"), previous);

  // The cause gone: every change posted once, and nothing more by the run after.
  fs::remove(uti + "/UTIHIGH");
  fs::remove(uti + "/UTIIMPRT");
  fs::create_symlink(MsgHighProgram(), uti + "/UTIHIGH");
  fs::create_symlink(MsgImportProgram(), uti + "/UTIIMPRT");
  if (fs::exists(Area(ws) + ".away")) {
    fs::remove(Area(ws));
    fs::rename(Area(ws) + ".away", Area(ws));
  }
  EXPECT_EQ(RunReal(ws), 0);
  EXPECT_EQ(RunReal(ws), 0);
  AreaCount count = ReadArea(ws);
  EXPECT_TRUE(count.Problems.empty());
  for (const auto& [key, kind] : kChanges) EXPECT_EQ(count.Posted[key], 1) << key;
  EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.OLD"));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ImportFails,
    ::testing::Values(ImportFailureCase{"ExitsWithOne", ImportFault::kExitsWithOne},
                      ImportFailureCase{"CannotBeStarted", ImportFault::kCannotBeStarted},
                      ImportFailureCase{"AreaMissing", ImportFault::kAreaMissing},
                      ImportFailureCase{"AreaIsAFile", ImportFault::kAreaIsAFile}),
    test_rows::ByRowName());

// Runs started at the same moment in the same directory, a new upload before each
// pair: one waits for the other, both end with status 0, and every upload is posted
// once.
TEST(OverlappingRuns, OneWaitsForTheOtherAndEachUploadIsPostedOnce) {
  Workspace ws = MakeWorkspace("overlap");
  SetUpLaterRun(ws);
  ASSERT_EQ(RunReal(ws), 0);
  constexpr int kPairs = 12;
  for (int i = 0; i < kPairs; ++i) {
    ws.Write("FILES/UP" + std::to_string(i) + ".TXT", "upload");
    int first = -1, second = -1;
    Workspace other = ws;
    other.Stdout = ws.Root + "/stdout2.txt";
    std::thread a([&] { first = RunReal(ws); });
    std::thread b([&] { second = RunReal(other); });
    a.join();
    b.join();
    EXPECT_EQ(first, 0) << "pair " << i;
    EXPECT_EQ(second, 0) << "pair " << i;
  }
  std::map<std::string, int> posted;
  for (const auto& entry : fs::directory_iterator(Area(ws))) {
    std::string bytes = ReadFileBytes(entry.path().string());
    ASSERT_GT(bytes.size(), 144u) << entry.path();
    std::string subject = bytes.substr(72, 72);
    ++posted[subject.substr(0, subject.find('\0'))];
  }
  for (int i = 0; i < kPairs; ++i) {
    std::string key = "UP" + std::to_string(i);
    key.resize(9, ' ');
    key += "TXT";
    EXPECT_EQ(posted[key], 1) << key;
  }
  EXPECT_EQ(posted.size(), kChanges.size() + kPairs);
}

// Another run keeps the directory for the whole wait (one second in the fixed-clock
// build): a report, status 1, and no file touched.
TEST(RunLock, GivesUpWithAReportAndTouchesNothing) {
  Workspace ws = MakeWorkspace("LockBusy");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", "previous\r\n");
  ws.Write("FILEMESS.UTI", "old messages\r\n");
  ws.Write("LISTING.FIX", ListingOf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  ws.Write("HIGHNUM.TXT", "41\r\n");
  HeldRunLock held(ws.Dir);
  EXPECT_EQ(RunRecorded(ws), 1);
  EXPECT_EQ(ReadFileBytes(ws.Stdout),
            "Another PROCLAM run in this directory did not end: nothing done.\r\n");
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "old messages\r\n");
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), "previous\r\n");
  EXPECT_FALSE(ws.Exists("CALLS.LOG"));
}

// A run started while another holds the directory goes on once it is free.
TEST(RunLock, WaitsForTheOtherRun) {
  Workspace ws = MakeWorkspace("lockwait");
  SetUpLaterRun(ws);
  std::atomic<int> status = -1;
  HeldRunLock held(ws.Dir);
  std::thread run([&] { status = RunReal(ws); });
  // Never over while the lock is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(status, -1);
  held.Release();
  run.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadArea(ws).Posted.size(), kChanges.size());
}

// The area on a disk of its own that cannot take the messages: read-only, or full. The
// import fails, the run says so, and once the disk takes them the next run posts them.
struct AreaDiskCase {
  const char* Name;
  bool ReadOnly;  // else full
};

class AreaDisk : public ::testing::TestWithParam<AreaDiskCase> {};

TEST_P(AreaDisk, ImportFailsAndTheNextRunPostsAll) {
  const AreaDiskCase& c = GetParam();
  Workspace ws = MakeWorkspace("areadisk");
  if (!MountTmpfs(Area(ws), "size=8k"))
    FAIL()
        << "no tmpfs can be mounted here: run as root, or by tests/faults/privileged.sh";
  SetUpLaterRun(ws);
  // A page of the two taken: one message file fits, not six.
  if (c.ReadOnly) {
    ASSERT_TRUE(RemountReadOnly(Area(ws)));
  } else {
    WriteFileBytes(Area(ws) + "/1.msg", std::string(4096, 'f'));
  }
  EXPECT_EQ(RunReal(ws), 1);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), kImportFailed);
  EXPECT_TRUE(ws.Exists("FILES/.PROCLAM.OLD"));
  EXPECT_FALSE(ws.Exists("FILES/PROCLAM.DAT"));

  ASSERT_TRUE(Remount(Area(ws), "size=1m"));
  fs::remove(Area(ws) + "/1.msg");
  EXPECT_EQ(RunReal(ws), 0);
  EXPECT_EQ(RunReal(ws), 0);
  AreaCount count = ReadArea(ws);
  EXPECT_TRUE(count.Problems.empty());
  EXPECT_FALSE(count.Leftovers);
  for (const auto& [key, kind] : kChanges) EXPECT_EQ(count.Posted[key], 1) << key;
  umount2(Area(ws).c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(Disks, AreaDisk,
                         ::testing::Values(AreaDiskCase{"ReadOnly", true},
                                           AreaDiskCase{"Full", false}),
                         test_rows::ByRowName());

// The current directory full, so that the listing cannot be written whole: the run
// says so, announces nothing and keeps its baseline; once there is room the next run
// posts exactly the six changes, not the whole directory.
TEST(CurrentDirectoryFull, ListingFailsAndNothingSpuriousFollows) {
  Workspace ws = MakeWorkspace("cwdfull");
  if (!MountTmpfs(ws.Dir, "size=64k"))
    FAIL()
        << "no tmpfs can be mounted here: run as root, or by tests/faults/privileged.sh";
  // The watched directory beside the current one, with 400 old files more: far more
  // listing than a page.
  std::string watched = ws.Root + "/W";
  fs::create_directories(watched);
  timespec old_times[2] = {{1600000000, 0}, {1600000000, 0}};
  for (int i = 0; i < 400; ++i) {
    std::string name = watched + "/OLD" + std::to_string(i) + ".ZIP";
    WriteFileBytes(name, "x");
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), old_times, 0), 0);
  }
  SetUpLaterRun(ws, watched);
  std::string previous = ReadFileBytes(watched + "/PROCLAM.DAT");
  // Four pages: PROCLAM.DEF, HIGHNUM.TXT, the filler and one page for the listing.
  ASSERT_TRUE(Remount(ws.Dir, "size=16k"));
  WriteFileBytes(ws.Dir + "/FILLER", std::string(4096, 'f'));

  EXPECT_EQ(RunReal(ws), 1);
  EXPECT_EQ(
      ReadFileBytes(ws.Stdout),
      "Listing failed (status 1): nothing announced, the next run tries again.\r\n");
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_EQ(ReadFileBytes(watched + "/.PROCLAM.OLD"), previous);
  EXPECT_TRUE(fs::is_empty(Area(ws)));

  ASSERT_TRUE(Remount(ws.Dir, "size=1m"));
  EXPECT_EQ(RunReal(ws), 0);
  EXPECT_EQ(MessagesOf(ws.Read("FILEMESS.UTI")).size(), kChanges.size());
  EXPECT_EQ(RunReal(ws), 0);
  AreaCount count = ReadArea(ws);
  EXPECT_TRUE(count.Problems.empty());
  for (const auto& [key, kind] : kChanges) EXPECT_EQ(count.Posted[key], 1) << key;
  umount2(ws.Dir.c_str(), MNT_DETACH);
}

// A PROCLAM.DAT that is not the announcer's own (another user's file in its place, as
// an upload over it would leave) is never read as the baseline: every run ends with 5
// before anything is listed, and the file is left as it is.
TEST(ForeignSnapshot, IsNeverReadAsTheBaseline) {
  if (geteuid() != 0)
    FAIL() << "making a file of another user needs root: run as root, or by "
              "tests/faults/privileged.sh";
  Workspace ws = MakeWorkspace("foreign");
  SetUpLaterRun(ws);
  std::string forged = "NEW1     TXT        1  forged\r\n";
  ws.Write("FILES/PROCLAM.DAT", forged);
  ASSERT_EQ(chown(ws.Path("FILES/PROCLAM.DAT").c_str(), 65534, 65534), 0);
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RunReal(ws), 5);
    EXPECT_TRUE(IsFailureReport(ReadFileBytes(ws.Stdout), 5)) << ReadFileBytes(ws.Stdout);
    EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), forged);
    EXPECT_TRUE(fs::is_empty(Area(ws)));
  }
}

}  // namespace
