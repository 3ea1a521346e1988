#include <sys/stat.h>
#include <sys/statvfs.h>

#include <string>

#include "disk.h"

namespace common {

namespace {

long long FreeOf(const char* host_path) {
  struct statvfs fs;
  if (statvfs(host_path, &fs) != 0) return -1;
  return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

}  // namespace

long long DiskFree(int drive) {
  if (drive == 0) return FreeOf(".");
  if (drive >= 1 && drive <= 26) return FreeOf("/");
  return -1;
}

long long DiskFreeOfPath(std::string_view host_path) {
  // A path that does not exist (yet) is on the file system of its nearest existing
  // ancestor.
  std::string path(host_path);
  struct stat st;
  while (!path.empty() && stat(path.c_str(), &st) != 0) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return -1;
    path.resize(slash == 0 ? 1 : slash);
  }
  if (path.empty()) return -1;
  return FreeOf(path.c_str());
}

}  // namespace common
