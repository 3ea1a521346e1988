// Free space, as an unprivileged user may still write it (statvfs f_bavail * f_frsize).
#pragma once

#include <string_view>

namespace common {

// Drive 0 is the file system of the current directory, 1 to 26 (A to Z) the host root's;
// any other number, or a file system that cannot be read, gives -1.
long long DiskFree(int drive);

// The free space of the file system that holds host_path (the nearest existing
// ancestor), or -1.
long long DiskFreeOfPath(std::string_view host_path);

}  // namespace common
