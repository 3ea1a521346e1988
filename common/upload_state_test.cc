#include "upload_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_rows.h"

using namespace common;

namespace {

// How the file under test is held while its state is asked for.
enum Holding {
  kClosed,                // written and closed
  kOpenForWriting,        // this process holds it open for writing
  kOpenInAnotherProcess,  // a child holds it open for appending
  kOpenForReading,        // held open for reading only
  kMissing,               // never made
  kDeletedWhileOpen,      // deleted while this process writes it
  kFifo,                  // a FIFO nobody writes: never opened, so never waited for
  kDirectory,             // a directory
};

struct ArrivalCase {
  const char* Name;
  Holding How;
  Arrival Expected;
};
using test_rows::PrintTo;

class UploadStateArrival : public testing::TestWithParam<ArrivalCase> {};

TEST_P(UploadStateArrival, TellsWhetherTheFileIsStillBeingWritten) {
  const ArrivalCase& c = GetParam();
  ScratchDir dir("arrival");
  std::string path = dir.Root + "/UPLOAD.ZIP";
  int held = -1;
  pid_t child = -1;
  switch (c.How) {
    case kClosed:
    case kOpenForReading:
      WriteFileBytes(path, "arrived");
      if (c.How == kOpenForReading) held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case kOpenForWriting:
    case kDeletedWhileOpen:
      held = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_EQ(write(held, "part", 4), 4);
      if (c.How == kDeletedWhileOpen) {
        ASSERT_EQ(unlink(path.c_str()), 0);
      }
      break;
    case kOpenInAnotherProcess: {
      WriteFileBytes(path, "part");
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      child = fork();
      if (child == 0) {
        int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        if (write(ready[1], "x", 1) != 1 || fd < 0) _exit(1);
        pause();
        _exit(0);
      }
      char byte;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      close(ready[0]);
      close(ready[1]);
      break;
    }
    case kMissing:
      break;
    case kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case kDirectory:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      break;
  }
  struct stat before {};
  stat(path.c_str(), &before);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ArrivalOf(path), c.Expected);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
      << "the question waited";
  struct stat after {};
  if (stat(path.c_str(), &after) == 0) {
    // Nothing about the file changed, its times included.
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  }
  if (held >= 0) close(held);
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadStateArrival,
    testing::Values(ArrivalCase{"Closed", kClosed, Arrival::Arrived},
                    ArrivalCase{"OpenForWriting", kOpenForWriting, Arrival::Arriving},
                    ArrivalCase{"OpenInAnotherProcess", kOpenInAnotherProcess,
                                Arrival::Arriving},
                    ArrivalCase{"OpenForReading", kOpenForReading, Arrival::Arrived},
                    ArrivalCase{"Missing", kMissing, Arrival::Gone},
                    ArrivalCase{"DeletedWhileOpen", kDeletedWhileOpen, Arrival::Gone},
                    ArrivalCase{"Fifo", kFifo, Arrival::Arrived},
                    ArrivalCase{"Directory", kDirectory, Arrival::Arrived}),
    test_rows::ByRowName());

// A file whose writer closed it is arrived at once.
TEST(UploadState, ArrivedOnceTheWriterHasClosedIt) {
  ScratchDir dir("closed");
  std::string path = dir.Root + "/UPLOAD.ZIP";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ArrivalOf(path), Arrival::Arriving);
  close(fd);
  EXPECT_EQ(ArrivalOf(path), Arrival::Arrived);
}

// The signal that a lease's break sends (a writer opening the file while the lease is
// held) does not end the program.
TEST(UploadState, ALeaseBreakDoesNotEndTheProgram) {
  ScratchDir dir("break");
  std::string path = dir.Root + "/UPLOAD.ZIP";
  WriteFileBytes(path, "arrived");
  pid_t child = fork();
  if (child == 0) {
    if (ArrivalOf(path) != Arrival::Arrived) _exit(1);
    kill(getpid(), SIGIO);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Where no lease can be had (a file of another owner, without CAP_LEASE) the settle
// time tells: a file just changed is still arriving, one long settled is not. As root,
// a child that is another user asks about a file of root's; otherwise the test's user
// asks about a file of the system's, which is long settled.
TEST(UploadState, SettleTimeWhereNoLeaseCanTell) {
  ScratchDir dir("settle");
  std::string fresh = dir.Root + "/FRESH.ZIP";
  WriteFileBytes(fresh, "just written");
  chmod(dir.Root.c_str(), 0755);
  chmod(fresh.c_str(), 0644);
  std::string settled = "/etc/passwd";
  if (geteuid() != 0) {
    EXPECT_EQ(ArrivalOf(settled), Arrival::Arrived);
    return;
  }
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    if (ArrivalOf(fresh) != Arrival::Arriving) _exit(11);
    if (ArrivalOf(settled) != Arrival::Arrived) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: could not become another user, 11: a fresh file taken for arrived, 12: "
         "a settled file taken for arriving";
}

// The watch reports the changes proclam@.path reacts to, by name, and not a write
// that does not close the file.
TEST(UploadState, WatchReportsTheChangesOfThePathUnit) {
  ScratchDir dir("watch");
  ASSERT_TRUE(WatchDirectory(dir.Root));
  std::vector<std::string> names;
  TakeDirectoryChanges(0, names);
  EXPECT_TRUE(names.empty());
  int fd = open((dir.Root + "/UPLOAD.ZIP").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  TakeDirectoryChanges(1000, names);
  EXPECT_EQ(names, std::vector<std::string>{"UPLOAD.ZIP"}) << "created";
  names.clear();
  ASSERT_EQ(write(fd, "data", 4), 4);
  TakeDirectoryChanges(100, names);
  EXPECT_TRUE(names.empty()) << "a write alone";
  close(fd);
  TakeDirectoryChanges(1000, names);
  EXPECT_EQ(names, std::vector<std::string>{"UPLOAD.ZIP"}) << "closed";
  names.clear();
  ASSERT_EQ(rename((dir.Root + "/UPLOAD.ZIP").c_str(), (dir.Root + "/DONE.ZIP").c_str()),
            0);
  TakeDirectoryChanges(1000, names);
  EXPECT_EQ(names, (std::vector<std::string>{"UPLOAD.ZIP", "DONE.ZIP"})) << "renamed";
}

}  // namespace
