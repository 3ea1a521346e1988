// Starting the console probe in a terminal, for the tests of this directory.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "term_harness.h"

// The probe is built beside the test binary.
inline std::string ProbePath() {
  if (const char* dir = std::getenv("TEST_BIN_DIR"); dir && *dir)
    return std::string(dir) + "/console_probe";
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "./x";
  return path.substr(0, path.find_last_of('/')) + "/console_probe";
}

inline RunOptions ProbeOptions(const std::string& scenario,
                               const std::string& option = "",
                               const std::string& option2 = "") {
  RunOptions options;
  options.Argv = {ProbePath(), scenario};
  if (!option.empty()) options.Argv.push_back(option);
  if (!option2.empty()) options.Argv.push_back(option2);
  return options;
}
