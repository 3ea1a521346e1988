#include "run_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX asks for it

namespace common {

namespace {

std::string gNotStartedReason;

}  // namespace

std::string NotStartedReason() { return gNotStartedReason; }

int RunCommand(std::string_view tail) {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec == nullptr || *comspec == '\0') {
    gNotStartedReason = comspec == nullptr ? "COMSPEC is not set" : "COMSPEC is empty";
    return kNotStarted;
  }
  // A host argument ends at its first NUL byte, so a tail holding one cannot be handed
  // over whole, and cut there it would be another command (a DIR without its
  // redirection). It runs nothing, as a program that cannot be started.
  if (tail.find('\0') != std::string_view::npos) {
    gNotStartedReason = "a command for COMSPEC holds a NUL byte";
    return kNotStarted;
  }
  // Taken as the environment holds it: a host path, whatever its length.
  std::string program(comspec);
  std::string argument(tail);
  char* argv[] = {program.data(), argument.data(), nullptr};

  ConsoleBeforeChild();
  // The child starts with every signal the console ignores back at its default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // What it writes for the terminal is kept for the end, where no draw covers it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDOUT_FILENO, STDERR_FILENO})
    if (int kept = ConsoleChildOutput(fd); kept != fd)
      posix_spawn_file_actions_adddup2(&actions, kept, fd);
  pid_t pid;
  // Started directly, never through a shell: the tail is one argument, whole.
  int started = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  int result = kNotStarted;
  if (started != 0)
    gNotStartedReason =
        "COMSPEC " + program + " cannot be started (" + std::strerror(started) + ")";
  if (started == 0) {
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited == pid && WIFEXITED(status)) result = WEXITSTATUS(status);
    if (waited == pid && WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
  }
  ConsoleAfterChild();
  return result;
}

}  // namespace common
