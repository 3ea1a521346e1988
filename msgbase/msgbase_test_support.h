// Helpers for the message-base tests: import files built in code (CR LF and code page
// 437 bytes), a scratch area, and runs of the adapters with their standard error kept.
// Test-only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "term_harness.h"

namespace msgbase_test {

// The build's tests/ directory: TEST_BIN_DIR, or else the one holding this test binary.
inline std::string TestBinDir() {
  const char* value = std::getenv("TEST_BIN_DIR");
  if (value != nullptr && *value != '\0') return value;
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
}

// The build's bin/ directory: BIN_DIR, or else bin/ beside tests/.
inline std::string BinDir() {
  const char* value = std::getenv("BIN_DIR");
  if (value != nullptr && *value != '\0') return value;
  return std::filesystem::path(TestBinDir()).parent_path().string() + "/bin";
}

inline std::string MsgHigh() { return BinDir() + "/msghigh"; }
inline std::string MsgImport() { return BinDir() + "/msgimport"; }

// Lines joined with CR LF, each line ended.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// One message of an import file as the announcer writes it; text_line adds "TEXT:".
struct ImportMessage {
  std::string To = "SYSOP";
  std::string From = "PROCLAM V1.1";
  std::string Subject = "ALPHA    ZIP";
  std::string Number = "42";
  std::string Date = "03/07/91";
  std::string Time = "09:05";
  std::string Privacy = "PRIVATE";
  bool TextLine = true;
  std::vector<std::string> Body = {"The Size of the Following File has Changed:", "",
                                   "ALPHA    ZIP    12346   3-05-91  10:15a", ""};
};

inline std::string ImportText(const std::vector<ImportMessage>& messages) {
  std::string out;
  for (const ImportMessage& m : messages) {
    std::vector<std::string> lines = {m.To, m.From, m.Subject, m.Number,
                                      "0",  m.Date, m.Time,    m.Privacy};
    if (m.TextLine) lines.push_back("TEXT:");
    lines.insert(lines.end(), m.Body.begin(), m.Body.end());
    lines.push_back("\xFF");
    out += CrLf(lines);
  }
  return out;
}

// A scratch directory Dir (the programs' current directory) holding the area AREA.
struct Workspace {
  std::string Dir;
  std::string Area;
  std::string Path(std::string_view name) const { return Dir + "/" + std::string(name); }
};

inline Workspace MakeWorkspace(std::string_view tag) {
  Workspace ws;
  ws.Dir = MakeTempDir(tag);
  ws.Area = ws.Dir + "/AREA";
  std::filesystem::create_directories(ws.Area);
  return ws;
}

// The names in a directory, sorted.
inline std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Outcome {
  int Status = -1;
  std::string Stdout;
  std::string Stderr;
};

// Runs argv (argv[0] the program's path) in dir with standard input from /dev/null,
// standard output and error kept; file_limit > 0 caps the size of every file the
// program writes (RLIMIT_FSIZE), as a nearly full disk would.
inline Outcome Run(const std::vector<std::string>& argv, const std::string& dir,
                   long long file_limit = 0) {
  Outcome outcome;
  std::string out = dir + "/../" + std::filesystem::path(dir).filename().string();
  std::string out_path = out + ".stdout", err_path = out + ".stderr";
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return outcome;
  }
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (file_limit > 0) {
      rlimit limit{static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid failed";
      return outcome;
    }
  }
  outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.Stdout = ReadFileBytes(out_path);
  outcome.Stderr = ReadFileBytes(err_path);
  return outcome;
}

}  // namespace msgbase_test
