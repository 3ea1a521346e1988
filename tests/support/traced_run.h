// A program run under ptrace, stopped at the entry of one of its system calls: there
// it is killed (the kill-at-every-system-call tests) or held (so that it keeps what it
// has locked while another program runs). Test-only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "term_harness.h"

namespace msgbase_test {

struct TracedRun {
  pid_t Pid = -1;
  int SystemCalls = 0;  // entries seen so far
  int Status = -1;      // the exit status once it has ended, 128 + signal when killed
  // The system call it is stopped at: its number and arguments.
  long Call = -1;
  unsigned long long Args[6] = {};
};

// Starts argv (argv[0] a path) in dir, its output to /dev/null, env entries changing
// the test's environment (RunOptions::Env); it stops before its first instruction.
inline TracedRun StartTraced(const std::vector<std::string>& argv, const std::string& dir,
                             const std::vector<std::string>& env = {}) {
  TracedRun run;
  run.Pid = fork();
  if (run.Pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    ChangeEnvironment(env);
    // LeakSanitizer cannot run under ptrace: in the sanitizer build it would end the
    // program with status 1.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(run.Pid, &status, 0);  // the stop at the exec
  ptrace(PTRACE_SETOPTIONS, run.Pid, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL |
                                 PTRACE_O_TRACEEXEC));
  return run;
}

// Lets the program go on until the entry of its system call number stop_at (counted
// from 1; 0 or a number never reached: to its end), or, with syscall_nr >= 0, until
// the entry of the next call of that system call. True when it is stopped there; false
// once it has ended (Status set).
inline bool RunTracedTo(TracedRun& run, int stop_at, long syscall_nr = -1) {
  int signal_to_pass = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, run.Pid, nullptr, reinterpret_cast<void*>(signal_to_pass));
    signal_to_pass = 0;
    int status = 0;
    if (waitpid(run.Pid, &status, 0) < 0) return false;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      run.Pid = -1;
      return false;
    }
    if (!WIFSTOPPED(status)) continue;
    // A program it starts in its place (exec) goes on being traced, no signal passed.
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal_to_pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, run.Pid, reinterpret_cast<void*>(sizeof info), &info);
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    ++run.SystemCalls;
    if (syscall_nr >= 0 ? static_cast<long>(info.entry.nr) == syscall_nr
                        : run.SystemCalls == stop_at) {
      run.Call = static_cast<long>(info.entry.nr);
      for (int i = 0; i < 6; ++i) run.Args[i] = info.entry.args[i];
      return true;
    }
  }
}

// Kills a stopped program and waits for it.
inline void KillTraced(TracedRun& run) {
  if (run.Pid <= 0) return;
  kill(run.Pid, SIGKILL);
  int status = 0;
  waitpid(run.Pid, &status, 0);
  run.Status = 128 + SIGKILL;
  run.Pid = -1;
}

}  // namespace msgbase_test
