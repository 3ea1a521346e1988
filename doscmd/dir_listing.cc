#include "dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "bounded_text.h"
#include "dos_path.h"
#include "shown_name.h"
#include "terminal_text.h"
#include "write_all.h"

using namespace common;

namespace doscmd {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr long long kLargestDecimalSize = 999999999;
constexpr char kBase62[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// What has gathered of the listing is written out at this size.
constexpr std::size_t kListingChunk = 65536;

// The fixed columns of an entry line (1-39) are put together in a LineColumns and
// appended at once; each Put writes at Length.
struct LineColumns {
  char Chars[48];
  std::size_t Length = 0;
};

void PutChar(LineColumns& line, char c) { line.Chars[line.Length++] = c; }

void PutBlanks(LineColumns& line, std::size_t count) {
  while (count-- > 0) PutChar(line, ' ');
}

// text (at most 8 bytes) and blanks to width.
void PutPadded(LineColumns& line, std::string_view text, std::size_t width) {
  for (char c : text) PutChar(line, c);
  if (text.size() < width) PutBlanks(line, width - text.size());
}

// number in decimal, right-aligned in width (never cut).
void PutNumber(LineColumns& line, unsigned long long number, std::size_t width) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  if (n < width) PutBlanks(line, width - n);
  while (n > 0) PutChar(line, digits[--n]);
}

void PutTwoDigits(LineColumns& line, int value) {
  PutChar(line, static_cast<char>('0' + value / 10 % 10));
  PutChar(line, static_cast<char>('0' + value % 10));
}

// "00" to "99".
constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> digits{};
  for (std::size_t i = 0; i < 100; ++i) {
    digits[2 * i] = static_cast<char>('0' + i / 10);
    digits[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return digits;
}();

void PutSize(LineColumns& line, long long size) {
  if (size >= 0 && size <= kLargestDecimalSize) {
    // Right-aligned in 9 columns: blanks, then the digits from the right, two at a time.
    char* field = line.Chars + line.Length;
    std::memset(field, ' ', 9);
    char* at = field + 9;
    auto value = static_cast<std::size_t>(size);
    while (value >= 100) {
      at -= 2;
      std::memcpy(at, kTwoDigits.data() + 2 * (value % 100), 2);
      value /= 100;
    }
    if (value >= 10) {
      at -= 2;
      std::memcpy(at, kTwoDigits.data() + 2 * value, 2);
    } else {
      *--at = static_cast<char>('0' + value);
    }
    line.Length += 9;
    return;
  }
  unsigned long long rest = static_cast<unsigned long long>(size);
  char digits[8];
  for (int i = 7; i >= 0; --i) {
    digits[i] = kBase62[rest % 62];
    rest /= 62;
  }
  PutChar(line, '#');
  for (char c : digits) PutChar(line, c);
}

// Columns 22-39 of a line: the local date and time of a modification time.
constexpr std::size_t kDateTimeColumns = 18;

void PutLocalTime(LineColumns& line, std::time_t mtime) {
  std::tm tm;
  int month = 0, day = 0, year = 0, hour = 0, hour12 = 0, minute = 0;
  if (localtime_r(&mtime, &tm) != nullptr) {
    month = tm.tm_mon + 1;
    day = tm.tm_mday;
    year = ((tm.tm_year + 1900) % 100 + 100) % 100;
    hour = tm.tm_hour;
    hour12 = hour % 12 == 0 ? 12 : hour % 12;
    minute = tm.tm_min;
  }
  // "M-DD-YY" right-aligned in 10 columns, two blanks, "h:mm" and a or p in 6.
  PutBlanks(line, month < 10 ? 3 : 2);
  PutNumber(line, static_cast<unsigned long long>(month), 0);
  PutChar(line, '-');
  PutTwoDigits(line, day);
  PutChar(line, '-');
  PutTwoDigits(line, year);
  PutBlanks(line, 2);
  PutNumber(line, static_cast<unsigned long long>(hour12), 2);
  PutChar(line, ':');
  PutTwoDigits(line, minute);
  PutChar(line, hour < 12 ? 'a' : 'p');
}

// One modification time and the columns it makes.
struct LocalTime {
  std::time_t Mtime = 0;
  bool Known = false;
  char Columns[kDateTimeColumns] = {};
};

// The last local times worked out, by their modification time: files that came
// together often share one, and localtime_r is a good part of a line's cost. Emptied
// for every listing, which so sees one time zone.
std::array<LocalTime, 256> LocalTimes;

const LocalTime& LocalTimeOf(std::time_t mtime) {
  LocalTime& local = LocalTimes[static_cast<std::size_t>(
      (static_cast<std::uint64_t>(mtime) * 0x9E3779B97F4A7C15ull) >> 56)];
  if (local.Known && local.Mtime == mtime) return local;
  local.Mtime = mtime;
  local.Known = true;
  LineColumns columns;
  PutLocalTime(columns, mtime);
  std::memcpy(local.Columns, columns.Chars, kDateTimeColumns);
  return local;
}

void PutDateTime(LineColumns& line, std::time_t mtime) {
  std::memcpy(line.Chars + line.Length, LocalTimeOf(mtime).Columns, kDateTimeColumns);
  line.Length += kDateTimeColumns;
}

// The columns after the short name: the size or <DIR>, the date and the time.
void PutSizeAndTime(LineColumns& line, bool is_directory, long long size,
                    std::time_t mtime) {
  if (is_directory) {
    PutBlanks(line, 4);
    for (char c : std::string_view("<DIR>")) PutChar(line, c);
  } else {
    PutSize(line, size);
  }
  PutDateTime(line, mtime);
}

// What follows an alias's columns: two blanks and the real name.
void AppendRealName(std::string& out, std::string_view real_name) {
  out += "  ";
  AppendShownName(out, real_name);
}

void AppendEntryLine(std::string& out, std::string_view name, std::string_view ext,
                     bool aliased, bool is_directory, long long size, std::time_t mtime,
                     std::string_view real_name) {
  LineColumns line;
  PutPadded(line, name.substr(0, 8), 8);
  PutChar(line, ' ');
  PutPadded(line, ext.substr(0, 3), 3);
  PutSizeAndTime(line, is_directory, size, mtime);
  out.append(line.Chars, line.Length);
  if (aliased) AppendRealName(out, real_name);
}

// The line of a row of the store, with its line end: columns 1-12 from its own name
// or its alias where its short name is that (or its next candidate, an alias), else as
// AppendEntryLine makes them.
void AppendRowLine(std::string& out, const EntryRow& row, RowOffset offset,
                   const GivenShortNames& given) {
  if (row.Renamed && !row.RenamedToNext) {
    PackedShortName short_name = ShortNameOf(row, offset, given);
    AppendEntryLine(out, short_name.Name.View(), short_name.Ext.View(),
                    short_name.Aliased, row.IsDirectory, row.Size, row.Mtime, row.Name);
    out += kLineEnd;
    return;
  }
  LineColumns line;
  bool aliased = row.HasAlias || row.RenamedToNext;
  if (aliased) {
    PutAliasColumns(row, line.Chars);
  } else {
    PutOwnNameColumns(row, line.Chars);
  }
  line.Length = kNameColumns;
  PutSizeAndTime(line, row.IsDirectory, row.Size, row.Mtime);
  if (aliased) {
    out.append(line.Chars, line.Length);
    AppendRealName(out, row.Name);
    out += kLineEnd;
    return;
  }
  PutChar(line, '\r');
  PutChar(line, '\n');
  out.append(line.Chars, line.Length);
}

// The host path as the "Directory of" line names it: absolute where the current
// directory can be found.
std::string AbsolutePath(const std::string& host_path) {
  if (!host_path.empty() && host_path[0] == '/') return host_path;
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return host_path;
    buffer.resize(buffer.size() * 2);
  }
  std::string cwd(buffer.data());
  if (host_path.empty() || host_path == ".") return cwd;
  if (cwd.back() != '/') cwd.push_back('/');
  return cwd + host_path;
}

void AppendHeader(const std::string& shown_path, std::string& out) {
  out += kLineEnd;
  out += " Volume in drive C has no label";
  out += kLineEnd;
  out += " Directory of ";
  out += ShownPath(shown_path);
  out += kLineEnd;
  out += kLineEnd;
}

// A file system time as an EntryAge; a time beyond about 285 years from 1970 counts as
// that far.
EntryAge AgeOf(const statx_timestamp& t) {
  constexpr std::int64_t kLimit = 9000000000;
  std::int64_t seconds = std::clamp<std::int64_t>(t.tv_sec, -kLimit, kLimit);
  return seconds * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}

// The entry's own age in its directory (a symbolic link's, not its target's): the birth
// time where the file system keeps one, else the inode change time, which is never
// earlier than the entry's arrival (a create or a rename sets it) but is moved on by a
// later write or change of attributes.
EntryAge EntryAgeOf(const struct statx& stx) {
  return AgeOf((stx.stx_mask & STATX_BTIME) != 0 ? stx.stx_btime : stx.stx_ctime);
}

constexpr unsigned kStatxWanted =
    STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

// An entry read from the directory, waiting for its alias's name.
struct ReadEntry {
  std::string_view Name;
  bool IsDirectory = false;
  bool Own = false;  // an 8.3 name: no alias
  long long Size = 0;
  std::time_t Mtime = 0;
  EntryAge Age = 0;
};

// The entry of the directory fd named name into entry, when it is not hidden and is
// (or links to) a regular file or a directory: one statx (two for a symbolic link).
bool ReadEntryNamed(int fd, const char* name, ReadEntry& entry) {
  if (name[0] == '.') return false;
  struct statx stx;
  if (statx(fd, name, AT_SYMLINK_NOFOLLOW, kStatxWanted, &stx) != 0) return false;
  EntryAge age = EntryAgeOf(stx);
  if (S_ISLNK(stx.stx_mode) && statx(fd, name, 0, kStatxWanted, &stx) != 0)
    return false;  // a dangling link, or gone
  if (!S_ISREG(stx.stx_mode) && !S_ISDIR(stx.stx_mode)) return false;
  entry.Name = name;
  entry.IsDirectory = S_ISDIR(stx.stx_mode);
  entry.Own = IsDosName(entry.Name);
  entry.Size = static_cast<long long>(stx.stx_size);
  entry.Mtime = static_cast<std::time_t>(stx.stx_mtime.tv_sec);
  entry.Age = age;
  return true;
}

// Entries read are added this many at a time, the hashes of their aliases made together
// (NameHashes).
constexpr std::size_t kEntriesTogether = 32;

// entries (count of them) into store, in their order.
void AddEntries(const ReadEntry* entries, std::size_t count, EntryStore& store) {
  std::string_view names[kEntriesTogether];
  std::uint64_t hashes[kEntriesTogether];
  std::size_t aliased = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (!entries[i].Own) names[aliased++] = entries[i].Name;
  NameHashes(names, aliased, hashes);
  aliased = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ReadEntry& e = entries[i];
    AddEntry(store, e.Name, e.IsDirectory, e.Size, e.Mtime, e.Age, !e.Own,
             e.Own ? 0 : AliasNameOf(hashes[aliased++]));
  }
}

// What a read of a directory's entries takes at once: twice readdir's 32 KiB, half the
// calls.
constexpr std::size_t kEntryReadBytes = 65536;

// Every entry of the directory fd into store (ReadEntryNamed, AddEntries), read with
// getdents64 in large batches. read_error is the errno of a directory read that failed
// part-way, else 0. A directory removed meanwhile (ENOENT) has no more entries, as
// readdir takes it.
void ReadEntries(int fd, EntryStore& store, int& read_error) {
  std::unique_ptr<char[]> buffer(new char[kEntryReadBytes]);
  ReadEntry entries[kEntriesTogether];
  for (;;) {
    ssize_t n = getdents64(fd, buffer.get(), kEntryReadBytes);
    if (n < 0) {
      if (errno != ENOENT) read_error = errno;
      return;
    }
    if (n == 0) return;
    // The names lie in the buffer: its entries are added before the next read.
    std::size_t count = 0;
    for (ssize_t pos = 0; pos < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer.get() + pos);
      pos += e->d_reclen;
      if (ReadEntryNamed(fd, e->d_name, entries[count])) ++count;
      if (count == kEntriesTogether) {
        AddEntries(entries, count, store);
        count = 0;
      }
    }
    AddEntries(entries, count, store);
  }
}

// Writes out what has gathered in out when fd is given and a chunk is full (or at the
// end); after a failed write nothing more is written and write_error keeps its errno.
void Spill(std::string& out, int fd, bool as_utf8, bool at_end, int& write_error) {
  if (fd < 0 || (!at_end && out.size() < kListingChunk)) return;
  if (as_utf8) out = TerminalText(out);
  if (write_error == 0 && !WriteAll(fd, out)) write_error = errno;
  out.clear();
}

// The lines of "." and "..", which a directory that is not the root has first.
void AppendDotLines(int fd, std::string& out) {
  struct stat self, parent;
  bool have_self = fstat(fd, &self) == 0;
  bool have_parent = fstatat(fd, "..", &parent, 0) == 0;
  bool root = have_self && have_parent && self.st_dev == parent.st_dev &&
              self.st_ino == parent.st_ino;
  if (root) return;
  AppendEntryLine(out, ".", "", false, true, 0, have_self ? self.st_mtime : 0, "");
  out += kLineEnd;
  AppendEntryLine(out, "..", "", false, true, 0, have_parent ? parent.st_mtime : 0, "");
  out += kLineEnd;
}

// One line per entry in name order, spilled as the chunks fill; returns how many are
// files.
long long AppendEntryLines(const EntryStore& store, const GivenShortNames& given,
                           std::string& out, int out_fd, bool as_utf8, int& write_error) {
  std::vector<RowOffset> order = RowsInNameOrder(store);
  // The rows lie in the order the directory gave them, and the renamed rows' short
  // names anywhere in the pass's tables: the next ones are fetched while a line is made.
  constexpr std::size_t kLookAhead = 8;
  constexpr std::size_t kNameLookAhead = 4;
  // From a row's name length past its name: to about the end of its numbers.
  constexpr std::size_t kRowEndReach = 8;
  long long files = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + kLookAhead < order.size()) {
      __builtin_prefetch(store.Rows.Data + order[i + kLookAhead]);
      FetchShortNameSlot(order[i + kLookAhead], given);
    }
    if (i + kNameLookAhead < order.size()) {
      FetchShortName(order[i + kNameLookAhead], given);
      // A row of a long name reaches into the next cache line: its end is fetched too,
      // once its length is at hand.
      const char* ahead = store.Rows.Data + order[i + kNameLookAhead];
      __builtin_prefetch(ahead + static_cast<unsigned char>(ahead[0]) + kRowEndReach);
    }
    EntryRow row = RowAt(store, order[i]);
    AppendRowLine(out, row, order[i], given);
    if (!row.IsDirectory) ++files;
    Spill(out, out_fd, as_utf8, false, write_error);
  }
  return files;
}

// The summary line: the count of files and the bytes free on the directory's file
// system.
void AppendSummary(int fd, long long files, std::string& out) {
  struct statvfs fs;
  long long free_bytes = 0;
  if (fstatvfs(fd, &fs) == 0) {
    free_bytes =
        static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
  }
  out += Field(files, 9);
  out += " File(s) ";
  out += Field(free_bytes, 10);
  out += " bytes free";
  out += kLineEnd;
}

// The listing into out, or with fd given, through out into fd.
int List(std::string_view dos_path, std::string& out, int out_fd, bool as_utf8,
         int& write_error) {
  LocalTimes = {};
  std::string host_path = dos_path.empty() ? std::string(".") : ResolvePath(dos_path);
  AppendHeader(AbsolutePath(host_path), out);

  int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    out += "File not found";
    out += kLineEnd;
    Spill(out, out_fd, as_utf8, true, write_error);
    return 1;
  }
  EntryStore store;
  int read_error = 0;
  ReadEntries(fd, store, read_error);
  GivenShortNames given = AssignStoreShortNames(store);

  if (out_fd < 0) out.reserve(out.size() + 64 * (store.Count + 4));
  AppendDotLines(fd, out);
  long long files = AppendEntryLines(store, given, out, out_fd, as_utf8, write_error);
  // Without its summary the listing cannot pass for the whole directory.
  if (read_error == 0) AppendSummary(fd, files, out);
  close(fd);
  Spill(out, out_fd, as_utf8, true, write_error);
  return read_error == 0 ? 0 : kListingIncomplete;
}

}  // namespace

std::string SizeField(long long size) {
  LineColumns line;
  PutSize(line, size);
  return std::string(line.Chars, line.Length);
}

std::string DateTimeField(std::time_t mtime) {
  LocalTimes = {};
  LineColumns line;
  PutDateTime(line, mtime);
  return std::string(line.Chars, line.Length);
}

std::string EntryLine(const ShortName& short_name, bool is_directory, long long size,
                      std::time_t mtime, std::string_view real_name) {
  std::string line;
  AppendEntryLine(line, short_name.Name, short_name.Ext, short_name.Aliased, is_directory,
                  size, mtime, real_name);
  return line;
}

int ListDirectory(std::string_view dos_path, std::string& out) {
  int write_error = 0;
  return List(dos_path, out, -1, false, write_error);
}

int WriteDirectoryListing(std::string_view dos_path, int fd, bool as_utf8) {
  std::string out;
  int write_error = 0;
  int status = List(dos_path, out, fd, as_utf8, write_error);
  if (write_error == 0) return status;
  errno = write_error;
  return -1;
}

}  // namespace doscmd
