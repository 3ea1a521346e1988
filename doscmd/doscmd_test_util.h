// Scratch directories, files with fixed times and runs of the built interpreter, for
// the doscmd tests.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "term_harness.h"

extern char** environ;

inline std::string NewTestDir() { return MakeTempDir("doscmd-test"); }

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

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

// The lines of a listing, each without its CR LF; a rest after the last CR LF is a
// line of its own.
inline std::vector<std::string> ListingLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(pos));
      break;
    }
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

struct RunResult {
  int Status = -1;  // exit status, 128 + signal when killed
  std::string Out;
  std::string Err;
};

// Runs the built doscmd with args in directory dir, with env entries ("NAME=value")
// added to the test's environment, and collects its status and output.
inline RunResult RunDoscmd(const std::vector<std::string>& args, const std::string& dir,
                           const std::vector<std::string>& env = {}) {
  RunResult result;
  const char* bin_dir = getenv("BIN_DIR");
  std::string program = std::string(bin_dir ? bin_dir : "bin") + "/doscmd";
  std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{program.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Out = ReadFileBytes(out_path);
  result.Err = ReadFileBytes(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

inline void RemoveTree(const std::string& dir) {
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}
