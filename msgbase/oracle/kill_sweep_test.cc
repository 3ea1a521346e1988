// One import killed at each of its system calls in turn: after every kill the area
// passes the strict check and crashmail, fidonet-jam and jamnntpd read it, holding either
// none or all of the import's messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "nntp_session_test_util.h"
#include "oracle_test_util.h"
#include "traced_run.h"

namespace {

using namespace msgbase_test;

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
  int k_short = 0;
  bool ran_through = false;
  for (int k = 1; !ran_through; ++k) {
    ASSERT_LE(k, 2 * calls) << "the import never ends by itself";
    SCOPED_TRACE("killed at system call " + std::to_string(k) + " of " +
                 std::to_string(calls));
    restore();
    TracedRun run = StartTraced(argv, ws_.Dir);
    ran_through = !RunTracedTo(run, k);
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
      k_short = k;
      EXPECT_EQ(faults, kCountShort);
      EXPECT_EQ(visible, 3u);
    }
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
  // The window is one system call wide: the fixed header's write.
  EXPECT_EQ(count_short, 1);
  std::cout << "msgimport of 2 messages into a JAM area of 1: " << calls
            << " system calls; killed at each: " << none << " left the area as it was, "
            << all << " with both messages posted, " << count_short
            << " with both posted and the active count short; " << states.size()
            << " distinct states, each read by crashmail, fidonet-jam and jamnntpd\n";

  // That state made again and mended: the next import counts the active messages anew.
  // A run may make a few calls more or fewer before it than the sweep's run did (seen
  // under load in the sanitizer build), so the kills around k_short are tried.
  bool made = false;
  for (int k = std::max(1, k_short - 4); k <= k_short + 4 && !made; ++k) {
    restore();
    TracedRun run = StartTraced(argv, ws_.Dir);
    if (!RunTracedTo(run, k)) continue;  // ended by itself: both posted, counted right
    KillTraced(run);
    made = jam_check::CheckJamArea(base_) == kCountShort;
  }
  ASSERT_TRUE(made) << "no kill near system call " << k_short
                    << " left the active count short again";
  TracedRun run;
  ASSERT_TRUE(RunTracedTo(run = StartTraced(argv, ws_.Dir), 0) == false);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(jam_check::ReadMessages(base_).size(), 5u);
  // The strict check after the test sees the count right.
}

}  // namespace
