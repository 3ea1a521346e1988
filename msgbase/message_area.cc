#include "message_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>
#include <utility>

#include "bounded_text.h"
#include "dos_path.h"
#include "keyed_hash.h"
#include "stored_message.h"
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

// A message's bytes as they are compared: without the attribute word, which a tosser
// changes in a message that is still the same one (it marks it Sent when it exports it).
std::string Comparable(std::string_view bytes) {
  std::string kept(bytes);
  if (kept.size() >= kHeaderSize) kept[kAttributeOffset] = kept[kAttributeOffset + 1] = 0;
  return kept;
}

// What identifies a message: the length and FNV-1a of its bytes, the attribute word left
// out, "LENGTH HASH". The marker keeps one for each temporary file, so that the undo of
// a cut-off import can tell its own messages from a file another writer has put under
// the same number since.
std::string Digest(std::string_view bytes) {
  char hash[17];
  std::snprintf(
      hash, sizeof hash, "%016llx",
      static_cast<unsigned long long>(Fnv1a(14695981039346656037ull, Comparable(bytes))));
  return std::to_string(bytes.size()) + " " + hash;
}

// The bytes of the file path, up to most + 1 of them (a longer file is no copy of a
// message of most bytes); false when it cannot be read.
bool ReadBack(const std::string& path, std::size_t most, std::string& bytes) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char chunk[8192];
  while (ok && bytes.size() <= most) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return ok;
}

// Whether the file path still holds the message of the digest.
bool StillHolds(const std::string& path, const std::string& digest) {
  std::size_t length = std::strtoull(digest.c_str(), nullptr, 10);
  std::string bytes;
  return ReadBack(path, length, bytes) && Digest(bytes) == digest;
}

// Removes those of paths that still hold the message of the digest beside them: a
// message file that another writer has written over since (a tosser that opens a name
// it found free a moment before) is that writer's message now, and stays.
void RemoveOwn(const std::vector<std::string>& paths,
               const std::vector<std::string>& digests) {
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (i < digests.size() && StillHolds(paths[i], digests[i])) unlink(paths[i].c_str());
}

// What one import has made so far, in the order it is taken back: the message files
// put in place (each with the digest of what was put there), the temporary files, the
// marker.
struct Posting {
  std::vector<std::string> Placed;
  std::vector<std::string> PlacedDigests;
  std::vector<std::string> Temporaries;
  std::string Marker;
};

void TakeBack(const Posting& posting) {
  RemoveOwn(posting.Placed, posting.PlacedDigests);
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
  long long number = NumberPostedAfter(highest) + 1;
  if (!files.empty() &&
      number + static_cast<long long>(files.size()) - 1 > kLastPostedNumber)
    return "no message number left in " + host_dir + " (the highest is " +
           std::to_string(highest) + ", and a *.MSG number ends at " +
           std::to_string(kLastPostedNumber) + ")";
  // Every message written and synced, and the marker with their digests before them,
  // before any is placed.
  std::string marker = InArea(host_dir, kPostingMarker);
  std::string digests;
  for (const std::string& file : files) digests += Digest(file) + "\n";
  bool created = false;
  std::string problem = WriteSynced(marker, digests, created);
  if (created) posting.Marker = marker;
  for (std::size_t i = 0; problem.empty() && i < files.size(); ++i) {
    std::string temporary = TemporaryPath(host_dir, i);
    problem = WriteSynced(temporary, files[i], created);
    if (created) posting.Temporaries.push_back(temporary);
  }
  if (problem.empty() && fsync(dir_fd) != 0)
    problem = HostError("cannot sync " + host_dir, errno);
  if (!problem.empty()) return problem;

  for (std::size_t i = 0; i < posting.Temporaries.size(); ++i) {
    for (;; ++number) {
      if (number > kLastPostedNumber)
        return "no message number left in " + host_dir + " (a *.MSG number ends at " +
               std::to_string(kLastPostedNumber) + ")";
      std::string path = MessagePath(host_dir, number);
      if (PutInPlace(posting.Temporaries[i], path) == 0) {
        posting.Placed.push_back(path);
        posting.PlacedDigests.push_back(Digest(files[i]));
        break;
      }
      if (errno != EEXIST) return HostError("cannot post " + path, errno);
    }
    numbers.push_back(number);
    ++number;
  }
  if (fsync(dir_fd) != 0) return HostError("cannot sync " + host_dir, errno);

  // A writer that takes no lock (a tosser that finds a number free and opens it a
  // moment later, truncating) may have written its message into one of these: then
  // that file is its message, and this import has not posted all of its own.
  std::string bytes;
  for (std::size_t i = 0; i < posting.Placed.size(); ++i) {
    if (!ReadBack(posting.Placed[i], files[i].size(), bytes))
      return HostError("cannot read back " + posting.Placed[i], errno);
    if (Comparable(bytes) != Comparable(files[i]))
      return posting.Placed[i] + " was written over by another program before the " +
             "import was complete (a tosser that does not lock " + host_dir + ")";
  }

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

// The place in its import of a temporary file's name ".msgimport-I.tmp": I - 1.
std::size_t TemporaryIndex(const std::string& path) {
  std::size_t start = path.rfind(kTemporaryStart) + kTemporaryStart.size();
  return std::strtoull(path.c_str() + start, nullptr, 10) - 1;
}

// The digests the marker of a cut-off import keeps, one a line in the order of its
// temporary files (none in the empty marker of an earlier version).
std::vector<std::string> MarkedDigests(const std::string& marker) {
  constexpr std::size_t kMostMarker = std::size_t{1} << 26;
  std::vector<std::string> digests;
  std::string bytes;
  if (!ReadBack(marker, kMostMarker, bytes)) return digests;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos;
       start = end + 1)
    digests.push_back(bytes.substr(start, end - start));
  return digests;
}

// The message files that are the same file as one of the temporary files (the messages
// that a cut-off import had put in place by a second link), each with the digest the
// marker keeps for it. A temporary file the marker has no digest for is passed over:
// what it was cannot be told, so no message is removed for it.
std::string PlacedMessages(const std::string& host_dir,
                           const std::vector<std::string>& temporaries,
                           const std::vector<std::string>& digests, Posting& cut) {
  struct Linked {
    dev_t Dev;
    ino_t Ino;
    std::string Digest;
  };
  std::vector<Linked> files;
  for (const std::string& path : temporaries) {
    struct stat st;
    std::size_t index = TemporaryIndex(path);
    if (index < digests.size() && stat(path.c_str(), &st) == 0 && st.st_nlink > 1)
      files.push_back({st.st_dev, st.st_ino, digests[index]});
  }
  if (files.empty()) return "";
  std::vector<std::string> names;
  if (std::string problem = ListArea(host_dir, names); !problem.empty()) return problem;
  for (const std::string& name : names) {
    if (MessageNumberOfName(name) < 0) continue;
    std::string path = InArea(host_dir, name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    for (const Linked& file : files) {
      if (st.st_dev != file.Dev || st.st_ino != file.Ino) continue;
      cut.Placed.push_back(path);
      cut.PlacedDigests.push_back(file.Digest);
    }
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
    std::string marker = InArea(host_dir, kPostingMarker);
    if (std::string problem =
            PlacedMessages(host_dir, temporaries, MarkedDigests(marker), cut);
        !problem.empty())
      return problem;
    cut.Marker = marker;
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
  std::string problem;
  try {
    problem = Post(host_dir, dir_fd, highest, files, posting, numbers);
  } catch (const std::bad_alloc&) {
    problem = "out of memory while posting into " + host_dir;
  }
  close(dir_fd);
  if (!problem.empty()) {
    TakeBack(posting);
    numbers.clear();
  }
  return problem;
}

}  // namespace msgbase
