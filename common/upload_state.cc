#include "upload_state.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common {

namespace {

// The inotify descriptor and its one watch, -1 while none.
int WatchFd = -1;
int WatchId = -1;

// The events of a path unit's PathChanged=.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_CLOSE_WRITE | IN_ATTRIB |
                                         IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF;

bool SettledLongAgo(const struct stat& st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // A status-change time in the future (the clock was set back) settles as well.
  long long age = static_cast<long long>(now.tv_sec) - st.st_ctim.tv_sec;
  return age >= kSettleSeconds || age < -kSettleSeconds;
}

Arrival BySettleTime(const struct stat& st) {
  return SettledLongAgo(st) ? Arrival::Arrived : Arrival::Arriving;
}

// A writer that opens the file while the lease is held makes the kernel send SIGIO,
// whose default action would end the program; the writer then waits until the lease
// is given back (the close right after). The signal is caught and nothing done.
void LeaseBroken(int /*signal*/) {}

void CatchLeaseBreaks() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action = {};
  action.sa_handler = LeaseBroken;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGIO, &action, nullptr);
}

}  // namespace

Arrival ArrivalOf(const std::string& host_path) {
  struct stat st;
  // Only a regular file is opened: opening a device can act on it.
  if (stat(host_path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Arrival::Gone : Arrival::Arrived;
  if (!S_ISREG(st.st_mode)) return Arrival::Arrived;
  // Non-blocking: an open for reading waits for a write lease someone else holds.
  int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Arrival::Gone;
    return BySettleTime(st);
  }
  CatchLeaseBreaks();
  // The lease goes with the descriptor.
  bool free = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  int error = errno;
  close(fd);
  if (free) return Arrival::Arrived;
  if (error == EAGAIN) return Arrival::Arriving;
  // Another owner without CAP_LEASE (EACCES), no leases on this file system or no
  // regular file any more (EINVAL).
  return BySettleTime(st);
}

bool WatchDirectory(const std::string& host_path) {
  if (WatchFd < 0) WatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (WatchFd < 0) return false;
  if (WatchId >= 0) inotify_rm_watch(WatchFd, WatchId);
  WatchId = inotify_add_watch(WatchFd, host_path.c_str(), kWatchedEvents | IN_ONLYDIR);
  return WatchId >= 0;
}

void TakeDirectoryChanges(int timeout_ms, std::vector<std::string>& names) {
  if (WatchFd < 0 || WatchId < 0) {
    if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
    return;
  }
  pollfd ready = {WatchFd, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(WatchFd, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      if ((event.mask & IN_IGNORED) == 0) names.emplace_back(event.len > 0 ? name : "");
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

}  // namespace common
