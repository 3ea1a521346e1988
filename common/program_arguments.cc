/*
 * Answers a lone help or version option on standard output and refuses any other command line with
 * one message on standard error, the status telling the caller which happened.
 */
#include "program_arguments.h"

#include <unistd.h>

#include <string>

#include "write_all.h"

namespace common {

bool IsUnixOption(std::string_view word) {
  return word == "--help" || word == "-h" || word == "--version";
}

int AnswerArguments(int argc, char** argv, std::string_view program,
                    std::string_view usage) {
  std::string_view word = argc > 1 ? argv[1] : "";
  if (argc == 2 && IsUnixOption(word)) {
    std::string text;
    if (word == "--version") {
      text = std::string(program) + " (bbs-sysop-tools) " BBS_VERSION "\n";
    } else {
      text = usage;
    }
    return WriteAll(STDOUT_FILENO, text) ? 0 : 1;
  }
  std::string line(program);
  line += ": ";
  // Reached with an option only when more words follow it: "--help x" is refused for the extra
  // word, not as unknown.
  if (IsUnixOption(word)) {
    line += std::string(word) + " takes no other argument";
  } else {
    line += "unknown argument \"" + std::string(word) + "\"";
  }
  line += "; see " + std::string(program) + " --help\n";
  (void)WriteAll(STDERR_FILENO, line);
  return kArgumentRefused;
}

}  // namespace common
