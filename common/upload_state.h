// Uploads in progress, as the host can tell them: whether a file is still being
// written, and the changes in a directory that a path unit reacts to.
#pragma once

#include <string>
#include <vector>

namespace common {

// Where nothing can tell whether a writer holds a file open, a file whose status
// changed (every write changes it) less than this many seconds ago is still arriving.
inline constexpr int kSettleSeconds = 10;

enum class Arrival {
  Arrived,   // nobody writes it (or it is no regular file: nothing to wait for)
  Arriving,  // a process holds it open for writing, or it changed within kSettleSeconds
  Gone,      // there is no such file
};

// The state of the file at host_path. A writer is told by a read lease taken and given
// back at once on a descriptor opened read-only and non-blocking (refused while any
// process holds the file open for writing); a lease needs the file's owner or
// CAP_LEASE and a file system that keeps leases, and where it cannot be had the settle
// time tells instead. Never blocks, never opens the file for writing, never reads it
// or changes its times; the lease's signal (SIGIO, sent when a writer opens the file
// in between) is caught, from the first call on, and nothing done. Never fails.
Arrival ArrivalOf(const std::string& host_path);

// Starts watching the directory host_path for the changes that start proclam@.path:
// an entry created, written and closed, its attributes changed, removed, renamed in or
// out. False when it cannot be watched (no such service, too many watches); changes
// then never come. A second call watches the new directory instead.
bool WatchDirectory(const std::string& host_path);

// Waits at most timeout_ms milliseconds (0: not at all) for watched changes and appends
// the names of the entries they concern, in the order they came; a change of the
// directory itself, or changes too many to keep, add an empty name. Returns at the
// first change, with every change already there. Never fails.
void TakeDirectoryChanges(int timeout_ms, std::vector<std::string>& names);

}  // namespace common
