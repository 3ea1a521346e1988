// Starting the console probe in a terminal, for the tests of this directory.
#pragma once

#include <cstdlib>
#include <string>

#include "term_harness.h"

inline std::string ProbePath() {
  const char* dir = std::getenv("TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/console_probe";
}

inline RunOptions ProbeOptions(const std::string& scenario,
                               const std::string& option = "") {
  RunOptions options;
  options.Argv = {ProbePath(), scenario};
  if (!option.empty()) options.Argv.push_back(option);
  return options;
}
