// Starting the console probe in a terminal, for the tests of this directory.
#pragma once

#include <string>

#include "term_harness.h"

inline RunOptions ProbeOptions(const std::string& scenario,
                               const std::string& option = "",
                               const std::string& option2 = "") {
  RunOptions options;
  options.Argv = {ConsoleProbe(), scenario};
  if (!option.empty()) options.Argv.push_back(option);
  if (!option2.empty()) options.Argv.push_back(option2);
  return options;
}
