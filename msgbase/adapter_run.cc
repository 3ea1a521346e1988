/*
 * Turns a command line and one environment variable into checked values for an adapter's run.
 * Options are sorted from paths first, then the paths are split into area and file. Argument
 * problems are printed here and leave an exit status, while a bad lock wait comes back as text for
 * the caller to report.
 */
#include "adapter_run.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "dos_error.h"
#include "program_arguments.h"
#include "write_all.h"

using namespace common;

namespace msgbase {

// A lone "-" is refused too, but an empty word is accepted, as is a second "--". The views point
// into argv, and after a refusal words keeps those already taken.
bool ReadPathWords(int argc, char** argv, int first, std::string_view program,
                   std::vector<std::string_view>& words) {
  bool options = true;
  for (int i = first; i < argc; ++i) {
    std::string_view word = argv[i];
    if (options && word == "--") {
      options = false;
    } else if (options && !word.empty() && word[0] == '-') {
      Complain(program, "unknown option \"" + std::string(word) +
                            "\" (a path that begins with - goes after --)");
      return false;
    } else {
      words.push_back(word);
    }
  }
  return true;
}

bool ReadAdapterArguments(int argc, char** argv, std::string_view program,
                          std::string_view usage, AdapterArguments& arguments,
                          int& status) {
  // Only a lone option is answered.
  if (argc == 2 && IsUnixOption(argv[1])) {
    status = AnswerArguments(argc, argv, program, usage);
    return false;
  }
  std::vector<std::string_view> words;
  if (!ReadPathWords(argc, argv, 1, program, words)) {
    status = kArgumentRefused;
    return false;
  }
  if (words.empty()) {
    Complain(program, "usage: " + std::string(program) + " AREA FILE");
    status = kArgumentRefused;
    return false;
  }
  arguments.Area.clear();
  // For NET MAIL OUT the area becomes "NET MAIL" and the file OUT.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (i > 0) arguments.Area += ' ';
    arguments.Area += words[i];
  }
  arguments.File = words.back();
  return true;
}

void Complain(std::string_view program, std::string_view problem) {
  std::string line(program);
  line += ": ";
  line += problem;
  line += '\n';
  (void)WriteAll(STDERR_FILENO, line);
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

std::string ReadLockWait(int& seconds) {
  // Set first, so a refused value still leaves the default in seconds.
  seconds = kDefaultLockWait;
  const char* value = std::getenv(kLockWaitVariable);
  std::string_view text = value != nullptr ? value : "";
  if (text.empty()) return "";
  long long wait = 0;
  for (char c : text) {
    // Testing the limit before multiplying keeps wait at 864009 or less, so a long run of digits
    // cannot overflow.
    if (c < '0' || c > '9' || wait > kMaxLockWait) {
      wait = kMaxLockWait + 1;
      break;
    }
    wait = wait * 10 + (c - '0');
  }
  // Also catches a value such as 86401, whose last digit passes the limit after the loop's test.
  if (wait > kMaxLockWait)
    return std::string(kLockWaitVariable) + " \"" + std::string(text) +
           "\" is no number of seconds (0 to " + std::to_string(kMaxLockWait) + ")";
  seconds = static_cast<int>(wait);
  return "";
}

}  // namespace msgbase
