// Runs of the built interpreter, for the doscmd tests.
#pragma once

#include <string>
#include <vector>

#include "term_harness.h"

// Runs the built doscmd with args in directory dir, with env entries changing the
// test's environment (RunOptions::Env), and collects its status and output.
inline RunOutput RunDoscmd(const std::vector<std::string>& args, const std::string& dir,
                           const std::vector<std::string>& env = {}) {
  RunOptions options;
  options.Argv = {DoscmdProgram()};
  options.Argv.insert(options.Argv.end(), args.begin(), args.end());
  options.Directory = dir;
  options.Env = env;
  return RunCollected(options);
}
