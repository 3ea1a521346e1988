// DOS error numbers and the one mapping from host errno values to them.
#pragma once

namespace common {

enum DosError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskWriteError = 101,
  kInvalidNumericFormat = 106,
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kGeneralFailure = 162,
};

// The DOS error number for a host errno after a failed file operation. ENOENT is 2;
// callers that know a directory on the way is missing pass that as 3 themselves
// (see DosErrorForPath). Unknown values give 162 (general failure).
int DosErrorFromErrno(int host_errno);

// Like DosErrorFromErrno, but an ENOENT whose parent directory is missing gives 3.
int DosErrorForPath(int host_errno, const char* host_path);

}  // namespace common
