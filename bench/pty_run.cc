// Runs a program with an 80x25 pseudo-terminal as its controlling terminal and its
// standard input, output and error, copies everything the program writes to the
// terminal into OUTPUT and exits with the program's status. The benchmark's way of
// counting what a run draws.
//
//   pty_run [-n] [-t TIMES] OUTPUT PROGRAM [ARGUMENT...]
//
//   -t TIMES  writes to TIMES the microseconds from the fork to the reaped exit of the
//             program (its start, its run, and for a pty run the reads of what it
//             drew until its last write), without the runner's own start, the making
//             of the pty, the writing of OUTPUT and the runner's exit
//   -n        runs the program without a terminal (it inherits the runner's standard
//             descriptors and has no controlling terminal when the runner has none);
//             OUTPUT is made empty. With -t, the same measurement for a run without
//             a terminal, so that the two differ only by the terminal.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

long Microseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000L + now.tv_nsec / 1'000;
}

int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool WriteTimes(const char* path, long microseconds) {
  if (path == nullptr) return true;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  std::fprintf(file, "%ld\n", microseconds);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* times = nullptr;
  bool no_terminal = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "-n") == 0) {
      no_terminal = true;
    } else if (std::strcmp(argv[first], "-t") == 0 && first + 1 < argc) {
      times = argv[++first];
    } else {
      break;
    }
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: pty_run [-n] [-t TIMES] OUTPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  char** program = argv + first + 1;
  int out = open(argv[first], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::perror("pty_run");
    return 2;
  }

  if (no_terminal) {
    long started = Microseconds();
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      execv(program[0], program);
      _exit(127);
    }
    int status = Reap(pid);
    long ended = Microseconds();
    close(out);
    if (!WriteTimes(times, ended - started)) return 2;
    return ExitStatus(status);
  }

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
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

  long started = Microseconds();
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    close(master);
    StartChild(slave, program);
  }
  close(slave);
  // Read until every holder of the slave has closed it (EIO), then collect the status.
  // What was read is kept in memory and written to OUTPUT after the program's end, so
  // that the file's writes are no part of the time.
  std::string drawn;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    drawn.append(buffer, static_cast<std::size_t>(n));
  }
  int status = Reap(pid);
  long ended = Microseconds();
  if (!WriteAll(out, drawn.data(), static_cast<ssize_t>(drawn.size()))) return 2;
  close(out);
  if (!WriteTimes(times, ended - started)) return 2;
  return ExitStatus(status);
}
