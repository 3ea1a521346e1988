// The floor of a run: what any listing of a directory has to do at least, one read of
// its entries (getdents64) and one fstatat per entry, with no output. The benchmark's
// anchor: every other row is measured against it.
//
//   floor DIRECTORY

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct LinuxDirent64 {
  std::uint64_t Ino;
  std::int64_t Off;
  unsigned short Reclen;
  unsigned char Type;
  char Name[];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor DIRECTORY\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  alignas(8) static char buffer[65536];
  long entries = 0;
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n < 0) {
      std::perror("getdents64");
      return 1;
    }
    if (n == 0) break;
    for (long pos = 0; pos < n;) {
      auto* e = reinterpret_cast<LinuxDirent64*>(buffer + pos);
      pos += e->Reclen;
      if (e->Name[0] == '.' && (e->Name[1] == 0 || std::strcmp(e->Name, "..") == 0))
        continue;
      struct stat st;
      if (fstatat(fd, e->Name, &st, 0) == 0) ++entries;
    }
  }
  close(fd);
  return entries >= 0 ? 0 : 1;
}
