// msgimport killed at each of its system calls in turn, as a kill -9 or a power failure
// would cut it off, and then run again as the announcer's next run would: the area never
// holds an empty or partial message, and after the second run each message is there
// once, or twice only where the killed run had already committed all of them.

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "msgbase_runs.h"
#include "stored_message.h"
#include "test_rows.h"
#include "traced_run.h"

namespace msgbase {

namespace {

using namespace msgbase_test;
using test_rows::PrintTo;

// The number of a name N.msg, or -1.
long long MessageNumber(const std::string& name) {
  if (name.size() < 5 || name.compare(name.size() - 4, 4, ".msg") != 0) return -1;
  long long number = 0;
  for (std::size_t i = 0; i + 4 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// What the area holds besides 1.msg and 5.msg: how often each of the expected messages'
// bytes is there, the highest message number, whether a leftover of an import (a name
// beginning with ".msgimport-") and among them its marker of an import not yet
// committed are there; anything else is a failure.
struct AreaState {
  std::map<std::string, int> Copies;
  long long Highest = 0;
  bool Leftovers = false;
  bool Uncommitted = false;
};

AreaState ReadArea(const Workspace& ws, const std::vector<std::string>& expected,
                   long stop) {
  AreaState state;
  for (const std::string& name : NamesIn(Area(ws))) {
    if (name == "1.msg" || name == "5.msg") continue;
    if (name.rfind(".msgimport-", 0) == 0) {
      state.Leftovers = true;
      state.Uncommitted = state.Uncommitted || name == ".msgimport-posting";
      continue;
    }
    long long number = MessageNumber(name);
    EXPECT_GT(number, 5) << name << ", killed at call " << stop;
    if (number > state.Highest) state.Highest = number;
    std::string bytes = ReadFileBytes(Area(ws) + "/" + name);
    bool known = false;
    for (const std::string& e : expected) known = known || bytes == e;
    EXPECT_TRUE(known) << name << " holds " << bytes.size() << " bytes, killed at call "
                       << stop;
    ++state.Copies[bytes];
  }
  EXPECT_EQ(ReadFileBytes(Area(ws) + "/1.msg"), "high-water mark");
  EXPECT_EQ(ReadFileBytes(Area(ws) + "/5.msg"), "older message");
  return state;
}

bool HoldsAllOnce(const AreaState& state, const std::vector<std::string>& expected) {
  for (const std::string& e : expected) {
    auto found = state.Copies.find(e);
    if (found == state.Copies.end() || found->second != 1) return false;
  }
  return true;
}

TEST(MsgImportKilled, AtEverySystemCallLeavesNoPartialMessageAndARerunPostsEachOnce) {
  std::vector<ImportMessage> messages(4);
  for (std::size_t i = 0; i < messages.size(); ++i)
    messages[i].Subject = "FILE" + std::to_string(i) + "   ZIP";
  messages[2].Body = {std::string(5000, 'y')};  // more than one write's worth
  std::string import = ImportText(messages);
  // The bytes of each message as a run that is not cut off writes them.
  std::vector<std::string> expected;
  {
    Workspace ws = MakeWorkspace("msgbase-kill");
    WriteFileBytes(ws.Path("FILEMESS.UTI"), import);
    RunOutput whole = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir);
    ASSERT_EQ(whole.Status, 0) << whole.Stderr;
    for (std::size_t i = 0; i < messages.size(); ++i)
      expected.push_back(ReadFileBytes(Area(ws) + "/" + std::to_string(i + 2) + ".msg"));
    ASSERT_EQ(NamesIn(Area(ws)).size(), messages.size());
    std::filesystem::remove_all(ws.Dir);
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    StoredMessage m;
    ASSERT_TRUE(DecodeMessage(expected[i], m));
    EXPECT_EQ(m.Subject, messages[i].Subject);
  }

  bool ran_through = false;
  for (long stop = 1; !ran_through; ++stop) {
    Workspace ws = MakeWorkspace("msgbase-kill");
    WriteFileBytes(Area(ws) + "/1.msg", "high-water mark");
    WriteFileBytes(Area(ws) + "/5.msg", "older message");
    WriteFileBytes(ws.Path("FILEMESS.UTI"), import);
    // A leak check at the exit would trace the program, which a traced one cannot.
    TracedRun run = StartTraced({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir,
                                {"ASAN_OPTIONS=detect_leaks=0"});
    ran_through = !RunTracedTo(run, static_cast<int>(stop));
    KillTraced(run);
    AreaState cut = ReadArea(ws, expected, stop);
    // All of them, and no marker of an import still to commit: it had committed them.
    bool committed = !cut.Uncommitted && HoldsAllOnce(cut, expected);
    if (ran_through) {
      EXPECT_TRUE(committed);
      EXPECT_FALSE(cut.Leftovers);
    }

    RunOutput again = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir);
    EXPECT_EQ(again.Status, 0) << again.Stderr << ", killed at call " << stop;
    AreaState after = ReadArea(ws, expected, stop);
    EXPECT_FALSE(after.Leftovers) << "killed at call " << stop;
    for (const std::string& e : expected)
      EXPECT_EQ(after.Copies[e], committed ? 2 : 1) << "killed at call " << stop;
    // The numbers go on after every number the killed run used, taken back or not.
    EXPECT_EQ(after.Highest, std::max<long long>(cut.Highest, 5) + 4)
        << "killed at call " << stop;
    std::filesystem::remove_all(ws.Dir);
  }
}

// A second import into the area while the first one is stopped half-way (its messages
// written, none yet in place) neither undoes the first one's files nor posts: it waits
// for the lock, here not at all, and fails. Once the first has ended, it posts.
TEST(MsgImportLocked, ASecondImportLeavesAnImportInProgressAlone) {
  Workspace ws = MakeWorkspace("msgbase-kill");
  WriteFileBytes(Area(ws) + "/5.msg", "older message");
  WriteFileBytes(ws.Path("FILEMESS.UTI"), ImportText({ImportMessage{}, ImportMessage{}}));
  TracedRun first = StartTraced({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir,
                                {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(RunTracedTo(first, 0, SYS_link));
  RunOutput second = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir, 0,
                                {"MSGBASE_LOCK_WAIT=0"});
  EXPECT_EQ(second.Status, 1);
  EXPECT_EQ(second.Stderr,
            "msgimport: AREA is locked by another import; gave up after 0 seconds; no "
            "message posted\n");
  EXPECT_EQ(NamesIn(Area(ws)),
            (std::vector<std::string>{".msgimport-1.tmp", ".msgimport-2.tmp",
                                      ".msgimport-posting", "5.msg"}));
  EXPECT_FALSE(RunTracedTo(first, 0));
  EXPECT_EQ(first.Status, 0);
  RunOutput again = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir);
  EXPECT_EQ(again.Status, 0) << again.Stderr;
  EXPECT_EQ(NamesIn(Area(ws)),
            (std::vector<std::string>{"5.msg", "6.msg", "7.msg", "8.msg", "9.msg"}));
  std::filesystem::remove_all(ws.Dir);
}

// Another writer that takes no lock (a tosser that finds 6.msg free, then opens it
// truncating) writes its message into the file msgimport has just put there, or a
// tosser's scan marks msgimport's message Sent there. Stopped at the commit, the import
// is either killed there and undone by the next one, or let go on. A message written
// over is the other writer's: it stays, and the import's own message is posted by the
// run after, once. A message marked Sent is still the import's own.
struct OverwriteRow {
  const char* Name;
  bool Killed;                     // at the commit; else the import goes on to it
  bool WrittenOver;                // else marked Sent
  int Status;                      // of the import stopped at the commit, unless killed
  std::vector<std::string> After;  // the area after the next run
};

class MsgImportOverwrittenTest : public testing::TestWithParam<OverwriteRow> {};

TEST_P(MsgImportOverwrittenTest, LeavesTheOtherWritersMessageAndPostsItsOwnOnce) {
  const OverwriteRow& r = GetParam();
  Workspace ws = MakeWorkspace("msgbase-kill");
  WriteFileBytes(Area(ws) + "/5.msg", "older message");
  WriteFileBytes(ws.Path("FILEMESS.UTI"), ImportText({ImportMessage{}}));
  TracedRun run = StartTraced({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir,
                              {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(RunTracedTo(run, 0, SYS_link));
  // The commit, the removal of the marker, is the program's first unlink; the read-back
  // comes after the sync that follows the links.
  ASSERT_TRUE(RunTracedTo(run, 0, r.Killed ? SYS_unlink : SYS_fsync));
  std::string placed = ReadFileBytes(Area(ws) + "/6.msg");
  ASSERT_GT(placed.size(), kHeaderSize);
  std::string changed = "the tosser's message";
  if (!r.WrittenOver) {
    changed = placed;
    changed[kAttributeOffset] = static_cast<char>(changed[kAttributeOffset] | kSent);
  }
  {
    std::ofstream other(Area(ws) + "/6.msg", std::ios::binary | std::ios::trunc);
    other << changed;
  }
  if (r.Killed) {
    KillTraced(run);
  } else {
    EXPECT_FALSE(RunTracedTo(run, 0));
    EXPECT_EQ(run.Status, r.Status);
  }
  RunOutput again = RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir);
  EXPECT_EQ(again.Status, 0) << again.Stderr;
  EXPECT_EQ(NamesIn(Area(ws)), r.After);
  int own = 0;
  for (const std::string& name : NamesIn(Area(ws))) {
    std::string bytes = ReadFileBytes(Area(ws) + "/" + name);
    StoredMessage m;
    if (name != "5.msg" && bytes != "the tosser's message" && DecodeMessage(bytes, m) &&
        m.Subject == ImportMessage{}.Subject)
      ++own;
  }
  if (r.WrittenOver) {
    EXPECT_EQ(ReadFileBytes(Area(ws) + "/6.msg"), "the tosser's message");
  }
  // Posted once by the import that ran to its end, twice where both did.
  EXPECT_EQ(own, r.Killed ? 1 : r.WrittenOver ? 1 : 2);
  std::filesystem::remove_all(ws.Dir);
}

INSTANTIATE_TEST_SUITE_P(
    Imports, MsgImportOverwrittenTest,
    testing::Values(
        OverwriteRow{
            "WrittenOverKilledAtTheCommit", true, true, 0, {"5.msg", "6.msg", "7.msg"}},
        OverwriteRow{"WrittenOverGoingOn", false, true, 1, {"5.msg", "6.msg", "7.msg"}},
        // The undo takes its message back: it is still its own.
        OverwriteRow{"MarkedSentKilledAtTheCommit", true, false, 0, {"5.msg", "7.msg"}},
        OverwriteRow{"MarkedSentGoingOn", false, false, 0, {"5.msg", "6.msg", "7.msg"}}),
    test_rows::ByRowName());

}  // namespace

}  // namespace msgbase
