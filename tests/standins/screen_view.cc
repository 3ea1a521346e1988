// Shows a program's screen as a user would see it: runs the program (arguments as given,
// in the current directory, environment inherited) in an 80x25 pseudo-terminal read
// back through the terminal emulator, then prints the 25 rows in a frame and exits with
// the program's status. Used by the demonstration.

#include <cstdio>
#include <string>

#include "term_harness.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_view PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  RunOptions options;
  for (int i = 1; i < argc; ++i) options.Argv.push_back(argv[i]);
  TermSession session;
  if (!StartInTerminal(session, options)) return 127;
  int status = WaitForExit(session);
  std::string border = "+" + std::string(80, '-') + "+";
  std::printf("%s\n", border.c_str());
  for (int row = 1; row <= 25; ++row)
    std::printf("|%s|\n", ScreenRow(session, row).c_str());
  std::printf("%s\n", border.c_str());
  EndSession(session);
  return status;
}
