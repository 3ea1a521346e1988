// The fixture of the JAM tests: a scratch workspace, the local time zone away from UTC
// (so that a local time taken for UTC shows), and the strict check of every JAM area in
// the workspace after each test. Test-only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "jam_check.h"
#include "msgbase_runs.h"

namespace msgbase_test {

// Eastern time with its summer time: -0500 in March 1991, -0400 in July.
inline constexpr const char* kTestZone = "EST5EDT,M3.2.0,M11.1.0";

// The base names (paths without ".jhr") of the JAM areas under dir.
inline std::vector<std::string> JamAreasUnder(const std::string& dir) {
  std::vector<std::string> bases;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ignored)) {
    std::string path = entry.path().string();
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jhr") == 0)
      bases.push_back(path.substr(0, path.size() - 4));
  }
  return bases;
}

class JamTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", kTestZone, 1);
    tzset();
    ws_ = MakeWorkspace("msgbase-jam");
    base_ = ws_.Dir + "/files";
  }

  void TearDown() override {
    for (const std::string& base : JamAreasUnder(ws_.Dir))
      EXPECT_EQ(jam_check::CheckJamArea(base), "");
  }

  // msgimport --create-jam for the area name in the workspace.
  void CreateArea(const std::string& name = "files") {
    RunOutput made = RunProgram({MsgImportProgram(), "--create-jam", name}, ws_.Dir);
    ASSERT_EQ(made.Status, 0) << made.Stderr;
  }

  RunOutput Import(const std::vector<ImportMessage>& messages,
                   const std::vector<std::string>& env = {}, long long file_limit = 0) {
    WriteFileBytes(ws_.Path("FILEMESS.UTI"), ImportText(messages));
    return RunProgram({MsgImportProgram(), area_name_, "FILEMESS.UTI"}, ws_.Dir,
                      file_limit, env);
  }

  // The bytes of the area's four files.
  std::string AreaBytes() const {
    std::string all;
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
      all += ReadFileBytes(base_ + ext) + "|";
    return all;
  }

  Workspace ws_;
  std::string base_;
  std::string area_name_ = "files";  // the area as Import() names it
};

// Holds the lock of byte 0 of path (an fcntl write lock) while it lives, in a child
// process: the test's own reads of the file would release a lock of its own process.
struct HeldLock {
  pid_t Child = -1;
  int Release = -1;
  explicit HeldLock(const std::string& path) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    Child = fork();
    if (Child == 0) {
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_len = 1;
      char ok = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char byte;
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    Release = release[1];
    char ok = 'n';
    if (read(ready[0], &ok, 1) != 1 || ok != 'y') ADD_FAILURE() << "cannot lock " << path;
    close(ready[0]);
  }
  ~HeldLock() {
    if (Release >= 0) close(Release);
    if (Child > 0) waitpid(Child, nullptr, 0);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
};

// The subfield's data of id in message, or "(none)".
inline std::string Subfield(const jam_check::Message& m, std::uint16_t id) {
  for (const auto& [sid, data] : m.Subfields)
    if (sid == id) return data;
  return "(none)";
}

}  // namespace msgbase_test
