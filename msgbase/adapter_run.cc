#include "adapter_run.h"

#include <unistd.h>

#include <cerrno>

#include "dos_error.h"

bool ParseAdapterArguments(int argc, char** argv, AdapterArguments& arguments) {
  if (argc < 2) return false;
  arguments.Area.clear();
  for (int i = 1; i < argc - 1; ++i) {
    if (i > 1) arguments.Area += ' ';
    arguments.Area += argv[i];
  }
  arguments.File = argv[argc - 1];
  return true;
}

void Complain(std::string_view program, std::string_view problem) {
  std::string line(program);
  line += ": ";
  line += problem;
  line += '\n';
  std::string_view rest(line);
  while (!rest.empty()) {
    ssize_t n = write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string DosErrorText(int error) {
  switch (error) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kDiskWriteError:
      return "disk full";
    default:
      return "DOS error " + std::to_string(error);
  }
}
