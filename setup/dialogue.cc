/*
 * Leads the user through two pages of explanation and three questions and writes the answers line
 * by line to the name file. RunSetup drives the run: it creates that file before anything is
 * shown, stores the list's path, has CheckConfMail test the list, then asks for the two names. A
 * missing list ends the run in NotFoundEnd. The open name file is shared with the list check,
 * which closes it itself when it ends the run.
 */
#include "dialogue.h"

#include <cstdlib>
#include <string_view>

#include "banner.h"
#include "conf_mail.h"
#include "console.h"
#include "keyboard.h"
#include "line_edit.h"
#include "runtime_error.h"
#include "setup_state.h"
#include "text_file.h"

using namespace common;

namespace setup {
namespace {

constexpr std::string_view kPage1[] = {
    " This Program will ask you a couple of questions in order to",
    " configure the TRELLIUM.  The configuration will be saved in",
    " a file called UTINAMES.DEF which will reside in the current",
    " directory.  In order for the UTI to work properly this file",
    " must exist in any sub-directory where the software utilizes",
    " the TRELLIUM.  ",
};

constexpr std::string_view kPage2[] = {
    " RBBS version 16.1A and later have the option of a conference",
    " mail scan.  The information for this scan is stored in a file",
    " commonly named CONFMAIL.DEF.  If you do not use this option in",
    " RBBS, you will have to use a text editor and create one using",
    " the format outlined in the TRELLIUM.DOC.  You MUST have a ",
    " file of this type in order for the UTI to work.",
};

constexpr std::string_view kFullNameText[] = {
    "In order to recognize mail coming in to you, TRELLIUM must",
    "know the name that people will leave mail to.  This name",
    "should not be \"SYSOP\", since mail to \"SYSOP\" will be given",
    "to you by default.  This is normally your Real Name.",
};

constexpr std::string_view kRemoteNameText[] = {
    "TRELLIUM must know the name that you use as your remote login",
    "name since this is the name that is used for your user record.",
};

// A page of explanation from row 5 on, an empty row, and the key pause below it.
template <std::size_t N>
void ShowPage(const std::string_view (&lines)[N]) {
  // The banner leaves the cursor on row 5, so a six-line page fills rows 5 to 10 and the pause
  // stands on row 12.
  ShowBanner();
  for (std::string_view line : lines) ConsoleWriteLine(line);
  ConsoleWriteLine();
  PressAnyKey();
}

// The end when the conference mail list does not exist: the name file stays empty.
[[noreturn]] void NotFoundEnd() {
  ShowBanner();
  ConsoleWrite(ConfPath.View());
  ConsoleWriteLine(" was not Found.  Please create and run ");
  ConsoleWriteLine("TRELINIT.EXE again.");
  Check(Close(NameFile));
  ConsoleWriteLine();
  ConsoleWriteLine();
  std::exit(0);
}

}  // namespace

void PressAnyKey() {
  // Taken before the prompt is written, since ending that line moves the cursor off the row to be
  // cleared.
  int row = WhereY();
  ConsoleWriteLine(" Press a Key to Continue");
  ReadKey();
  GotoXY(1, row);
  ClearToEndOfRow();
}

void AnswerPrompt(BoundedText<80>& answer) {
  ConsoleWrite("-> ");
  ReadConsoleLine(answer);
}

void RunSetup() {
  // Created first, so a failure here ends the run before any screen appears.
  Check(CreateWrite(NameFile, kNameFileName));

  ShowPage(kPage1);
  ShowPage(kPage2);

  // The question takes the row where the pause prompt stood, below page 2's text.
  ConsoleWriteLine(" Please Enter the Full Path and FileName of a CONFMAIL.DEF ");
  AnswerPrompt(ConfPath);
  // Tested before the upper-casing, so the report shows the path as it was typed.
  if (!FileExists(ConfPath.View())) NotFoundEnd();
  UpperCase(ConfPath);
  // Written ahead of the list check: a bad list leaves a name file with this line alone.
  Check(WriteLine(NameFile, ConfPath.View()));

  CheckConfMail(ConfPath);

  ShowBanner();
  for (std::string_view line : kFullNameText) ConsoleWriteLine(line);
  ConsoleWriteLine();
  ConsoleWriteLine("Enter your Full name");
  AnswerPrompt(FullName);
  UpperCase(FullName);
  Check(WriteLine(NameFile, FullName.View()));
  // Two fixed lines stand between the names, so the remote name is the fifth line of the file.
  Check(WriteLine(NameFile, "NETWORK SYSOP"));
  Check(WriteLine(NameFile, "ALLNET"));

  ShowBanner();
  ConsoleWriteLine("This is the Last Question.");
  for (std::string_view line : kRemoteNameText) ConsoleWriteLine(line);
  ConsoleWriteLine();
  ConsoleWriteLine("Enter you Remote Name");
  AnswerPrompt(RemoteName);
  UpperCase(RemoteName);
  Check(WriteLine(NameFile, RemoteName.View()));
  // Closed before the final screen, so a failed close ends the run without the message that all is
  // configured.
  Check(Close(NameFile));

  ShowBanner();
  ConsoleWriteLine("The TRELLIUM is now configured.  If you need to make changes");
  ConsoleWriteLine("either use an editor on UTINAMES.DEF or run this utility.");
  ConsoleWriteLine();
}

}  // namespace setup
