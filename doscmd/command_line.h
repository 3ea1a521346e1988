// The command tail that doscmd is given: the /C switch, the command and its redirection.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

struct CommandLine {
  bool HasSwitch = false;  // the tail begins (after blanks) with /C or /c
  std::string Command;     // what follows /C and its blanks up to the redirection,
                           // less one blank right before the '>'; other blanks kept
  bool Redirected = false;
  bool Append = false;  // ">>" instead of ">"
  std::string Target;   // the file name after the last '>', blanks trimmed
};

// Splits a tail into switch, command and redirection; the last '>' starts the
// redirection (">>" appends). Never fails: a tail without /C has HasSwitch false.
CommandLine ParseCommandLine(std::string_view tail);

// The blank-separated words of text; runs of blanks separate, no word is empty.
std::vector<std::string> SplitWords(std::string_view text);

// True when the first word of command (after leading blanks) is DIR in any case; path is
// then everything after the one blank that follows it, unchanged (empty: none given).
bool IsDirCommand(std::string_view command, std::string& path);

}  // namespace doscmd
