#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos_error.h"
#include "dos_path.h"
#include "write_all.h"

namespace common {

namespace {

constexpr char kCtrlZ = 0x1A;

// A file without its owner's write permission is read-only for every user, root too.
bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

int Refill(TextFile& file) {
  for (;;) {
    std::size_t want = sizeof file.Buffer;
    if (file.Left >= 0 && static_cast<unsigned long long>(file.Left) < want)
      want = static_cast<std::size_t>(file.Left);
    ssize_t n = want == 0 ? 0 : read(file.Fd, file.Buffer, want);
    if (n > 0) {
      if (file.Left >= 0) file.Left -= n;
      file.Pos = 0;
      file.Fill = static_cast<std::size_t>(n);
      // The fill is searched for Ctrl-Z once, not every line that is read from it.
      const void* ctrl_z = std::memchr(file.Buffer, kCtrlZ, file.Fill);
      file.TextEnd =
          ctrl_z != nullptr
              ? static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - file.Buffer)
              : file.Fill;
      return kOk;
    }
    if (n == 0) {
      file.Ended = true;
      return kOk;
    }
    if (errno != EINTR) return DosErrorFromErrno(errno);
  }
}

// The step by which an own file's bytes are handed to the disk while it is written.
constexpr std::size_t kHandOnStep = std::size_t{1} << 20;

// Has the disk start writing what an own file holds past the last step (it does not
// wait for it), so that CloseSynced's fsync, which still waits for every byte, finds
// most of a long file written while the program made the rest: a snapshot of 100 000
// long names is 8 MB, which this disk takes some 4 ms to write. Only a help: a failure
// here shows, if it is one, at the fsync.
void HandOn(TextFile& file) {
#ifdef SYNC_FILE_RANGE_WRITE
  if (file.Written - file.HandedOn < kHandOnStep) return;
  (void)sync_file_range(file.Fd, static_cast<off_t>(file.HandedOn),
                        static_cast<off_t>(file.Written - file.HandedOn),
                        SYNC_FILE_RANGE_WRITE);
  file.HandedOn = file.Written;
#else
  (void)file;
#endif
}

// Writes out the buffered bytes. A disk that takes fewer bytes than written is 101.
int Flush(TextFile& file) {
  if (!WriteAll(file.Fd, std::string_view(file.Buffer, file.Fill)))
    return DosErrorFromErrno(errno);
  file.Written += file.Fill;
  file.Fill = 0;
  if (file.Own) HandOn(file);
  return kOk;
}

// What a DOS program can open as a file: a regular file or a device such as /dev/null.
// A directory, a FIFO or a socket is none (and a FIFO would block the open).
bool OpenableAsFile(const struct stat& st) {
  return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode);
}

// The size a file is read up to: its size when it is opened, or none (-1) for a file
// that tells no size (the system's files under /proc give 0 whatever they hold).
long long KnownSize(const struct stat& st) {
  return st.st_size > 0 ? static_cast<long long>(st.st_size) : -1;
}

// Opens path for reading without blocking on a FIFO; anything that is not a file
// gives 5, and so does a device unless devices is true (the text files that are read
// are regular files: a device such as /dev/zero would never end). size becomes the
// file's size.
int OpenForReading(const std::string& path, bool devices, int& fd, long long& size) {
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DosErrorForPath(errno, path.c_str());
  struct stat st;
  if (fstat(fd, &st) != 0 || !OpenableAsFile(st) || (!devices && !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
    return kAccessDenied;
  }
  size = KnownSize(st);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return kOk;
}

void Reset(TextFile& file, int fd, bool writing,
           std::size_t write_size = kWriteBufferSize, long long size = -1) {
  file.Fd = fd;
  file.Left = writing ? -1 : size;
  file.Writing = writing;
  file.Ended = false;
  file.Pos = 0;
  file.Fill = 0;
  file.TextEnd = 0;
  file.WriteSize = write_size;
  file.Own = false;
  file.Written = 0;
  file.HandedOn = 0;
}

}  // namespace

int OpenRead(TextFile& file, std::string_view name) {
  std::string path = ResolvePath(name);
  int fd = -1;
  long long size = 0;
  if (int e = OpenForReading(path, false, fd, size)) return e;
  Reset(file, fd, false, kWriteBufferSize, size);
  return kOk;
}

int CreateWrite(TextFile& file, std::string_view name) {
  std::string path = ResolvePath(name);
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && (!OpenableAsFile(st) || ReadOnly(st)))
    return kAccessDenied;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorForPath(errno, path.c_str());
  Reset(file, fd, true);
  return kOk;
}

int PeekChar(TextFile& file, int& c) {
  c = -1;
  if (file.Ended) return kOk;
  if (file.Pos == file.Fill) {
    if (int e = Refill(file)) return e;
    if (file.Ended) return kOk;
  }
  char b = file.Buffer[file.Pos];
  if (b == kCtrlZ) {
    file.Ended = true;
    return kOk;
  }
  c = static_cast<unsigned char>(b);
  return kOk;
}

int SkipChar(TextFile& file) {
  int c;
  if (int e = PeekChar(file, c)) return e;
  if (c >= 0) ++file.Pos;
  return kOk;
}

int AtEnd(TextFile& file, bool& end) {
  if (!file.Ended && file.Pos < file.TextEnd) {
    end = false;
    return kOk;
  }
  int c;
  int e = PeekChar(file, c);
  end = c < 0;
  return e;
}

namespace {

// After a run of a line's characters up to the position: at_text_end when the run
// stopped at the end of the buffered text, else at a CR. Steps over the CR and a LF
// right after it, or notes the file's Ctrl-Z; ended false when the fill ran out and the
// line goes on in the next one.
int StepOverLineEnd(TextFile& file, bool at_text_end, bool& ended) {
  ended = true;
  if (at_text_end) {
    if (file.TextEnd == file.Fill) {
      ended = false;
      return kOk;
    }
    file.Ended = true;  // the Ctrl-Z
    return kOk;
  }
  ++file.Pos;  // the CR
  if (file.Pos < file.TextEnd) {
    if (file.Buffer[file.Pos] == '\n') ++file.Pos;
    return kOk;
  }
  int c;
  if (int e = PeekChar(file, c)) return e;
  if (c == '\n') ++file.Pos;
  return kOk;
}

// Consumes the characters up to the line's CR and its line end; the first max of them
// are kept in out (when out is given).
int ConsumeLine(TextFile& file, char* out, std::size_t max, std::size_t& kept) {
  kept = 0;
  for (;;) {
    if (file.Ended) return kOk;
    if (file.Pos == file.Fill) {
      if (int e = Refill(file)) return e;
      continue;
    }
    // The buffered run up to CR or the fill's Ctrl-Z at once.
    const char* start = file.Buffer + file.Pos;
    const char* end = file.Buffer + file.TextEnd;
    const void* cr = std::memchr(start, '\r', static_cast<std::size_t>(end - start));
    const char* p = cr != nullptr ? static_cast<const char*>(cr) : end;
    std::size_t run = static_cast<std::size_t>(p - start);
    if (out != nullptr && kept < max) {
      std::size_t take = run < max - kept ? run : max - kept;
      std::memcpy(out + kept, start, take);
      kept += take;
    }
    file.Pos += run;
    bool ended = false;
    if (int e = StepOverLineEnd(file, p == end, ended)) return e;
    if (ended) return kOk;
  }
}

}  // namespace

int ReadLine(TextFile& file, BoundedText<80>& line) {
  // A line that fits, with its CR and the byte after it, in what is buffered before the
  // fill's Ctrl-Z: its characters at once, and its LF.
  constexpr std::size_t kMost = sizeof line.Chars;
  if (!file.Ended && file.Pos < file.TextEnd && file.TextEnd - file.Pos > kMost + 1) {
    const char* start = file.Buffer + file.Pos;
    const void* cr = std::memchr(start, '\r', kMost + 1);
    if (cr != nullptr) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
      std::memcpy(line.Chars, start, kMost);
      line.Length = static_cast<std::uint8_t>(length);
      file.Pos += length + 1;
      if (file.Buffer[file.Pos] == '\n') ++file.Pos;
      return kOk;
    }
    // No CR in 81 characters: the first 80 are kept and the rest skipped from there. A
    // listing's line of a long name runs a few characters past them: its CR is looked
    // for in the next kLongTail characters, and taken with the byte after it when both
    // are buffered before the fill's Ctrl-Z; a longer line goes through SkipLine.
    std::memcpy(line.Chars, start, kMost);
    line.Length = static_cast<std::uint8_t>(kMost);
    constexpr std::size_t kLongTail = 16;
    std::size_t behind = file.TextEnd - file.Pos - (kMost + 1);
    const void* tail_cr =
        std::memchr(start + kMost + 1, '\r', behind < kLongTail ? behind : kLongTail);
    if (tail_cr != nullptr) {
      std::size_t cr_at =
          static_cast<std::size_t>(static_cast<const char*>(tail_cr) - file.Buffer);
      if (cr_at + 1 < file.TextEnd) {
        file.Pos = cr_at + 1;
        if (file.Buffer[file.Pos] == '\n') ++file.Pos;
        return kOk;
      }
    }
    file.Pos += kMost + 1;
    return SkipLine(file);
  }
  std::size_t kept;
  int e = ConsumeLine(file, line.Chars, sizeof line.Chars, kept);
  line.Length = static_cast<std::uint8_t>(kept);
  return e;
}

int SkipLine(TextFile& file) {
  std::size_t kept;
  return ConsumeLine(file, nullptr, 0, kept);
}

int ReadLongLine(TextFile& file, std::string& line, std::size_t most, bool& cut) {
  line.clear();
  cut = false;
  for (;;) {
    if (file.Ended) return kOk;
    if (file.Pos == file.Fill) {
      if (int e = Refill(file)) return e;
      continue;
    }
    const char* start = file.Buffer + file.Pos;
    const char* end = file.Buffer + file.TextEnd;
    const void* cr = std::memchr(start, '\r', static_cast<std::size_t>(end - start));
    const char* p = cr != nullptr ? static_cast<const char*>(cr) : end;
    std::size_t run = static_cast<std::size_t>(p - start);
    if (run > most - line.size()) {
      // Nothing past the bound is read: the line is refused, not taken apart.
      std::size_t take = most - line.size();
      line.append(start, take);
      file.Pos += take;
      cut = true;
      return kOk;
    }
    line.append(start, run);
    file.Pos += run;
    bool ended = false;
    if (int e = StepOverLineEnd(file, p == end, ended)) return e;
    if (ended) return kOk;
  }
}

int WriteText(TextFile& file, std::string_view text) {
  while (!text.empty()) {
    // A buffer still full after a failed write is written out before anything is added.
    if (file.Fill >= file.WriteSize)
      if (int e = Flush(file)) return e;
    std::size_t n = std::min(text.size(), file.WriteSize - file.Fill);
    std::memcpy(file.Buffer + file.Fill, text.data(), n);
    file.Fill += n;
    text.remove_prefix(n);
    if (file.Fill == file.WriteSize)
      if (int e = Flush(file)) return e;
  }
  return kOk;
}

int WriteLine(TextFile& file, std::string_view text) {
  // A line that leaves room in the buffer goes in with its line end at once: no write
  // is due before it is whole.
  if (file.Fill + text.size() + 2 < file.WriteSize) {
    if (!text.empty()) std::memcpy(file.Buffer + file.Fill, text.data(), text.size());
    file.Fill += text.size();
    file.Buffer[file.Fill++] = '\r';
    file.Buffer[file.Fill++] = '\n';
    return kOk;
  }
  if (int e = WriteText(file, text)) return e;
  return WriteText(file, "\r\n");
}

int Close(TextFile& file) {
  int result = kOk;
  if (file.Writing) result = Flush(file);
  if (close(file.Fd) != 0 && result == kOk) result = DosErrorFromErrno(errno);
  file.Fd = -1;
  return result;
}

int DeleteFile(std::string_view name) {
  std::string path = ResolvePath(name);
  struct stat st;
  // The tests follow a link, as every other file service does; the link is removed.
  if (stat(path.c_str(), &st) != 0) return DosErrorForPath(errno, path.c_str());
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnly(st))) return kAccessDenied;
  if (unlink(path.c_str()) != 0) return DosErrorFromErrno(errno);
  return kOk;
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  int fd = -1;
  long long size = 0;
  if (OpenForReading(ResolvePath(name), true, fd, size) != kOk) return false;
  return close(fd) == 0;
}

namespace {

// A host path ends at its first NUL byte, so a name holding one would name another
// file (its first part): it names none.
bool HoldsNul(const std::string& host_path) {
  return host_path.find('\0') != std::string::npos;
}

// open(2) without following a last symbolic link, tried again when a signal cut it short.
int OpenExact(const std::string& host_path, int flags, mode_t mode = 0) {
  if (HoldsNul(host_path)) {
    errno = ENOENT;
    return -1;
  }
  int fd;
  do {
    fd = open(host_path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The DOS error of a failed OpenExact: a symbolic link in the file's place is no file;
// one that loops on the way is a path not found.
int OwnFileError(const std::string& host_path) {
  int host_errno = errno;
  struct stat st;
  if (host_errno == ELOOP && lstat(host_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return kAccessDenied;
  return DosErrorForPath(host_errno, host_path.c_str());
}

}  // namespace

int SyncDirectoryOf(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  int result = fsync(fd) == 0 ? kOk : DosErrorFromErrno(errno);
  close(fd);
  return result;
}

int TestOwnFile(const std::string& host_path) {
  int fd = OpenExact(host_path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return OwnFileError(host_path);
  struct stat st;
  int result = kOk;
  if (fstat(fd, &st) != 0)
    result = DosErrorFromErrno(errno);
  else if (!S_ISREG(st.st_mode))
    result = kAccessDenied;
  if (close(fd) != 0 && result == kOk) result = DosErrorFromErrno(errno);
  return result;
}

int OpenOwnRead(TextFile& file, const std::string& host_path) {
  int fd = OpenExact(host_path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return OwnFileError(host_path);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return kAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Reset(file, fd, false, kWriteBufferSize, KnownSize(st));
  return kOk;
}

long long OpenFileSize(const TextFile& file) {
  struct stat st;
  if (file.Fd < 0 || fstat(file.Fd, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

int CreateOwn(TextFile& file, const std::string& host_path) {
  if (int e = DeleteOwn(host_path)) return e;
  int fd = OpenExact(host_path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return DosErrorForPath(errno, host_path.c_str());
  Reset(file, fd, true, sizeof file.Buffer);
  file.Own = true;
  return kOk;
}

int CloseSynced(TextFile& file) {
  int result = Flush(file);
  if (result == kOk && fsync(file.Fd) != 0) result = DosErrorFromErrno(errno);
  if (close(file.Fd) != 0 && result == kOk) result = DosErrorFromErrno(errno);
  file.Fd = -1;
  return result;
}

int RenameOwnUnsynced(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) return kPathNotFound;
  // A read-only file is not moved, as it is not deleted.
  struct stat st;
  if (lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadOnly(st))
    return kAccessDenied;
  if (rename(from.c_str(), to.c_str()) != 0) return DosErrorForPath(errno, from.c_str());
  return kOk;
}

int RenameOwn(const std::string& from, const std::string& to) {
  if (int e = RenameOwnUnsynced(from, to)) return e;
  return SyncDirectoryOf(to);
}

int DeleteOwn(const std::string& host_path) {
  if (HoldsNul(host_path)) return kPathNotFound;
  if (unlink(host_path.c_str()) == 0 || errno == ENOENT) return kOk;
  return DosErrorFromErrno(errno);
}

}  // namespace common
