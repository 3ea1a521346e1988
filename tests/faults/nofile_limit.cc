// Runs a program with few file descriptors: closes every descriptor above standard
// error that it was given, lowers the open-file limit to the number given and starts
// the program, which then meets "too many open files" once it holds that many.
// Test-only.
//
//   nofile_limit LIMIT PROGRAM [ARGUMENT...]

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nofile_limit LIMIT PROGRAM [ARGUMENT...]\n");
    return 127;
  }
  rlim_t limit = static_cast<rlim_t>(std::strtoul(argv[1], nullptr, 10));
  struct rlimit current;
  if (getrlimit(RLIMIT_NOFILE, &current) == 0)
    for (rlim_t fd = 3; fd < current.rlim_cur && fd < 65536; ++fd)
      close(static_cast<int>(fd));
  struct rlimit lowered = {limit, limit};
  if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
    std::perror("setrlimit");
    return 127;
  }
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
