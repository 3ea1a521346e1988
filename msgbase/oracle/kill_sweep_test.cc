// One import killed at each of its system calls in turn: after every kill the area
// passes the strict check and crashmail, fidonet-jam and jamnntpd read it, holding either
// none or all of the import's messages.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "nntp_session_test_util.h"
#include "oracle_test_util.h"
#include "traced_run.h"

namespace {

using namespace msgbase_test;

// Whether a stopped import is at the write of the fixed header's counts: a pwrite64 to
// the .jhr file at offset 8 (the modification counter, then the active count).
bool StoppedAtFixedHeaderWrite(const TracedRun& run) {
  if (run.Call != SYS_pwrite64 || run.Args[3] != 8) return false;
  std::string fd_link =
      "/proc/" + std::to_string(run.Pid) + "/fd/" + std::to_string(run.Args[0]);
  char target[4096];
  ssize_t n = readlink(fd_link.c_str(), target, sizeof target);
  return n > 4 && std::string_view(target, static_cast<std::size_t>(n)).ends_with(".jhr");
}

TEST_F(JamOracleTest, AnImportKilledAtAnySystemCallLeavesASoundArea) {
  CreateArea("JAM/files");
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  const char* kExts[] = {".jhr", ".jdt", ".jdx", ".jlr"};
  std::map<std::string, std::string> before;
  for (const char* ext : kExts) before[ext] = ReadFileBytes(base_ + ext);
  auto restore = [&] {
    for (const auto& [ext, bytes] : before) WriteFileBytes(base_ + ext, bytes);
  };
  WriteFileBytes(ws_.Path("FILEMESS.UTI"),
                 ImportText({ImportMessage{}, ImportMessage{}}));
  const std::vector<std::string> argv = {MsgImportProgram(), "JAM/files", "FILEMESS.UTI"};

  TracedRun whole = StartTraced(argv, ws_.Dir);
  ASSERT_FALSE(RunTracedTo(whole, 0));
  ASSERT_EQ(whole.Status, 0);
  const int calls = whole.SystemCalls;

  // The count fault of the one state between the index's write and the fixed header's.
  const std::string kCountShort =
      base_ + ": the fixed header counts 1 active messages, the index 3\n";
  int none = 0, all = 0, count_short = 0;
  // The files' bytes of each state; what crashmail and fidonet-jam read, and jamnntpd's
  // answer to the group's selection.
  struct Read {
    std::size_t Crashmail, FidonetJam;
    std::string Jamnntpd;
  };
  std::map<std::string, Read> states;
  // Killed at each call until a run ends by itself: the count of calls may differ a
  // little from run to run (the whole run above gives the figure), and a run that ended
  // by itself has posted both messages and left a sound area.
  bool ran_through = false;
  for (int k = 1; !ran_through; ++k) {
    ASSERT_LE(k, 2 * calls) << "the import never ends by itself";
    SCOPED_TRACE("killed at system call " + std::to_string(k) + " of " +
                 std::to_string(calls));
    restore();
    TracedRun run = StartTraced(argv, ws_.Dir);
    ran_through = !RunTracedTo(run, k);
    bool at_header_write = !ran_through && StoppedAtFixedHeaderWrite(run);
    if (ran_through)
      EXPECT_EQ(run.Status, 0);
    else
      KillTraced(run);
    std::string faults = jam_check::CheckJamArea(base_);
    std::size_t visible = jam_check::ReadMessages(base_).size();
    if (ran_through) {
      EXPECT_EQ(faults, "");
      EXPECT_EQ(visible, 3u);
    }
    if (visible == 1) {
      ++none;
      EXPECT_EQ(faults, "");
      // What a reader looks at is as it was: the fixed header and the index.
      EXPECT_EQ(ReadFileBytes(base_ + ".jhr").substr(0, 1024),
                before[".jhr"].substr(0, 1024));
      EXPECT_EQ(ReadFileBytes(base_ + ".jdx"), before[".jdx"]);
    } else if (faults.empty()) {
      ++all;
      EXPECT_EQ(visible, 3u);
    } else {
      ++count_short;
      EXPECT_EQ(faults, kCountShort);
      EXPECT_EQ(visible, 3u);
    }
    // The window is one system call wide: the fixed header's write. The kill that lands
    // there is told by the call, not by its number: the sanitizer's runtime reads
    // /proc/self/maps in more or fewer calls depending on where the program was placed,
    // so the same number is not always the same call (and the sweep may miss the one).
    EXPECT_EQ(at_header_write, !faults.empty()) << faults;
    std::string state;
    for (const char* ext : kExts) state += ReadFileBytes(base_ + ext) + '|';
    if (states.count(state) == 0)
      states[state] = {Scan().size(), ReadWithFidonetJam(base_, ws_.Dir).Messages.size(),
                       NntpSession(ws_.Dir, "FILES A 2:200/1 " + base_ + "\n",
                                   {"GROUP FILES", "QUIT"}, {})};
    EXPECT_EQ(states[state].Crashmail, visible) << last_log_;
    EXPECT_EQ(states[state].FidonetJam, visible);
    std::string n = std::to_string(visible);
    EXPECT_NE(states[state].Jamnntpd.find("211 " + n + " 1 " + n + " FILES"),
              std::string::npos)
        << states[state].Jamnntpd;
  }
  EXPECT_GT(none, 0);
  EXPECT_GT(all, 0);
  std::cout << "msgimport of 2 messages into a JAM area of 1: " << calls
            << " system calls; killed at each: " << none << " left the area as it was, "
            << all << " with both messages posted, " << count_short
            << " with both posted and the active count short; " << states.size()
            << " distinct states, each read by crashmail, fidonet-jam and jamnntpd\n";

  // That state made again, by a kill at the fixed header's write found by its call, and
  // mended: the next import counts the active messages anew.
  restore();
  TracedRun run = StartTraced(argv, ws_.Dir);
  while (RunTracedTo(run, 0, SYS_pwrite64) && !StoppedAtFixedHeaderWrite(run)) {
  }
  ASSERT_GT(run.Pid, 0) << "the import ended without writing the fixed header's counts";
  KillTraced(run);
  ASSERT_EQ(jam_check::CheckJamArea(base_), kCountShort);
  ASSERT_TRUE(RunTracedTo(run = StartTraced(argv, ws_.Dir), 0) == false);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(jam_check::ReadMessages(base_).size(), 5u);
  // The strict check after the test sees the count right.
}

}  // namespace
