// TRELINIT: the setup utility that writes TRELLIUM's name file UTINAMES.DEF.
#include "console.h"
#include "dialogue.h"
#include "program_arguments.h"

using namespace common;

namespace {

// The arguments test expects the --help answer to begin with "usage: trelinit".
constexpr const char* kUsage =
    "usage: trelinit\n"
    "       trelinit --help | --version\n"
    "Checks RBBS's conference mail list CONFMAIL.DEF and writes TRELLIUM's name file\n"
    "UTINAMES.DEF in the current directory, asking on the terminal.\n"
    "It takes no other argument. See trelinit(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // With any argument the program returns before ConsoleInit and RunSetup, so an existing
  // UTINAMES.DEF stays untouched; "trelinit now" ends with status 2.
  if (argc > 1) return AnswerArguments(argc, argv, "trelinit", kUsage);
  ConsoleInit();
  setup::RunSetup();
  return 0;
}
