#include "output_redirect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos_error.h"
#include "dos_path.h"

using namespace common;

namespace doscmd {

int RedirectOutput(std::string_view target, bool append) {
  if (target.empty()) return kFileNotFound;
  std::string host_path = ResolvePath(target);
  struct stat st;
  if (stat(host_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    // Root may write anywhere; the DOS read-only attribute holds for every user.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
  }
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = open(host_path.c_str(), flags, 0666);
  if (fd < 0) return DosErrorForPath(errno, host_path.c_str());
  if (fd == STDOUT_FILENO) {
    // Standard output was closed and the file took its place: keep it across exec.
    fcntl(fd, F_SETFD, 0);
  } else {
    // dup2 leaves the new descriptor open across exec, so a started program writes here.
    if (dup2(fd, STDOUT_FILENO) < 0) {
      int error = DosErrorFromErrno(errno);
      close(fd);
      return error;
    }
    close(fd);
  }
  return kOk;
}

}  // namespace doscmd
