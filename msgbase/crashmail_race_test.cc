// Debian's crashmail tossing packets into the *.MSG area that msgimport posts into at the
// same moment. crashmail takes no lock of a *.MSG area: it finds a number free, then
// opens that name creating and truncating, so a message file put there in between is
// written over. The tosser's opens are slowed down (strace's injected delay), so that
// the rounds meet in that gap often. Alone, msgimport never removes or overwrites what
// the tosser wrote, and an import whose message was written over before its commit
// fails and is posted again by the next run; with the arrangement of the README (the
// tosser run under flock(1) of the area's directory, the lock msgimport takes) nothing
// is lost and nothing posted twice. MSGBASE_RACE_ROUNDS sets the rounds (10 when unset),
// MSGBASE_RACE_PACKETS the tosser's packets of a round, one message each (100), and
// MSGBASE_RACE_IMPORTER another import program to compare.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "crashmail_tosser.h"
#include "msgbase_runs.h"
#include "stored_message.h"
#include "test_rows.h"

namespace msgbase {

namespace {

using namespace msgbase_test;
using test_rows::PrintTo;

constexpr int kMostImports = 60;  // of two messages each, per round
constexpr const char* kOpenDelay = "inject=openat:delay_enter=2000";  // microseconds

int FromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : otherwise;
}

// Starts argv in dir with env entries changed, its output to /dev/null; does not wait.
pid_t Start(const std::vector<std::string>& argv, const std::string& dir,
            const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* null = std::fopen("/dev/null", "r+");
    if (null == nullptr || chdir(dir.c_str()) != 0) _exit(126);
    dup2(fileno(null), 0);
    dup2(fileno(null), 1);
    dup2(fileno(null), 2);
    ChangeEnvironment(env);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// What the rounds found: every message expected exactly once.
struct Tally {
  long Expected = 0, Found = 0, LostTossed = 0, LostPosted = 0, Duplicated = 0,
       Damaged = 0, Retried = 0;
};

struct RaceRow {
  const char* Name;
  bool Arranged;  // the tosser runs under flock(1) of the area's directory
};

class CrashmailRaceTest : public testing::TestWithParam<RaceRow> {
 protected:
  void SetUp() override {
    crashmail_ = OnPath("crashmail");
    std::string crashwrite = OnPath("crashwrite");
    strace_ = OnPath("strace");
    flock_ = OnPath("flock");
    // The test command installs them; without them the test fails.
    ASSERT_FALSE(crashmail_.empty() || crashwrite.empty())
        << "crashmail is not installed";
    ASSERT_FALSE(strace_.empty()) << "strace is not installed";
    ASSERT_FALSE(flock_.empty()) << "flock (util-linux) is not installed";
    importer_ = MsgImportProgram();
    if (const char* other = std::getenv("MSGBASE_RACE_IMPORTER")) importer_ = other;
    ws_ = MakeWorkspace("msgbase-race");
    root_ = ws_.Dir + "/fido";
    for (const char* dir : {"IN", "OUT", "TMP", "PKT", "BAD", "WRITE", "TOSS"})
      std::filesystem::create_directories(root_ + "/" + dir);
    area_ = ws_.Dir + "/MSGAREA";
    WriteFileBytes(root_ + "/crashmail.prefs", Prefs(root_, "MSG", area_));
    WriteFileBytes(root_ + "/text.txt", "A message tossed in.\n");
    packets_ = FromEnvironment("MSGBASE_RACE_PACKETS", 100);
    for (int k = 0; k < packets_; ++k) {
      RunOutput made = RunProgram(
          {crashwrite, "DIR", root_ + "/WRITE", "FROMNAME", "Far Sysop", "FROMADDR",
           "2:200/2", "TOADDR", "2:200/1", "SUBJECT", "TOSSED " + std::to_string(k),
           "AREA", "FILES", "TEXT", root_ + "/text.txt"},
          root_, 0, {"HOME=" + root_, "CMCONFIGFILE"});
      ASSERT_EQ(made.Status, 0) << made.Stdout << made.Stderr;
    }
    ASSERT_EQ(NamesIn(root_ + "/WRITE").size(), static_cast<std::size_t>(packets_));
  }

  // One round: a fresh area, the tosser tossing every packet while msgimport posts
  // import after import, each run again after a failure as the announcer's next run
  // would. Then every message is counted in the area.
  void Round(int round, Tally& tally) {
    std::filesystem::remove_all(area_);
    std::filesystem::create_directories(area_);
    std::filesystem::remove(root_ + "/dupes");
    for (const std::string& name : NamesIn(root_ + "/WRITE"))
      std::filesystem::copy_file(root_ + "/WRITE/" + name, root_ + "/TOSS/" + name);
    std::vector<std::string> tosser = {strace_,     "-f",
                                       "-qq",       "-o",
                                       "/dev/null", "-e",
                                       kOpenDelay,  crashmail_,
                                       "SETTINGS",  root_ + "/crashmail.prefs",
                                       "TOSSDIR",   root_ + "/TOSS",
                                       "NOSECURITY"};
    if (GetParam().Arranged) tosser.insert(tosser.begin(), {flock_, area_});
    pid_t pid = Start(tosser, root_, {"HOME=" + root_, "CMCONFIGFILE"});
    ASSERT_GT(pid, 0);

    std::map<std::string, int> expected;
    for (int k = 0; k < packets_; ++k) expected["TOSSED " + std::to_string(k)] = 0;
    int status = -1;
    for (int i = 0; i < kMostImports && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::vector<ImportMessage> messages(2);
      for (std::size_t j = 0; j < messages.size(); ++j) {
        messages[j].Subject = "POSTED " + std::to_string(round) + "-" +
                              std::to_string(i) + "-" + std::to_string(j);
        expected[messages[j].Subject] = 0;
      }
      WriteFileBytes(ws_.Path("FILEMESS.UTI"), ImportText(messages));
      for (int run = 0;; ++run) {
        // An import that the tosser keeps waiting too long gives up (status 1) before
        // the run is taken for hung, and is run again.
        RunOutput posted = RunProgram({importer_, "MSGAREA", "FILEMESS.UTI"}, ws_.Dir, 0,
                                      {"MSGBASE_LOCK_WAIT=30"});
        if (posted.Status == 0) break;
        ASSERT_EQ(posted.Status, 1) << posted.Stderr;
        ASSERT_LT(run, 20) << posted.Stderr;
        ++tally.Retried;
      }
    }
    if (status == -1 || waitpid(pid, &status, WNOHANG) == 0) waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    for (const std::string& name : NamesIn(area_)) {
      if (name == "1.msg" || name.size() < 5 ||
          name.compare(name.size() - 4, 4, ".msg") != 0)
        continue;
      ++tally.Found;
      StoredMessage m;
      auto seen = expected.end();
      if (DecodeMessage(ReadFileBytes(area_ + "/" + name), m))
        seen = expected.find(m.Subject);
      if (seen == expected.end())
        ++tally.Damaged;
      else
        ++seen->second;
    }
    for (const auto& [subject, copies] : expected) {
      ++tally.Expected;
      if (copies == 0) ++(subject[0] == 'T' ? tally.LostTossed : tally.LostPosted);
      if (copies > 1) tally.Duplicated += copies - 1;
    }
  }

  std::string crashmail_, strace_, flock_, importer_;
  int packets_ = 0;
  Workspace ws_;
  std::string root_, area_;
};

TEST_P(CrashmailRaceTest, LosesNothingOfTheTosserAndWithTheLockNothingAtAll) {
  int rounds = FromEnvironment("MSGBASE_RACE_ROUNDS", 10);
  Tally tally;
  for (int round = 0; round < rounds && !HasFatalFailure(); ++round) Round(round, tally);
  std::cout << GetParam().Name << ": " << rounds << " rounds, messages expected "
            << tally.Expected << ", found " << tally.Found << ", lost "
            << tally.LostTossed + tally.LostPosted << " (" << tally.LostTossed
            << " of the tosser's, " << tally.LostPosted << " of msgimport's), duplicated "
            << tally.Duplicated << ", damaged " << tally.Damaged << "; " << tally.Retried
            << " imports failed and were posted again\n";
  EXPECT_EQ(tally.LostTossed, 0);
  EXPECT_EQ(tally.Duplicated, 0);
  EXPECT_EQ(tally.Damaged, 0);
  if (GetParam().Arranged) {
    EXPECT_EQ(tally.LostPosted, 0);
    EXPECT_EQ(tally.Found, tally.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Tossers, CrashmailRaceTest,
                         testing::Values(RaceRow{"TosserUnderFlock", true},
                                         RaceRow{"TosserAlone", false}),
                         test_rows::ByRowName());

}  // namespace

}  // namespace msgbase
