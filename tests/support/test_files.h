// Files for the tests: scratch directories that remove themselves, a test's workspace,
// whole files as bytes, CR LF texts and the messages of an import file. Test-only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A new empty directory Root, tag.XXXXXX in TMPDIR, short enough for the DOS names of
// the paths in it: a TMPDIR longer than kLongestTmpDir (or none) gives way to /tmp. It
// removes itself with everything in it (unreadable and unwritable directories included)
// when it ends and its test passed; after a failure it stays for a look, named on
// standard error. Outside a test (a suite's set-up, the end of the process) the test
// process's outcome decides. Only the process that made it removes it: a child of the
// test that ends by exit() leaves it to its parent.
inline constexpr std::size_t kLongestTmpDir = 24;

struct ScratchDir {
  std::string Root;
  pid_t Owner = -1;  // the process that made it

  explicit ScratchDir(std::string_view tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// A scratch directory that lasts as long as the test process (MakeTempDir's ScratchDir
// ends with it).
std::string MakeTempDir(std::string_view tag);

// A test's workspace: the scratch directory Root, in it the programs' current directory
// Dir (Root/cwd) and the file Stdout (Root/stdout.txt) for their standard output,
// beside Dir so that it never shows in a listing of Dir. Copies share the directory,
// which ends as a ScratchDir does when the last copy ends.
struct Workspace {
  std::shared_ptr<const ScratchDir> Scratch;
  std::string Root;
  std::string Dir;
  std::string Stdout;

  std::string Path(std::string_view name) const { return Dir + "/" + std::string(name); }
  std::string Read(std::string_view name) const;
  void Write(std::string_view name, std::string_view bytes) const;
  bool Exists(std::string_view name) const;
};

// A new workspace with an empty Dir.
Workspace NewWorkspace(std::string_view tag);

// A file's whole content, as bytes ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);
// Writes bytes to a file, creating or truncating it.
void WriteFileBytes(const std::string& path, std::string_view bytes);
// Creates the file path with bytes so that the file system tells it as newer than the
// entry older: a later birth time where the file system keeps one, else a later inode
// change time. A file made within the clock's tick of older is made again until it is.
void WriteNewerFile(const std::string& path, std::string_view bytes,
                    const std::string& older);
// Seconds since the epoch for a UTC date and time.
std::time_t Utc(int year, int month, int day, int hour, int minute);
// Sets a file's access and modification times to t; false when that fails.
bool SetMtime(const std::string& path, std::time_t t);
// Whether there is an entry path (a dangling symbolic link is one).
bool Exists(const std::string& path);
// A file's size in bytes, -1 when there is no such file.
long long FileSize(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> NamesIn(const std::string& dir);
// Removes a tree, unreadable and unwritable directories in it included.
void RemoveTree(const std::string& root);

// Lines joined with CR LF, each line ended.
std::string CrLf(const std::vector<std::string>& lines);
// The lines of a CR LF text, each without its CR LF (the last line end dropped; a rest
// after the last CR LF is a line of its own).
std::vector<std::string> SplitCrLf(std::string_view text);
// How many of the LF-separated lines of text are exactly line (a terminal's text, as
// the harness reads it back).
int CountLines(const std::string& text, const std::string& line);
// The first n lines of a CR LF text, each with its CR LF.
std::string FirstLines(const std::string& text, int n);
// The messages of a FILEMESS.UTI (an import file), each as its lines without the line
// holding the single byte 0xFF that ends it; what follows the last such line is dropped.
std::vector<std::vector<std::string>> MessagesOf(std::string_view file);
