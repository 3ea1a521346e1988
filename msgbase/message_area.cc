#include "message_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "bounded_text.h"
#include "dos_path.h"
#include "write_all.h"

using namespace common;

namespace msgbase {

namespace {

constexpr std::string_view kExtension = ".msg";

std::string HostError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

std::string InArea(const std::string& host_dir, std::string_view name) {
  std::string path = host_dir;
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(name);
}

std::string MessagePath(const std::string& host_dir, long long number) {
  return InArea(host_dir, std::to_string(number) + std::string(kExtension));
}

// The names an import works with besides the message files: none ends in ".msg".
constexpr std::string_view kPostingMarker = ".msgimport-posting";
constexpr std::string_view kTemporaryStart = ".msgimport-";
constexpr std::string_view kTemporaryEnd = ".tmp";

std::string TemporaryPath(const std::string& host_dir, std::size_t index) {
  return InArea(host_dir, std::string(kTemporaryStart) + std::to_string(index + 1) +
                              std::string(kTemporaryEnd));
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() <= kTemporaryStart.size() + kTemporaryEnd.size()) return false;
  if (name.substr(0, kTemporaryStart.size()) != kTemporaryStart) return false;
  if (name.substr(name.size() - kTemporaryEnd.size()) != kTemporaryEnd) return false;
  std::string_view digits =
      name.substr(kTemporaryStart.size(),
                  name.size() - kTemporaryStart.size() - kTemporaryEnd.size());
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

void RemoveAll(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) unlink(path.c_str());
}

// What one import has made so far, in the order it is taken back: the message files
// put in place, the temporary files, the marker.
struct Posting {
  std::vector<std::string> Placed;
  std::vector<std::string> Temporaries;
  std::string Marker;
};

void TakeBack(const Posting& posting) {
  RemoveAll(posting.Placed);
  RemoveAll(posting.Temporaries);
  if (!posting.Marker.empty()) unlink(posting.Marker.c_str());
}

// Writes bytes as the new file path, synced; "" or what went wrong. created tells
// whether the file was made (and is to be removed on a failure).
std::string WriteSynced(const std::string& path, std::string_view bytes, bool& created) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (fd < 0) return HostError("cannot create " + path, errno);
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok ? "" : HostError("cannot write " + path, error);
}

// Puts the temporary file in place as path, never over an existing file: a second link
// where the file system has them, else a rename that replaces nothing. -1 with errno.
int PutInPlace(const std::string& temporary, const std::string& path) {
  if (link(temporary.c_str(), path.c_str()) == 0) return 0;
  if (errno != EPERM && errno != EOPNOTSUPP) return -1;
  return renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
}

// The steps of PostMessages on the area's open directory dir_fd; what was made goes
// into posting, for the taking back after a failure.
std::string Post(const std::string& host_dir, int dir_fd, long long highest,
                 const std::vector<std::string>& files, Posting& posting,
                 std::vector<long long>& numbers) {
  // Every message written and synced, and the marker with them, before any is placed.
  std::string marker = InArea(host_dir, kPostingMarker);
  bool created = false;
  std::string problem = WriteSynced(marker, "", created);
  if (created) posting.Marker = marker;
  for (std::size_t i = 0; problem.empty() && i < files.size(); ++i) {
    std::string temporary = TemporaryPath(host_dir, i);
    problem = WriteSynced(temporary, files[i], created);
    if (created) posting.Temporaries.push_back(temporary);
  }
  if (problem.empty() && fsync(dir_fd) != 0)
    problem = HostError("cannot sync " + host_dir, errno);
  if (!problem.empty()) return problem;

  long long number = NumberPostedAfter(highest) + 1;
  for (const std::string& temporary : posting.Temporaries) {
    for (;; ++number) {
      if (number > kMaxMessageNumber) return "no message number left in " + host_dir;
      std::string path = MessagePath(host_dir, number);
      if (PutInPlace(temporary, path) == 0) {
        posting.Placed.push_back(path);
        break;
      }
      if (errno != EEXIST) return HostError("cannot post " + path, errno);
    }
    numbers.push_back(number);
    ++number;
  }
  if (fsync(dir_fd) != 0) return HostError("cannot sync " + host_dir, errno);

  // The commit: from here on the messages stay, also when the program is cut off.
  if (unlink(marker.c_str()) != 0) return HostError("cannot remove " + marker, errno);
  posting.Marker.clear();
  if (fsync(dir_fd) != 0) return HostError("cannot sync " + host_dir, errno);
  RemoveAll(posting.Temporaries);
  return "";
}

// The names of the area's entries. readdir ends with nullptr both at the end and on a
// failed read: errno tells them apart, and a partly read area is a failure (a number from
// it could be too low, a cut-off import's files could be missed).
std::string ListArea(const std::string& host_dir, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return HostError("cannot list " + host_dir, errno);
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    names.clear();
    return HostError("cannot list " + host_dir, read_error);
  }
  return "";
}

// The message files that are the same file as one of the temporary files: the messages
// that a cut-off import had put in place by a second link.
std::string PlacedMessages(const std::string& host_dir,
                           const std::vector<std::string>& temporaries,
                           std::vector<std::string>& placed) {
  std::vector<std::pair<dev_t, ino_t>> files;
  for (const std::string& path : temporaries) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_nlink > 1)
      files.push_back({st.st_dev, st.st_ino});
  }
  if (files.empty()) return "";
  std::vector<std::string> names;
  if (std::string problem = ListArea(host_dir, names); !problem.empty()) return problem;
  for (const std::string& name : names) {
    if (MessageNumberOfName(name) < 0) continue;
    std::string path = InArea(host_dir, name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    for (const auto& [dev, ino] : files)
      if (st.st_dev == dev && st.st_ino == ino) placed.push_back(path);
  }
  return "";
}

}  // namespace

long long MessageNumberOfName(std::string_view name) {
  if (name.size() <= kExtension.size()) return -1;
  std::string_view stem = name.substr(0, name.size() - kExtension.size());
  if (!SameIgnoringCase(name.substr(stem.size()), kExtension)) return -1;
  long long number = 0;
  for (char c : stem) {
    if (c < '0' || c > '9') return -1;
    if (number <= kMaxMessageNumber) number = number * 10 + (c - '0');
  }
  return number;
}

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
  std::vector<std::string> names;
  if (std::string problem = ListArea(host_dir, names); !problem.empty()) return problem;
  for (const std::string& name : names)
    highest = std::max(highest, MessageNumberOfName(name));
  if (highest > kMaxMessageNumber)
    return host_dir + " holds a message number above " +
           std::to_string(kMaxMessageNumber);
  return "";
}

std::string ListMessageFiles(const std::string& host_dir,
                             std::vector<MessageFile>& files) {
  files.clear();
  std::vector<std::string> names;
  if (std::string problem = ListArea(host_dir, names); !problem.empty()) return problem;
  for (std::string& name : names) {
    long long number = MessageNumberOfName(name);
    if (number >= kFirstMessageNumber) files.push_back({number, std::move(name)});
  }
  std::sort(files.begin(), files.end(), [](const MessageFile& a, const MessageFile& b) {
    return a.Number != b.Number ? a.Number < b.Number : a.Name < b.Name;
  });
  return "";
}

std::string LockMessageArea(const std::string& host_dir, int wait_seconds, int& lock_fd) {
  lock_fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_fd < 0) return HostError("cannot open " + host_dir, errno);
  constexpr long kStepMs = 50;
  for (long long waited = 0;; waited += kStepMs) {
    if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) return "";
    int error = errno;
    if ((error != EWOULDBLOCK && error != EINTR) || waited >= wait_seconds * 1000LL) {
      close(lock_fd);
      lock_fd = -1;
      if (error != EWOULDBLOCK) return HostError("cannot lock " + host_dir, error);
      return host_dir + " is locked by another import; gave up after " +
             std::to_string(wait_seconds) + " seconds";
    }
    timespec step = {0, kStepMs * 1000000L};
    nanosleep(&step, nullptr);
  }
}

std::string UndoCutImport(const std::string& host_dir) {
  std::vector<std::string> names;
  if (std::string problem = ListArea(host_dir, names); !problem.empty()) return problem;
  bool marked = false;
  std::vector<std::string> temporaries;
  for (const std::string& name : names) {
    if (name == kPostingMarker) marked = true;
    if (IsTemporaryName(name)) temporaries.push_back(InArea(host_dir, name));
  }
  // Without the marker the import had committed its messages: only its temporary names
  // are left to go. With it, what it had placed goes first and the marker last, so that
  // an undoing cut off in turn is taken up again by the next import.
  Posting cut;
  cut.Temporaries = temporaries;
  if (marked) {
    if (std::string problem = PlacedMessages(host_dir, temporaries, cut.Placed);
        !problem.empty())
      return problem;
    cut.Marker = InArea(host_dir, kPostingMarker);
  }
  TakeBack(cut);
  return "";
}

std::string PostMessages(const std::string& host_dir, long long highest,
                         const std::vector<std::string>& files,
                         std::vector<long long>& numbers) {
  numbers.clear();
  int dir_fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return HostError("cannot open " + host_dir, errno);
  Posting posting;
  std::string problem = Post(host_dir, dir_fd, highest, files, posting, numbers);
  close(dir_fd);
  if (!problem.empty()) {
    TakeBack(posting);
    numbers.clear();
  }
  return problem;
}

}  // namespace msgbase
