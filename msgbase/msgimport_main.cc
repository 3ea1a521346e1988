// msgimport, the IMPRT program of the UTI interface for a *.MSG or a JAM message area.
//
//   msgimport [--] AREA FILE
//   msgimport --create-jam [--] AREA
//
// Posts every message of the import file FILE into AREA: in a *.MSG area (a directory)
// each as the next free message file N.msg (from 2 on, 1.msg being the tossers'
// high-water mark), in a JAM area (AREA.jhr and its three companions) each as the next
// message number. Messages are Local and, for "PRIVATE", Private, and carry the CHRS,
// PID and TZUTC kludges, and a MSGID when FTN_ADDRESS gives this system's address. The
// whole file is checked first; an import is all or nothing, so after a failure (a
// message on standard error, exit status 1) no message of FILE is in the area and a run
// after the file is mended cannot post twice; in a *.MSG area an import cut off by a
// kill or a power failure before it committed its messages is undone by the next. The
// second form makes a new, empty JAM area.

#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "adapter_run.h"
#include "import_file.h"
#include "jam_area.h"
#include "kludges.h"
#include "message_area.h"
#include "program_arguments.h"
#include "stored_message.h"

using namespace common;

using namespace msgbase;

namespace {

constexpr const char* kProgram = "msgimport";
constexpr const char* kCreateJam = "--create-jam";
constexpr int kFailed = 1;
constexpr const char* kUsage =
    "usage: msgimport [--] AREA FILE\n"
    "       msgimport --create-jam [--] AREA\n"
    "       msgimport --help | --version\n"
    "Posts every message of the UTI import file FILE into the *.MSG or JAM message\n"
    "area AREA, all or none; --create-jam makes a new, empty JAM area AREA. A path\n"
    "that begins with - goes after --. See msgimport(1).\n";

int Fail(const std::string& problem) {
  Complain(kProgram, problem + "; no message posted");
  return kFailed;
}

// While the messages are written, the signals that end a program from the keyboard or
// the system wait, so that the removal after a failed write always runs; a file that
// grows past the size limit fails its write instead of ending the program. Called once
// the area's lock is held: while the import waits for it, Ctrl-C still ends the run,
// with nothing changed.
void HoldEndingSignals() {
  signal(SIGXFSZ, SIG_IGN);
  sigset_t held;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

// msgimport --create-jam AREA: the four files of a new JAM area, where neither a *.MSG
// area nor a JAM area of that name is.
int CreateJam(int argc, char** argv) {
  std::vector<std::string_view> words;
  if (!ReadPathWords(argc, argv, 2, kProgram, words)) return kArgumentRefused;
  std::string name;
  for (std::string_view word : words)
    name += (name.empty() ? "" : " ") + std::string(word);
  if (name.empty()) {
    Complain(kProgram, "usage: msgimport --create-jam [--] AREA");
    return kArgumentRefused;
  }
  std::string dir;
  JamArea jam;
  std::string problem;
  if (FindMessageArea(name, dir).empty())
    problem = name + " is a *.MSG area already";
  else if (FindJamArea(name, jam))
    problem = "the JAM area " + jam.Header + " exists already";
  else
    problem = CreateJamArea(jam);
  if (!problem.empty()) {
    Complain(kProgram, problem + "; no area made");
    return kFailed;
  }
  return 0;
}

// The messages as JAM messages, the kludges' serials counted on from what the area
// holds.
std::vector<JamMessage> ToJam(const std::vector<StoredMessage>& messages,
                              const std::string& address, std::uint32_t serial) {
  std::vector<JamMessage> out;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  for (const StoredMessage& m : messages) {
    JamMessage j;
    std::tm written;
    MessageDateFields(m.DateTime, written);
    j.DateWritten = static_cast<std::uint32_t>(timegm(&written));
    j.DateProcessed = static_cast<std::uint32_t>(timegm(&local));
    j.Attribute = kJamLocal | ((m.Attribute & kPrivate) != 0 ? kJamPrivate : 0);
    if (!address.empty()) j.Subfields.push_back({kJamOriginAddress, address});
    for (JamSubfield s : std::vector<JamSubfield>{{kJamSenderName, m.From},
                                                  {kJamReceiverName, m.To},
                                                  {kJamSubject, m.Subject}})
      j.Subfields.push_back(std::move(s));
    for (JamSubfield& s : KludgeSubfields(MakeKludges(address, serial++, written)))
      j.Subfields.push_back(std::move(s));
    j.Text = m.Text;
    out.push_back(std::move(j));
  }
  return out;
}

std::string PostToJam(const JamArea& area, const std::vector<StoredMessage>& messages,
                      const std::string& address, int wait_seconds) {
  JamPosting posting;
  if (std::string problem = OpenJamPosting(area, wait_seconds, posting); !problem.empty())
    return problem;
  HoldEndingSignals();
  std::uint32_t serial = FirstSerial(posting.MsgIds, address, std::time(nullptr));
  std::vector<long long> numbers;
  std::string problem =
      AddJamMessages(posting, ToJam(messages, address, serial), numbers);
  CloseJamPosting(posting);
  return problem;
}

// Under the area's lock: the highest number is taken before an import that was cut off
// is undone, so that no number it used is given again (a tosser may have seen it).
std::string PostToDirectory(const std::string& dir, std::vector<StoredMessage> messages,
                            const std::string& address, int wait_seconds) {
  int lock_fd = -1;
  if (std::string problem = LockMessageArea(dir, wait_seconds, lock_fd); !problem.empty())
    return problem;
  HoldEndingSignals();
  std::vector<std::string> msgids;
  FindOwnMsgIds(dir, address, msgids);
  std::uint32_t serial = FirstSerial(msgids, address, std::time(nullptr));
  std::vector<std::string> files;
  for (StoredMessage& message : messages) {
    std::tm written;
    MessageDateFields(message.DateTime, written);
    message.Text = KludgeLines(MakeKludges(address, serial++, written)) + message.Text;
    files.push_back(EncodeMessage(message));
  }
  long long highest = 0;
  std::string problem = HighestMessageNumber(dir, highest);
  if (problem.empty()) problem = UndoCutImport(dir);
  std::vector<long long> numbers;
  if (problem.empty()) problem = PostMessages(dir, highest, files, numbers);
  close(lock_fd);
  return problem;
}

int Run(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == kCreateJam) return CreateJam(argc, argv);
  AdapterArguments arguments;
  int status = 0;
  if (!ReadAdapterArguments(argc, argv, kProgram, kUsage, arguments, status))
    return status;
  std::string dir;
  JamArea jam;
  std::string problem = FindMessageArea(arguments.Area, dir);
  bool is_jam = !problem.empty() && FindJamArea(arguments.Area, jam);
  if (!problem.empty() && !is_jam) return Fail(problem);
  int wait_seconds;
  if (std::string p = ReadLockWait(wait_seconds); !p.empty()) return Fail(p);
  std::string address;
  if (std::string p = ReadAddressSetting(address); !p.empty()) return Fail(p);
  std::vector<StoredMessage> messages;
  std::string refused;
  if (int e = ReadImportFile(arguments.File, messages, refused))
    return Fail("cannot read " + arguments.File + ": " + DosErrorText(e));
  if (!refused.empty()) return Fail(arguments.File + ", " + refused);

  problem = is_jam ? PostToJam(jam, messages, address, wait_seconds)
                   : PostToDirectory(dir, std::move(messages), address, wait_seconds);
  if (!problem.empty()) return Fail(problem);
  // Every message is posted: a signal held meanwhile must not turn that into a killed
  // run (a caller that retries on failure would post twice), so the mask stays and the
  // held signals are dropped at the exit.
  return 0;
}

}  // namespace

// A run that the memory does not suffice for ends like every other failure: one line and
// status 1, the area unchanged (a posting takes back what it made).
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  }
}
