/*
 * Makes and removes scratch directories, reads and writes whole files, sets and compares file
 * times, and splits texts into lines for the tests. A ScratchDir owns its directory: a Workspace
 * holds one through a shared pointer, while those of MakeTempDir sit in a process-wide list that
 * an exit handler clears. Either way the destructor decides between RemoveTree and keeping the
 * directory. Failures to create a directory or write a file are reported to gtest as test
 * failures, while the readers return an empty or negative result.
 */
#include "test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Whether the scratch of the test running now, or outside a test the test process,
// is to be kept for a look: something failed.
bool KeepForALook() {
  testing::UnitTest* unit = testing::UnitTest::GetInstance();
  // Inside a test its own failures count; without a current test, one failure anywhere in the run
  // is enough.
  if (unit->current_test_info() != nullptr) return testing::Test::HasFailure();
  return !unit->Passed();
}

// The scratch directories that last as long as the test process.
std::vector<std::unique_ptr<ScratchDir>> gProcessScratch;

void EndProcessScratch() { gProcessScratch.clear(); }

}  // namespace

ScratchDir::ScratchDir(std::string_view tag) {
  const char* tmp = getenv("TMPDIR");
  std::string base =
      tmp != nullptr && *tmp != '\0' && std::strlen(tmp) <= kLongestTmpDir ? tmp : "/tmp";
  std::string pattern = base + "/" + std::string(tag) + ".XXXXXX";
  // mkdtemp overwrites the X's in place, so after success pattern is the real directory name.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    return;
  }
  Root = pattern;
  Owner = getpid();
}

ScratchDir::~ScratchDir() {
  // Root stays empty when mkdtemp failed, so there is nothing to remove. A forked child inherits a
  // copy of this object but has another pid.
  if (Root.empty() || getpid() != Owner) return;
  if (KeepForALook())
    std::fprintf(stderr, "scratch kept: %s\n", Root.c_str());
  else
    RemoveTree(Root);
}

std::string MakeTempDir(std::string_view tag) {
  // Registered while the list is still empty, so before the first entry. Exit handlers run before
  // the destructors of statics constructed earlier, so the list is still alive when it is cleared.
  if (gProcessScratch.empty()) std::atexit(EndProcessScratch);
  gProcessScratch.push_back(std::make_unique<ScratchDir>(tag));
  return gProcessScratch.back()->Root;
}

Workspace NewWorkspace(std::string_view tag) {
  Workspace ws;
  auto scratch = std::make_shared<ScratchDir>(tag);
  ws.Root = scratch->Root;
  ws.Scratch = std::move(scratch);
  ws.Dir = ws.Root + "/cwd";
  ws.Stdout = ws.Root + "/stdout.txt";
  std::filesystem::create_directories(ws.Dir);
  return ws;
}

std::string Workspace::Read(std::string_view name) const {
  return ReadFileBytes(Path(name));
}

void Workspace::Write(std::string_view name, std::string_view bytes) const {
  WriteFileBytes(Path(name), bytes);
}

// Follows symbolic links, unlike the free function Exists: a dangling link counts as absent here.
bool Workspace::Exists(std::string_view name) const {
  std::error_code ignored;
  return std::filesystem::exists(Path(name), ignored);
}

std::time_t Utc(int year, int month, int day, int hour, int minute) {
  std::tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // timegm reads the fields as UTC whatever TZ says; mktime would apply the local zone.
  return timegm(&tm);
}

bool SetMtime(const std::string& path, std::time_t t) {
  struct timespec times[2] = {{t, 0}, {t, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A directory that cannot be opened gives an empty list. The sort is needed because directory
// order is unspecified.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

namespace {

// An entry's age as the listing takes it, in nanoseconds; -1 when it cannot be read.
long long EntryAgeNs(const std::string& path) {
  struct statx stx;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME,
            &stx) != 0)
    return -1;
  // The returned mask tells whether the file system supplied a birth time; asking for it is no
  // guarantee.
  const statx_timestamp& t =
      (stx.stx_mask & STATX_BTIME) != 0 ? stx.stx_btime : stx.stx_ctime;
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

// When older is missing, before is -1, so the test is failed but the first file written already
// counts as newer.
void WriteNewerFile(const std::string& path, std::string_view bytes,
                    const std::string& older) {
  long long before = EntryAgeNs(older);
  if (before < 0) ADD_FAILURE() << "no entry " << older;
  for (;;) {
    WriteFileBytes(path, bytes);
    if (EntryAgeNs(path) > before) return;
    // Truncating would keep the inode and its birth time; only a new file gets a later one. The
    // pause is 1 ms.
    unlink(path.c_str());
    timespec tick = {0, 1000000};
    nanosleep(&tick, nullptr);
  }
}

void RemoveTree(const std::string& root) {
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a directory on the next increment, so the chmod comes in time to let it
    // in. Links are skipped because chmod would change their target, perhaps outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      chmod(it->path().c_str(), 0755);
  }
  chmod(root.c_str(), 0755);
  std::filesystem::remove_all(root, ignored);
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    // For "a\r\nb" start goes 0, 3, 6 and gives "a" and "b"; for "a\r\n" it stops at 3, with no
    // empty last line.
    start = end + 2;
  }
  return lines;
}

int CountLines(const std::string& text, const std::string& line) {
  int count = 0;
  std::size_t start = 0;
  // With <=, the rest after a final LF counts as an empty line: "a\n" holds one "a" and one "".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, end - start, line) == 0) ++count;
    start = end + 1;
  }
  return count;
}

std::string FirstLines(const std::string& text, int n) {
  std::size_t end = 0;
  // Each step moves just past the next CR LF, so text must hold at least n of them: "a\r\nb\r\n"
  // with n = 1 ends at 3.
  for (int i = 0; i < n; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

std::vector<std::vector<std::string>> MessagesOf(std::string_view file) {
  std::vector<std::vector<std::string>> messages(1);
  for (std::string& line : SplitCrLf(file)) {
    if (line == "\xFF")
      messages.emplace_back();
    else
      messages.back().push_back(std::move(line));
  }
  // The last element is what follows the final 0xFF line, or the initial empty one when there is
  // none.
  messages.pop_back();
  return messages;
}
