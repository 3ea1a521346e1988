// PROCLAM, the file announcer: announces every new or changed file of the watched
// directory as a message to the sysop and has the UTI import program post them.

#include "announcer_state.h"
#include "console.h"
#include "program_arguments.h"
#include "run_command.h"
#include "run_sequence.h"
#include "text_file.h"

namespace {

constexpr const char* kUsage =
    "usage: proclam\n"
    "       proclam --help | --version\n"
    "Announces the new and changed files of the watched directory that PROCLAM.DEF in\n"
    "the current directory names, as messages to SYSOP posted by the UTI programs.\n"
    "It takes no other argument. See proclam(1).\n";

}  // namespace

int main(int argc, char** argv) {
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
  ReadConfig();
  ChooseUtiPrefix();
  AnnouncementPass();
  ConsoleWriteLine();
  if (AnyMessageWritten) {
    RunCommand(ImportTail());
    if (AnnouncerConfig.Relayed) RunCommand(kResetTail);
  } else {
    ConsoleWriteLine("No New or Changed Files.");
  }
  ConsoleShutdown();
  return 0;
}
