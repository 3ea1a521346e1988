// Runs a program under a lowered resource limit: closes every descriptor above standard
// error that it was given, lowers the limit and starts the program. With "nofile" the
// program meets "too many open files" once it holds that many descriptors; with "fsize"
// the kernel takes no byte of any file past that size, as a disk that is full; with "as"
// the program's memory (its address space) ends at that many bytes. Test-only.
//
//   resource_limit nofile|fsize|as LIMIT PROGRAM [ARGUMENT...]

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 4 ||
      (std::strcmp(argv[1], "nofile") != 0 && std::strcmp(argv[1], "fsize") != 0 &&
       std::strcmp(argv[1], "as") != 0)) {
    std::fprintf(stderr,
                 "usage: resource_limit nofile|fsize|as LIMIT PROGRAM [ARGUMENT...]\n");
    return 127;
  }
  bool files = std::strcmp(argv[1], "nofile") == 0;
  int resource = files                             ? RLIMIT_NOFILE
                 : std::strcmp(argv[1], "as") == 0 ? RLIMIT_AS
                                                   : RLIMIT_FSIZE;
  rlim_t limit = static_cast<rlim_t>(std::strtoull(argv[2], nullptr, 10));
  struct rlimit current;
  if (getrlimit(RLIMIT_NOFILE, &current) == 0)
    for (rlim_t fd = 3; fd < current.rlim_cur && fd < 65536; ++fd)
      close(static_cast<int>(fd));
  struct rlimit lowered = {limit, limit};
  if (setrlimit(resource, &lowered) != 0) {
    std::perror("setrlimit");
    return 127;
  }
  execv(argv[3], argv + 3);
  std::perror(argv[3]);
  return 127;
}
