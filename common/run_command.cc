#include "run_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "console.h"
#include "dos_path.h"

extern char** environ;

void RunCommand(std::string_view tail) {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec == nullptr || *comspec == '\0') return;
  std::string program = ResolvePath(comspec);
  std::string argument(tail);
  char* argv[] = {program.data(), argument.data(), nullptr};

  ConsoleBeforeChild();
  pid_t pid;
  // Started directly, never through a shell: the tail is one argument, whole.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ConsoleAfterChild();
}
