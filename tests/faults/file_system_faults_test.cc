// Faults of real file systems, no library in between: a tmpfs of two pages that fills
// up while FILEMESS.UTI is written, and file systems mounted read-only, as a
// write-protected disk. The mounts live in a mount namespace of this test process (and
// the programs it starts), so they vanish with it. Where mounting is not allowed the
// tests are skipped; the preloaded fault library covers the same rows everywhere.

#include <sys/mount.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "proclam_runs.h"
#include "test_rows.h"
#include "trelinit_runs.h"

namespace {

using namespace proclam_test;
using fault_test::MountTmpfs;
using fault_test::RemountReadOnly;

const std::string kHighCall = "COMSPEC [/C U\\UTIHIGH M.DEF HIGHNUM.TXT]\n";
const std::string kDirCall = "COMSPEC [/C DIR FILES > PROCLAM.DIR]\n";

// Forty new files since an empty previous snapshot: far more than a page of messages.
std::vector<std::string> ManyNewFiles() {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back(EntryLine("FILE" + std::to_string(1000 + i), "ZIP",
                              std::to_string(i * 11), "3-06-91"));
  return lines;
}

void SetUpManyNewFiles(const Workspace& ws) {
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", "");
  ws.Write("LISTING.FIX", ListingOf(ManyNewFiles()));
  ws.Write("HIGHNUM.TXT", "41\r\n");
}

TEST(FullTmpfs, MessageFileKeepsTheBlocksThatFitAndTheNextRunPostsAll) {
  Workspace reference = MakeWorkspace("FullTmpfsReference");
  SetUpManyNewFiles(reference);
  ASSERT_EQ(RunRecorded(reference), 0);
  std::string complete = reference.Read("FILEMESS.UTI");
  ASSERT_GT(complete.size(), 4096u + 128u);

  Workspace ws = MakeWorkspace("FullTmpfs");
  std::string disk = ws.Root + "/disk";
  if (!MountTmpfs(disk, "size=8k"))
    FAIL()
        << "no tmpfs can be mounted here: run as root, or by tests/faults/privileged.sh";
  // One of the two pages taken: the disk holds 4096 more bytes.
  WriteFileBytes(disk + "/FILLER", std::string(4096, 'f'));
  SetUpManyNewFiles(ws);
  std::filesystem::create_symlink(disk + "/FILEMESS.UTI", ws.Path("FILEMESS.UTI"));

  EXPECT_EQ(RunRecorded(ws), 101);
  ExpectFailureReport(ws, 101);
  EXPECT_EQ(ReadFileBytes(disk + "/FILEMESS.UTI"), complete.substr(0, 4096));
  EXPECT_FALSE(ws.Exists("FILES/PROCLAM.DAT"));
  EXPECT_EQ(ws.Read("FILES/.PROCLAM.OLD"), "");
  EXPECT_EQ(ws.Read("CALLS.LOG"), kHighCall + kDirCall);
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));

  // FILEMESS.UTI on a disk with room: the next run posts all forty.
  std::filesystem::remove(ws.Path("FILEMESS.UTI"));
  std::filesystem::remove(ws.Path("CALLS.LOG"));
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), complete);
  EXPECT_EQ(ws.Read("CALLS.LOG"),
            kHighCall + kDirCall + "COMSPEC [/C U\\UTIIMPRT M.DEF FILEMESS.UTI]\n");
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), CrLf(ManyNewFiles()));
  umount2(disk.c_str(), MNT_DETACH);
}

// The announcer with its current directory or its watched directory on a read-only
// file system.
struct ReadOnlyCase {
  const char* Name;
  bool CurrentDirectory;  // the current directory is read-only; else the watched one
  bool FirstRun;
  int Error;
  std::string Calls;
  bool MessageFileEmptied;
  bool ListingLeft;
};

using test_rows::PrintTo;

class ReadOnlyFileSystem : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFileSystem, ReportAndFilesLeft) {
  const ReadOnlyCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  std::string read_only = c.CurrentDirectory ? ws.Dir : ws.Path("FILES");
  std::filesystem::remove_all(read_only);
  if (!MountTmpfs(read_only, "size=64k"))
    FAIL()
        << "no tmpfs can be mounted here: run as root, or by tests/faults/privileged.sh";
  std::filesystem::create_directories(ws.Path("FILES"));
  std::string previous = CrLf({EntryLine("OLD", "TXT", "1", "3-01-91")});
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  if (!c.FirstRun) ws.Write("FILES/PROCLAM.DAT", previous);
  ws.Write("LISTING.FIX", ListingOf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  ws.Write("HIGHNUM.TXT", "41\r\n");
  ws.Write("FILEMESS.UTI", "old messages\r\n");
  ASSERT_TRUE(RemountReadOnly(read_only));

  EXPECT_EQ(RunRecorded(ws), c.Error);
  ExpectFailureReport(ws, c.Error);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), c.MessageFileEmptied ? "" : "old messages\r\n");
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), c.FirstRun ? "" : previous);
  EXPECT_EQ(ws.Exists("FILES/PROCLAM.DAT"), !c.FirstRun);
  EXPECT_EQ(ws.Read("CALLS.LOG"), c.Calls);
  EXPECT_EQ(ws.Exists("PROCLAM.DIR"), c.ListingLeft);
  umount2(read_only.c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, ReadOnlyFileSystem,
    ::testing::Values(
        // FILEMESS.UTI cannot be created: nothing changed.
        ReadOnlyCase{"CurrentDirectory", true, false, 5, "", false, false},
        // The previous snapshot cannot be deleted: it stays for the next run.
        ReadOnlyCase{"WatchedDirectoryLaterRun", false, false, 5, kHighCall, true, false},
        // The snapshot cannot be created: the listing stays.
        ReadOnlyCase{"WatchedDirectoryFirstRun", false, true, 5, kDirCall, true, true}),
    test_rows::ByRowName());

// TRELINIT on a write-protected disk: the failure rule before the first screen, and
// the old name file unchanged.
TEST(ReadOnlyFileSystemSetup, NameFileNotCreatable) {
  std::string dir = MakeTempDir("ReadOnlySetup") + "/disk";
  if (!MountTmpfs(dir, "size=64k"))
    FAIL()
        << "no tmpfs can be mounted here: run as root, or by tests/faults/privileged.sh";
  WriteFileBytes(dir + "/UTINAMES.DEF", "OLD CONTENT\r\n");
  WriteFileBytes(dir + "/CONFMAIL.DEF", "USERS,MSGS\r\n");
  ASSERT_TRUE(RemountReadOnly(dir));
  RunOptions options;
  options.Argv = {TrelinitProgram()};
  options.Directory = dir;
  options.StdoutFile = dir + "/../stdout.txt";
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  EXPECT_EQ(WaitForExit(session), 5);
  std::string report = ReadFileBytes(options.StdoutFile);
  EXPECT_TRUE(IsFailureReport(report, 5)) << report;
  EXPECT_EQ(ScreenText(session).find("TRELLIUM"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir + "/UTINAMES.DEF"), "OLD CONTENT\r\n");
  EndSession(session);
  umount2(dir.c_str(), MNT_DETACH);
}

}  // namespace
