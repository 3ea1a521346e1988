/*
 * Both functions share one loop that offers the kernel the unwritten tail until none is left, so
 * empty input succeeds without a system call.
 */
#include "write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace common {

namespace {

// The loop of both: offset < 0 writes at the file offset.
bool WriteEverything(int fd, std::string_view bytes, long long offset) {
  while (!bytes.empty()) {
    ssize_t n = offset < 0 ? write(fd, bytes.data(), bytes.size())
                           : pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A return of 0 sets no errno, so the caller would otherwise read a stale one.
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) { return WriteEverything(fd, bytes, -1); }

bool WriteAllAt(int fd, std::string_view bytes, long long offset) {
  return WriteEverything(fd, bytes, offset);
}

}  // namespace common
