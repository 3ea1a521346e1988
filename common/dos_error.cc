/*
 * Turns a host errno into a DOS error number by a linear search of one constant table. ENOENT
 * alone can be refined further, by looking at the parent directory on the disk.
 */
#include "dos_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace common {

namespace {

struct ErrnoMapping {
  int HostErrno;
  int Dos;
};

// The one table from host errno values to DOS error numbers.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, kFileNotFound},   {ENOTDIR, kPathNotFound},    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},    {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},   {EPERM, kAccessDenied},      {EISDIR, kAccessDenied},
    {EROFS, kAccessDenied},    {ETXTBSY, kAccessDenied},    {EEXIST, kAccessDenied},
    {ENOSPC, kDiskWriteError}, {EDQUOT, kDiskWriteError},   {EFBIG, kDiskWriteError},
    {EIO, kGeneralFailure},
};

}  // namespace

int DosErrorFromErrno(int host_errno) {
  for (const ErrnoMapping& m : kErrnoTable)
    if (m.HostErrno == host_errno) return m.Dos;
  // An errno of 0 ends here too, so callers must ask only after a failure.
  return kGeneralFailure;
}

int DosErrorForPath(int host_errno, const char* host_path) {
  if (host_errno != ENOENT) return DosErrorFromErrno(host_errno);
  std::string parent(host_path);
  std::size_t slash = parent.find_last_of('/');
  if (slash == std::string::npos) return kFileNotFound;
  // Keeps the slash of a root entry: "/X" gives "/", while "/a/X" gives "/a".
  parent.resize(slash == 0 ? 1 : slash);
  struct stat st;
  // A parent that exists but is no directory counts as a missing path too.
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  return kFileNotFound;
}

}  // namespace common
