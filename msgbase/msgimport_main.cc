// msgimport, the IMPRT program of the UTI interface for a *.MSG message area.
//
//   msgimport [--] AREA FILE
//
// Posts every message of the import file FILE into AREA, each as the next free message
// file N.msg (from 2 on, 1.msg being the tossers' high-water mark), Local and, for
// "PRIVATE", Private. The whole file is checked first; an import is all or nothing, so
// after a failure (a message on standard error, exit status 1) no message of FILE is in
// the area and a run after the file is mended cannot post twice.

#include <signal.h>

#include <string>
#include <vector>

#include "adapter_run.h"
#include "import_file.h"
#include "message_area.h"
#include "stored_message.h"

namespace {

constexpr const char* kProgram = "msgimport";
constexpr int kFailed = 1;
constexpr const char* kUsage =
    "usage: msgimport [--] AREA FILE\n"
    "       msgimport --help | --version\n"
    "Posts every message of the UTI import file FILE into the *.MSG message area\n"
    "AREA, all or none. A path that begins with - goes after --. See msgimport(1).\n";

int Fail(const std::string& problem) {
  Complain(kProgram, problem + "; no message posted");
  return kFailed;
}

// While the messages are written, the signals that end a program from the keyboard or
// the system wait, so that the removal after a failed write always runs; a file that
// grows past the size limit fails its write instead of ending the program.
void HoldEndingSignals() {
  signal(SIGXFSZ, SIG_IGN);
  sigset_t held;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  AdapterArguments arguments;
  int status = 0;
  if (!ReadAdapterArguments(argc, argv, kProgram, kUsage, arguments, status))
    return status;
  std::string dir;
  if (std::string problem = FindMessageArea(arguments.Area, dir); !problem.empty())
    return Fail(problem);
  std::string bytes;
  if (int e = ReadImportFile(arguments.File, bytes))
    return Fail("cannot read " + arguments.File + ": " + DosErrorText(e));
  std::vector<StoredMessage> messages;
  if (std::string problem = ParseImportText(bytes, messages); !problem.empty())
    return Fail(arguments.File + ", " + problem);
  std::vector<std::string> files;
  for (const StoredMessage& message : messages) files.push_back(EncodeMessage(message));

  HoldEndingSignals();
  long long highest = 0;
  std::string problem = HighestMessageNumber(dir, highest);
  std::vector<long long> numbers;
  if (problem.empty()) problem = PostMessages(dir, highest, files, numbers);
  if (!problem.empty()) return Fail(problem);
  // Every message is posted: a signal held meanwhile must not turn that into a killed
  // run (a caller that retries on failure would post twice), so the mask stays and the
  // held signals are dropped at the exit.
  return 0;
}
