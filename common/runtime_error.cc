#include "runtime_error.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "console.h"
#include "keyed_hash.h"
#include "write_all.h"

namespace common {

unsigned FailureSegment(std::string_view file_name) {
  unsigned long hash = Fnv1a32(2166136261u, file_name);
  return static_cast<unsigned>((hash ^ (hash >> 16)) & 0xFFFF);
}

unsigned long FailurePosition(const std::source_location& site) {
  // The segment names the source file (by its base name, so that a position does not
  // depend on where the tree was built), the offset its line.
  std::string_view file(site.file_name());
  std::size_t slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return (static_cast<unsigned long>(FailureSegment(file)) << 16) |
         (site.line() & 0xFFFF);
}

void FailureReport(std::string_view text, int status) {
  std::string report(text);
  report += "\r\n";
  // A standard output nobody reads any more must not turn the exit status into a signal.
  signal(SIGPIPE, SIG_IGN);
  // Written whole even when a signal or a full disk cuts a write short; a report that
  // still cannot be written changes nothing about the status.
  if (!ConsoleShutdownWithReport(report)) (void)WriteAll(STDOUT_FILENO, report);
  _exit(status);
}

void RuntimeError(int error, std::source_location site) {
  unsigned long position = FailurePosition(site);
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04lX:%04lX.", error,
                position >> 16, position & 0xFFFF);
  FailureReport(report, error);
}

}  // namespace common
