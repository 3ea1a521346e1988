// PROCLAM, the file announcer: announces every new or changed file of the watched
// directory as a message to the sysop and has the UTI import program post them.

#include <new>

#include "announcer_state.h"
#include "arrivals.h"
#include "clock.h"
#include "console.h"
#include "program_arguments.h"
#include "run_lock.h"
#include "run_sequence.h"
#include "runtime_error.h"
#include "text_file.h"

using namespace common;

using namespace announcer;

namespace {

constexpr const char* kUsage =
    "usage: proclam\n"
    "       proclam --help | --version\n"
    "Announces the new and changed files of the watched directory that PROCLAM.DEF in\n"
    "the current directory names, as messages to SYSOP posted by the UTI programs.\n"
    "It takes no other argument. See proclam(1).\n";

int RunProclam(int argc, char** argv) {
  if (argc > 1) return AnswerArguments(argc, argv, "proclam", kUsage);
  ConsoleInit();
  LogRow = 7;
  AnyMessageWritten = false;
  ShowBanner();
  if (!FileExists("PROCLAM.DEF")) {
    ShowConfigHelp();
    ConsoleShutdown();
    return 0;
  }
  // Nothing is touched before this run has the directory to itself.
  int error = 0;
  if (!LockCurrentDirectory(RunLockWaitSeconds(), error)) {
    Check(error);
    FailureReport("Another PROCLAM run in this directory did not end: nothing done.", 1);
  }
  ReadConfig();
  CheckWatchedDirectory();
  ChooseUtiPrefix();
  WatchUploads();
  // A pass that left uploads arriving is followed by another once they have arrived.
  for (;;) {
    AnnouncementPass();
    ConsoleWriteLine();
    if (AnyMessageWritten) {
      PostAnnouncements();
    } else {
      ConsoleWriteLine("No New or Changed Files.");
    }
    if (!AwaitArrivals()) break;
    AnyMessageWritten = false;
  }
  ConsoleShutdown();
  return 0;
}

}  // namespace

// A run that the memory does not suffice for ends with a report of its own and status 1;
// the previous snapshot stays the baseline until a run is done with it.
int main(int argc, char** argv) {
  try {
    return RunProclam(argc, argv);
  } catch (const std::bad_alloc&) {
    FailureReport("Out of memory: the run stopped, the next run tries again.", 1);
  }
}
