// Text files under the system's rules: CR ends a line, a LF right after it belongs to the
// line end (a lone LF is an ordinary character), the first Ctrl-Z ends the file, lines
// are written with CR LF, and writes pass through a 128-byte buffer that reaches the disk
// only when full or at close (a file of the program's own made by CreateOwn, which is
// renamed into place only once whole, through the whole buffer). Every operation
// returns a DOS error number, 0 on success.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bounded_text.h"

namespace common {

inline constexpr std::size_t kWriteBufferSize = 128;
inline constexpr std::size_t kReadBufferSize = 65536;

struct TextFile {
  int Fd = -1;
  bool Writing = false;
  bool Ended = false;  // Ctrl-Z seen or physical end reached
  std::size_t Pos = 0;
  std::size_t Fill = 0;
  std::size_t TextEnd = 0;  // where the text of the fill ends: its first Ctrl-Z, or Fill
  std::size_t WriteSize = kWriteBufferSize;  // the bytes gathered before a write
  // Read: the bytes still to be read, as a file is read up to the size it had when it
  // was opened (one that another program lengthens meanwhile ends all the same); -1
  // for a file that tells no size.
  long long Left = -1;
  // A file of the program's own (CreateOwn): the bytes written out so far, and up to
  // where they have been handed to the disk ahead of CloseSynced.
  bool Own = false;
  std::size_t Written = 0;
  std::size_t HandedOn = 0;
  char Buffer[kReadBufferSize];
};

// Opens name (a DOS name) for reading. What is no regular file (a directory, a FIFO, a
// device such as /dev/zero) gives 5, without a byte read.
int OpenRead(TextFile& file, std::string_view name);

// Creates name for writing; an existing file is truncated. A read-only file (no owner
// write permission), a directory or a FIFO gives 5, for every user.
int CreateWrite(TextFile& file, std::string_view name);

// end becomes true when no character is left before the physical end or the first Ctrl-Z.
int AtEnd(TextFile& file, bool& end);

// The next character without consuming it, or -1 at the end.
int PeekChar(TextFile& file, int& c);

// Consumes one character (nothing at the end).
int SkipChar(TextFile& file);

// Reads one line: the characters before its CR (or the end), the first 80 kept, the rest
// of the line and its line end skipped. At the end the line is empty.
int ReadLine(TextFile& file, BoundedText<80>& line);

// Skips the rest of the current line and its line end.
int SkipLine(TextFile& file);

// Reads one line of any length up to most characters into line, and its line end. A
// line that runs on past most gives its first most characters and cut true, and
// nothing after them is read. At the end the line is empty.
int ReadLongLine(TextFile& file, std::string& line, std::size_t most, bool& cut);

// Appends text (no line end) / text and CR LF.
int WriteText(TextFile& file, std::string_view text);
int WriteLine(TextFile& file, std::string_view text = {});

// Writes out what is buffered and closes the file.
int Close(TextFile& file);

// Deletes a file; a read-only file gives 5 for every user.
int DeleteFile(std::string_view name);

// True when name is not empty and names a file that can be opened for reading and closed
// again; a directory, a missing path or any error gives false and leaves no trace.
bool FileExists(std::string_view name);

// The files a program keeps for itself, named by host paths taken exactly as given (no
// case folding, a symbolic link is not followed), so that a file someone else put under
// a name that folds to the same one is never read, written or deleted through them.

// 0 when host_path names a file that can be opened for reading; 2 when there is no such
// file, 3 when a directory on the way is missing; what is no file gives 5; any other
// error its DOS number (4 for too many open files, 162 for an I/O error, ...).
int TestOwnFile(const std::string& host_path);

// Opens host_path for reading; it must be a regular file owned by this user, else 5.
int OpenOwnRead(TextFile& file, const std::string& host_path);

// The size in bytes of the open file, or -1 when it cannot be told. Never fails.
long long OpenFileSize(const TextFile& file);

// Creates host_path as a new file of this user's own (mode 0644 before the umask):
// whatever had that name before is removed first, never written through. Its writes
// gather kReadBufferSize bytes.
int CreateOwn(TextFile& file, const std::string& host_path);

// Writes out what is buffered, has the file reach the disk (fsync) and closes it.
int CloseSynced(TextFile& file);

// Renames from to to (an existing to is replaced at once) and has the directory entry
// reach the disk. Both lie in the same directory.
int RenameOwn(const std::string& from, const std::string& to);

// RenameOwn without the wait for the disk, for a caller that has the directory reach it
// later (SyncDirectoryOf), together with what it writes there in between.
int RenameOwnUnsynced(const std::string& from, const std::string& to);

// Has what was written to the directory that holds host_path (its entries: creations,
// renames, deletions) reach the disk.
int SyncDirectoryOf(const std::string& host_path);

// Deletes host_path; a missing file is no failure.
int DeleteOwn(const std::string& host_path);

}  // namespace common
