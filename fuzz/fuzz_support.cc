/*
 * Turns raw fuzz bytes into an open text file and works out independently which lines a reader
 * should find in it. Content is first cut at Ctrl-Z, then split line by line through a shared
 * position. A failed check or system call aborts through one function.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace common;

std::string WidenedInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || (data[0] & 0xF0) != 0xF0) {
    if (size == 0) return {};
    return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  }
  // F1 7F gives 65408 + 127 + 1 = 65536 fillers.
  std::size_t count = 65535 - 127 + (data[1] & 0x7F) + (data[0] & 0x0F);
  std::string out(count, static_cast<char>(data[2]));
  out.append(reinterpret_cast<const char*>(data) + 3, size - 3);
  return out;
}

void OpenBytes(TextFile& file, std::string_view bytes) {
  // One memory file for the whole run; each open is a descriptor of its own over it.
  static int memory = memfd_create("fuzz-text", MFD_CLOEXEC);
  Require(memory >= 0, "memfd_create");
  Require(ftruncate(memory, 0) == 0, "ftruncate");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(memory, bytes.data() + done, bytes.size() - done,
                       static_cast<off_t>(done));
    Require(n > 0, "write to the memory file");
    done += static_cast<std::size_t>(n);
  }
  int fd = dup(memory);
  Require(fd >= 0, "dup");
  // Duplicated descriptors share one file offset, so reading through an earlier one has moved it.
  Require(lseek(fd, 0, SEEK_SET) == 0, "lseek");
  file.Fd = fd;
  file.Writing = false;
  file.Ended = false;
  file.Pos = 0;
  file.Fill = 0;
  file.TextEnd = 0;
}

std::string_view TextContent(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\x1A'));
}

// For "AB\r\nC" at 0 the CR is at 2 and pos becomes 4. A LF without a CR before it stays in the
// line. pos must not exceed the content's size, or substr throws.
std::string NextTextLine(std::string_view content, std::size_t& pos) {
  std::size_t cr = content.find('\r', pos);
  if (cr == std::string_view::npos) cr = content.size();
  std::string line(content.substr(pos, cr - pos).substr(0, 80));
  pos = cr;
  if (pos < content.size()) ++pos;
  if (pos < content.size() && content[pos] == '\n' && cr < content.size()) ++pos;
  return line;
}

std::vector<std::string> TextLines(std::string_view content) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < content.size()) lines.push_back(NextTextLine(content, pos));
  return lines;
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

namespace {

// Static because an atexit handler takes no arguments.
char gScratch[64];

void RemoveScratch() {
  // Leaves the directory before deleting it.
  if (chdir("/") != 0) return;
  std::error_code ignored;
  std::filesystem::remove_all(gScratch, ignored);
}

}  // namespace

void EnterScratchDirectory(const char* tag) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  // A tag over 47 characters cuts the X's short, and mkdtemp then fails.
  std::snprintf(gScratch, sizeof gScratch, "%s/%s.XXXXXX", base, tag);
  Require(mkdtemp(gScratch) != nullptr, "mkdtemp");
  Require(chdir(gScratch) == 0, "chdir");
  std::atexit(RemoveScratch);
  Require(mkdir("W", 0755) == 0, "mkdir W");
}
