// Files with fixed times and runs of the built interpreter, for the doscmd tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "term_harness.h"

// Seconds since the epoch for a UTC date and time.
inline std::time_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return timegm(&tm);
}

inline bool SetMtime(const std::string& path, std::time_t t) {
  struct timespec times[2] = {{t, 0}, {t, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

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
