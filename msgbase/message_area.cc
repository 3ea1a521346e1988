#include "message_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "dos_path.h"

namespace {

constexpr std::string_view kExtension = ".msg";

// The number of a name N.MSG (any case), or -1 when the name is none; numbers too large
// for a long long saturate above kMaxMessageNumber.
long long NumberOfName(std::string_view name) {
  if (name.size() <= kExtension.size()) return -1;
  std::string_view stem = name.substr(0, name.size() - kExtension.size());
  std::string_view ext = name.substr(stem.size());
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return -1;
  }
  long long number = 0;
  for (char c : stem) {
    if (c < '0' || c > '9') return -1;
    if (number <= kMaxMessageNumber) number = number * 10 + (c - '0');
  }
  return number;
}

std::string HostError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

std::string MessagePath(const std::string& host_dir, long long number) {
  std::string path = host_dir;
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::to_string(number) + std::string(kExtension);
}

// Writes all of bytes to fd; false with errno set when the disk takes fewer.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void RemoveAll(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) unlink(path.c_str());
}

}  // namespace

std::string FindMessageArea(const std::string& name, std::string& host_dir) {
  host_dir.clear();
  if (name.empty()) return "no message area given";
  host_dir = ResolvePath(name);
  std::string shown = "the message area " + name;
  if (host_dir != name) shown += " (" + host_dir + ")";
  struct stat st;
  if (stat(host_dir.c_str(), &st) != 0) return HostError(shown, errno);
  if (!S_ISDIR(st.st_mode)) return shown + " is not a directory";
  return "";
}

std::string HighestMessageNumber(const std::string& host_dir, long long& highest) {
  highest = 0;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return HostError("cannot list " + host_dir, errno);
  // readdir ends with nullptr both at the end and on a failed read: errno tells them
  // apart. A number from a partly read area could be too low.
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    long long number = NumberOfName(entry->d_name);
    if (number > highest) highest = number;
  }
  int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    highest = 0;
    return HostError("cannot list " + host_dir, read_error);
  }
  if (highest > kMaxMessageNumber)
    return host_dir + " holds a message number above " +
           std::to_string(kMaxMessageNumber);
  return "";
}

std::string PostMessages(const std::string& host_dir, long long highest,
                         const std::vector<std::string>& files,
                         std::vector<long long>& numbers) {
  numbers.clear();
  std::vector<std::string> written;
  long long number = highest < kFirstMessageNumber ? kFirstMessageNumber : highest + 1;
  for (const std::string& bytes : files) {
    int fd = -1;
    std::string path;
    for (;; ++number) {
      if (number > kMaxMessageNumber) {
        RemoveAll(written);
        numbers.clear();
        return "no message number left in " + host_dir;
      }
      path = MessagePath(host_dir, number);
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
      int error = errno;
      RemoveAll(written);
      numbers.clear();
      return HostError("cannot create " + path, error);
    }
    written.push_back(path);
    bool ok = WriteAll(fd, bytes);
    int error = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (!ok) {
      RemoveAll(written);
      numbers.clear();
      return HostError("cannot write " + path, error);
    }
    numbers.push_back(number);
    ++number;
  }
  return "";
}
