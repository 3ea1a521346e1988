// Runs a program with an 80x25 pseudo-terminal as its controlling terminal and its
// standard input, output and error, copies everything the program writes to the
// terminal into OUTPUT and exits with the program's status. The benchmark's way of
// counting what a run draws; it adds one fork and one exec to the run.
//
//   pty_run OUTPUT PROGRAM [ARGUMENT...]

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Child side: a session of its own whose controlling terminal is the pty's slave.
[[noreturn]] void StartChild(int slave, char** argv) {
  setsid();
  if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (slave > 2) close(slave);
  execv(argv[0], argv);
  _exit(127);
}

bool WriteAll(int fd, const char* bytes, ssize_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, static_cast<std::size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pty_run OUTPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (out < 0 || master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pty_run");
    return 2;
  }
  // The slave is opened before the fork, so that the master never reads a hang-up
  // before the child has its terminal.
  const char* slave_name = ptsname(master);
  int slave = slave_name == nullptr ? -1 : open(slave_name, O_RDWR | O_NOCTTY);
  if (slave < 0) return 2;
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);

  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    close(master);
    StartChild(slave, argv + 2);
  }
  close(slave);
  // Read until every holder of the slave has closed it (EIO), then collect the status.
  char buffer[65536];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!WriteAll(out, buffer, n)) return 2;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
