#include "standin_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "write_all.h"

// Plain descriptors, not file streams: a stand-in is started twice in every later run
// of the announcer, which the benchmark times, and the streams' set-up of the locale,
// in a program of 1.3 MB instead of 0.25, was some 90 of a start's 830 us here.

bool RecordCall(std::string_view name, int argc, char** argv) {
  std::string line(name);
  for (int i = 1; i < argc; ++i) {
    line += " [";
    line += argv[i];
    line += ']';
  }
  line += '\n';
  return WriteWholeFile(kCallsLog, line, true);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Block by block: the import of a large run's messages is part of what the
  // benchmark times.
  bytes.clear();
  char block[65536];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

// A file written anew is written over and then cut to its new length, not emptied
// first: emptying gives its blocks back, which this system's disk (mounted with
// discard) answers at once, and HIGH's number file of four bytes took some 0.6 ms
// that way, against 0.1 written over. A write that fails part-way cuts the file to what
// it wrote, so that, as when it was emptied first, nothing of what the file held before
// is left behind the new bytes (HIGH's "92" written over an earlier "123456" would read
// as 923456).
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool append) {
  int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
  if (fd < 0) return false;
  bool written = common::WriteAll(fd, bytes);
  // Only a file holds a length (a device or a pipe takes the bytes as they come); its
  // offset is where the bytes written end.
  struct stat status;
  if (!append && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    off_t done = lseek(fd, 0, SEEK_CUR);
    if (done < 0 || ftruncate(fd, done) != 0) written = false;
  }
  close(fd);
  return written;
}
