// PROCLAM, the file announcer: announces every new or changed file of the watched
// directory as a message to the sysop and has the UTI import program post them.

#include "announcer_state.h"
#include "console.h"
#include "run_command.h"
#include "run_sequence.h"
#include "text_file.h"

int main() {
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
