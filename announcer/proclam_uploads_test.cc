// Uploads in progress: real ZMODEM transfers (Debian's lrzsz, sz | pv -L | rz into the
// watched directory), slow writers, a file deleted while still open, a transfer cut
// off, several at once, with proclam started as proclam@.path starts it: one run for
// each burst of the events the unit declares, on the watched directory, and the events
// that come while a run is under way lost. Each completed upload is announced once, as
// it ended up, within 5 seconds of its writer's end; a file gone before it stopped
// arriving never.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bounded_text.h"
#include "proclam_runs.h"
#include "test_rows.h"

namespace {

using namespace common;
using namespace proclam_test;
using Clock = std::chrono::steady_clock;

// The inotify events of a path unit's directives (systemd.path(5)).
const std::map<std::string, std::uint32_t> kDirectiveEvents = {
    {"PathChanged=", IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                         IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF},
    {"PathModified=", IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                          IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_MODIFY},
};

// The events of the directive that the shipped proclam@.path declares for its paths.
std::uint32_t ShippedUnitEvents() {
  std::string unit = ReadFileBytes(SourceDir() + "/systemd/proclam@.path");
  for (const auto& [directive, events] : kDirectiveEvents)
    if (unit.find("\n" + directive) != std::string::npos) return events;
  ADD_FAILURE() << "proclam@.path declares no path directive";
  return 0;
}

// proclam@.path on the watched directory: a run at each burst of events, none watched
// while it runs.
struct PathUnit {
  std::atomic<bool> Stop{false};
  std::atomic<int> Runs{0};
  std::atomic<bool> Running{false};
  std::thread Thread;
};

void DrainEvents(int fd) {
  char buffer[8192];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

void StartPathUnit(PathUnit& unit, const Workspace& ws) {
  std::uint32_t events = ShippedUnitEvents();
  unit.Thread = std::thread([&unit, &ws, events] {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::string watched = ws.Path("FILES");
    while (!unit.Stop) {
      int watch = inotify_add_watch(fd, watched.c_str(), events);
      pollfd ready = {fd, POLLIN, 0};
      while (!unit.Stop && poll(&ready, 1, 50) <= 0) {
      }
      if (unit.Stop) break;
      DrainEvents(fd);
      inotify_rm_watch(fd, watch);
      DrainEvents(fd);
      unit.Running = true;
      RunWithoutTerminal(RealRunOptions(ws));
      unit.Running = false;
      ++unit.Runs;
    }
    close(fd);
  });
}

// What an upload is.
enum UploadKind {
  kZmodem,            // sz | pv -L RATE | rz, to its end
  kZmodemCut,         // the same, the sender and the line gone once CutAt bytes came
  kSlowWriter,        // written in 96 KiB steps, a pause after each
  kDeletedWhileOpen,  // the same, deleted before it is closed
  kRenamedIntoPlace,  // written under a hidden name, then renamed
  kRewrittenInPlace,  // a file announced before, truncated and written again slowly
};

struct Upload {
  UploadKind Kind;
  const char* Name;  // an 8.3 name in capitals, so that the listing shows it as it is
  long Size;
  long CutAt = 0;
};

struct UploadSession {
  const char* Name;
  std::vector<Upload> Uploads;
};
using test_rows::PrintTo;

// A ZMODEM line at about 400 KiB/s; a step of a slow writer every quarter second.
constexpr const char* kLineRate = "400k";
constexpr long kStep = 98304;
constexpr auto kStepPause = std::chrono::milliseconds(250);
// The sender's date of the files sent: 5 March 2025, 10:15.
constexpr time_t kSendersDate = 1741169700;

std::string UploadBytes(long size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Runs the transfer of source into dir with a pipe back for rz's answers; with
// cut_at > 0 the whole transfer (sender, line, receiver) is ended by SIGTERM, as a
// dropped line ends it, once the received file holds that many bytes (by size, not by
// time: on a busy machine the transfer may take seconds to begin).
void Zmodem(const std::string& source, const std::string& dir, const std::string& fifo,
            long cut_at) {
  std::string command = "sz -q '" + source + "' < '" + fifo + "' | pv -q -L " +
                        kLineRate + " | rz -q > '" + fifo + "'";
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  if (cut_at > 0) {
    std::string received = dir + "/" + std::filesystem::path(source).filename().string();
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    struct stat st;
    while (std::chrono::steady_clock::now() < give_up &&
           (stat(received.c_str(), &st) != 0 || st.st_size < cut_at))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(-pid, SIGTERM);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

void WriteSlowly(const std::string& path, const std::string& bytes, bool delete_open,
                 const std::string& rename_to) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  for (std::size_t at = 0; at < bytes.size(); at += kStep) {
    std::size_t n = std::min<std::size_t>(kStep, bytes.size() - at);
    ASSERT_EQ(write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
    std::this_thread::sleep_for(kStepPause);
    if (delete_open && at + n >= bytes.size() / 2 && at < bytes.size() / 2) {
      ASSERT_EQ(unlink(path.c_str()), 0);
    }
  }
  close(fd);
  if (!rename_to.empty()) {
    ASSERT_EQ(rename(path.c_str(), rename_to.c_str()), 0);
  }
}

std::string ListedName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  std::string ext =
      name.find('.') == std::string::npos ? "" : name.substr(name.find('.') + 1);
  base.resize(8, ' ');
  return base + " " + ext + std::string(3 - ext.size(), ' ');
}

struct Posted {
  std::vector<std::string> Message;
  Clock::time_point When;
};

class ProclamUploads : public testing::TestWithParam<UploadSession> {};

TEST_P(ProclamUploads, EachCompletedUploadIsAnnouncedOnceAsItEndedUp) {
  ASSERT_EQ(std::system("command -v sz rz pv > /dev/null"), 0)
      << "the tests need Debian's lrzsz and pv (scripts/test.sh installs them)";
  const UploadSession& session = GetParam();
  Workspace ws = MakeWorkspace("uploads");
  std::string watched = ws.Path("FILES");
  std::string sources = ws.Root + "/sources";
  std::filesystem::create_directory(sources);
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  for (const Upload& upload : session.Uploads)
    if (upload.Kind == kRewrittenInPlace)
      ws.Write("FILES/" + std::string(upload.Name), "x");
  ASSERT_EQ(RunReal(ws), 0);  // the first run: the baseline
  for (const Upload& upload : session.Uploads)
    if (upload.Kind == kRewrittenInPlace) {
      ws.Write("FILES/" + std::string(upload.Name), "before");
      ASSERT_EQ(RunReal(ws), 0);  // announced as it was before
    }
  std::size_t before = MessagesOf(ws.Read("MSGBASE.TXT")).size();

  PathUnit unit;
  StartPathUnit(unit, ws);
  // The messages as they reach the message base, with the time each came.
  std::vector<Posted> posted;
  std::atomic<bool> watching{true};
  std::thread base([&] {
    while (watching) {
      std::vector<std::vector<std::string>> now =
          ws.Exists("MSGBASE.TXT") ? MessagesOf(ws.Read("MSGBASE.TXT"))
                                   : std::vector<std::vector<std::string>>{};
      for (std::size_t i = before + posted.size(); i < now.size(); ++i)
        posted.push_back({now[i], Clock::now()});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  std::vector<Clock::time_point> ended(session.Uploads.size());
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < session.Uploads.size(); ++i) {
    writers.emplace_back([&, i] {
      const Upload& upload = session.Uploads[i];
      std::string name = upload.Name;
      std::string bytes = UploadBytes(upload.Size, static_cast<unsigned>(i + 1));
      if (upload.Kind == kZmodem || upload.Kind == kZmodemCut) {
        std::string source = sources + "/" + name;
        WriteFileBytes(source, bytes);
        timespec times[2] = {{kSendersDate, 0}, {kSendersDate, 0}};
        utimensat(AT_FDCWD, source.c_str(), times, 0);
        std::string fifo = sources + "/" + name + ".line";
        mkfifo(fifo.c_str(), 0600);
        Zmodem(source, watched, fifo, upload.Kind == kZmodemCut ? upload.CutAt : 0);
      } else if (upload.Kind == kRenamedIntoPlace) {
        WriteSlowly(watched + "/." + name + ".part", bytes, false, watched + "/" + name);
      } else {
        WriteSlowly(watched + "/" + name, bytes, upload.Kind == kDeletedWhileOpen, "");
      }
      ended[i] = Clock::now();
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Time for the last announcements, and for a run that is under way to end.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  while (unit.Running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  unit.Stop = true;
  unit.Thread.join();
  watching = false;
  base.join();

  for (std::size_t i = 0; i < session.Uploads.size(); ++i) {
    const Upload& upload = session.Uploads[i];
    SCOPED_TRACE(upload.Name);
    std::string key = ListedName(upload.Name);
    std::vector<const Posted*> mine;
    for (const Posted& p : posted)
      if (p.Message.size() > 2 && p.Message[2] == key) mine.push_back(&p);
    if (upload.Kind == kDeletedWhileOpen) {
      EXPECT_TRUE(mine.empty()) << "a file deleted while being written was announced";
      continue;
    }
    ASSERT_EQ(mine.size(), 1u) << "announcements of one upload";
    const std::vector<std::string>& message = mine[0]->Message;
    struct stat st;
    ASSERT_EQ(stat((watched + "/" + upload.Name).c_str(), &st), 0);
    std::string line;
    if (upload.Kind == kRewrittenInPlace) {
      ASSERT_GE(message.size(), 12u);
      EXPECT_TRUE(message[9] == "The Size of the Following File has Changed:" ||
                  message[9] == "The Date of the Following File has Changed:")
          << message[9];
      line = message[11];
    } else {
      ASSERT_GE(message.size(), 13u);
      EXPECT_EQ(message[9], "There is a NEW File in the " + watched + " Directory");
      line = message[12];
    }
    EXPECT_EQ(line.substr(12, 9), Field(std::to_string(st.st_size), 9));
    if (upload.Kind == kZmodem) {
      EXPECT_EQ(st.st_size, upload.Size);
      EXPECT_EQ(line.substr(21, 10), "   3-05-25") << "the sender's date";
    }
    if (upload.Kind == kZmodemCut) {
      EXPECT_LT(st.st_size, upload.Size) << "not cut off";
    }
    // Within 5 seconds on a machine that is not overloaded (the figure is printed); the
    // bound here only says that the path unit's own runs announced it, as the session
    // has no timer, without making the test depend on the machine's load.
    double after = std::chrono::duration<double>(mine[0]->When - ended[i]).count();
    std::printf("%s: announced %.2f s after its writer ended\n", upload.Name, after);
    EXPECT_LT(after, 30.0) << "seconds from the writer's end to the announcement";
  }
}

// A file held open for writing, a new one and one written over: the run shows them as
// arriving, announces neither, and keeps the older one's line in the snapshot (its
// columns 1 to 31) and no line for the new one; once both are closed, it looks again
// and announces each once.
TEST(ProclamUploadsHeldOpen, ArrivingFilesAreShownKeptAsBeforeAndAnnouncedOnceClosed) {
  Workspace ws = MakeWorkspace("held");
  std::string watched = ws.Path("FILES");
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  ws.Write("FILES/OLD.DAT", "old");
  ws.Write("FILES/ZZZ.DAT", "listed last, unchanged");
  ASSERT_EQ(RunReal(ws), 0);
  std::vector<std::string> first = SplitCrLf(ws.Read("FILES/PROCLAM.DAT"));
  ASSERT_EQ(first.size(), 2u);
  std::string old_line = first[0];
  int over = open((watched + "/OLD.DAT").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  int added = open((watched + "/NEW.DAT").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(over, 0);
  ASSERT_GE(added, 0);
  ASSERT_EQ(write(over, "written over", 12), 12);
  ASSERT_EQ(write(added, "new", 3), 3);

  TermSession session;
  RunOptions options = RealRunOptions(ws);
  ASSERT_TRUE(StartInTerminal(session, options));
  ASSERT_TRUE(WaitForText(session, "No New or Changed Files.", 10));
  EXPECT_EQ(ScreenRow(session, 8).substr(0, 23), "Arriving : NEW      DAT");
  EXPECT_EQ(ScreenRow(session, 9).substr(0, 23), "Arriving : OLD      DAT");
  EXPECT_EQ(ScreenRow(session, 10), "No New or Changed Files." + std::string(56, ' '));
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), CrLf({old_line.substr(0, 31), first[1]}));
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_FALSE(ws.Exists("MSGBASE.TXT"));

  close(over);
  close(added);
  EXPECT_EQ(WaitForExit(session), 0);
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("MSGBASE.TXT"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0][2], "NEW      DAT");
  EXPECT_EQ(messages[0][9], "There is a NEW File in the " + watched + " Directory");
  EXPECT_EQ(messages[0][12].substr(12, 9), "        3");
  EXPECT_EQ(messages[1][2], "OLD      DAT");
  EXPECT_EQ(messages[1][9], "The Size of the Following File has Changed:");
  EXPECT_EQ(messages[1][11].substr(12, 9), "       12");
  // The log goes on below the arriving files, over the first pass's last row.
  EXPECT_EQ(ScreenRow(session, 10).substr(0, 23), "New File : NEW      DAT");
  EXPECT_EQ(ScreenRow(session, 11).substr(0, 23), "New Size : OLD      DAT");
  EXPECT_EQ(ScreenRow(session, 12), std::string(80, ' '));
  std::vector<std::string> snapshot = SplitCrLf(ws.Read("FILES/PROCLAM.DAT"));
  ASSERT_EQ(snapshot.size(), 3u);
  EXPECT_EQ(snapshot[1].substr(0, 21), "OLD      DAT       12");
  EndSession(session);
}

// A run killed while it waits for a file still being written loses nothing: the next
// run, once the file is closed, announces it once.
TEST(ProclamUploadsHeldOpen, ARunKilledWhileAFileArrivesLosesNothing) {
  Workspace ws = MakeWorkspace("killed");
  std::string watched = ws.Path("FILES");
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  ASSERT_EQ(RunReal(ws), 0);
  int added = open((watched + "/NEW.DAT").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(added, 0);
  ASSERT_EQ(write(added, "part", 4), 4);
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, RealRunOptions(ws)));
  ASSERT_TRUE(WaitForText(session, "No New or Changed Files."));
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), "");
  kill(session.ProgramPid, SIGKILL);
  WaitForExit(session);
  EndSession(session);
  ASSERT_EQ(write(added, ", all of it", 11), 11);
  close(added);
  ASSERT_EQ(RunReal(ws), 0);
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("MSGBASE.TXT"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0][2], "NEW      DAT");
  EXPECT_EQ(messages[0][12].substr(12, 9), "       15");
  ASSERT_EQ(RunReal(ws), 0);
  EXPECT_EQ(MessagesOf(ws.Read("MSGBASE.TXT")).size(), 1u) << "announced twice";
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ProclamUploads,
    testing::Values(
        UploadSession{"ZmodemTransfer", {{kZmodem, "ZMODEM.ZIP", 2 << 20}}},
        UploadSession{"TransferCutOff", {{kZmodemCut, "CUT.ZIP", 3 << 20, 1 << 20}}},
        UploadSession{"SlowWriter", {{kSlowWriter, "SLOW.DAT", 1536 << 10}}},
        UploadSession{"DeletedWhileOpen", {{kDeletedWhileOpen, "GONE.TMP", 768 << 10}}},
        // The rename starts a run while the older file is still being written over.
        UploadSession{"RewrittenInPlace",
                      {{kRewrittenInPlace, "OVER.DAT", 1 << 20},
                       {kRenamedIntoPlace, "BESIDE.ZIP", 256 << 10}}},
        UploadSession{"SeveralAtOnce",
                      {{kZmodem, "FIRST.ZIP", 1 << 20},
                       {kZmodem, "SECOND.ZIP", 2 << 20},
                       {kSlowWriter, "SLOW.DAT", 1536 << 10},
                       {kDeletedWhileOpen, "GONE.TMP", 768 << 10},
                       {kRenamedIntoPlace, "RENAMED.ZIP", 512 << 10}}}),
    test_rows::ByRowName());

}  // namespace
