#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console.h"
#include "dos_error.h"

namespace common {

namespace {

double Seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

bool LockCurrentDirectory(int wait_seconds, int& error) {
  error = kOk;
  // Without O_CLOEXEC: the programs this run starts hold the lock with it, so a run
  // killed while its import program goes on still keeps the next run waiting.
  int fd = open(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    error = DosErrorFromErrno(errno);
    return false;
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = DosErrorFromErrno(errno);
      close(fd);
      return false;
    }
    CheckBreak();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (Seconds(now) - Seconds(start) >= wait_seconds) {
      close(fd);
      return false;
    }
    timespec pause = {0, 20L * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace common
