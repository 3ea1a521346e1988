#include "conf_mail.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "banner.h"
#include "console.h"
#include "runtime_error.h"
#include "setup_state.h"
#include "text_file.h"

using namespace common;

namespace setup {

namespace {

// The list being checked and the values of the check.
TextFile ConfList;
BoundedText<80> ConfLine;      // the line just read, cut to 80 characters
BoundedText<80> UserPath;      // before the first comma
BoundedText<80> MessagesPath;  // after the first comma, further commas included
std::int16_t LineNo = 0;       // lines read so far

// Closes the list and the name file after a report and ends the run.
[[noreturn]] void EndAfterReport() {
  ConsoleWriteLine("Correct problem and run TRELINIT again.");
  Check(Close(ConfList));
  Check(Close(NameFile));
  std::exit(0);
}

[[noreturn]] void FormatReport() {
  ShowBanner();
  ConsoleWrite("Invalid Format in Line ");
  ConsoleWriteLine(Field(LineNo));
  EndAfterReport();
}

[[noreturn]] void NotFoundReport(const BoundedText<80>& name) {
  ShowBanner();
  ConsoleWrite(name.View());
  ConsoleWrite(" NOT Found in Line ");
  ConsoleWriteLine(Field(LineNo));
  EndAfterReport();
}

}  // namespace

void CheckConfMail(const BoundedText<80>& conf_path) {
  ShowBanner();
  ConsoleWrite("Analyzing ");
  ConsoleWriteLine(conf_path.View());

  Check(OpenRead(ConfList, conf_path.View()));
  LineNo = 0;
  for (;;) {
    bool end = false;
    Check(AtEnd(ConfList, end));
    if (end) {
      Check(Close(ConfList));
      return;
    }
    Check(ReadLine(ConfList, ConfLine));
    ++LineNo;

    std::string_view line = ConfLine.View();
    std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) FormatReport();
    StoreText(UserPath, line.substr(0, comma));
    StoreText(MessagesPath, line.substr(comma + 1));

    // Written over row 5 without clearing it: the tail of a longer earlier display
    // stays visible behind a shorter one.
    GotoXY(1, 5);
    ConsoleWrite("User: ");
    ConsoleWrite(UserPath.View());
    ConsoleWrite("   Messages: ");
    ConsoleWrite(MessagesPath.View());

    if (!FileExists(UserPath.View())) NotFoundReport(UserPath);
    if (!FileExists(MessagesPath.View())) NotFoundReport(MessagesPath);
  }
}

}  // namespace setup
