// doscmd, the command interpreter that COMSPEC names.
//
//   doscmd /C COMMAND [> FILE]
//
// The arguments are joined with single blanks into one command tail. COMMAND is the
// built-in DIR [PATH] or a program with its arguments, started directly. A tail without
// /C runs nothing: a usage line on standard error, exit status 1. What it writes itself
// is code page 437, shown as UTF-8 where it goes to a terminal that shows UTF-8. --help,
// -h and
// --version as the only argument are answered the Unix way.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "dir_listing.h"
#include "dos_error.h"
#include "output_redirect.h"
#include "program_arguments.h"
#include "program_start.h"
#include "terminal_text.h"
#include "write_all.h"

using namespace common;

using namespace doscmd;

namespace {

constexpr int kCommandFailed = 1;

constexpr const char* kUsage =
    "usage: doscmd /C COMMAND [> FILE]\n"
    "       doscmd --help | --version\n"
    "The command interpreter that COMSPEC names: COMMAND is DIR [PATH] or a program\n"
    "and its arguments, started directly, never through a shell. See doscmd(1).\n";

void WriteErrorLine(std::string_view message) {
  std::string line(message);
  line += "\r\n";
  (void)WriteAll(STDERR_FILENO, ShowsUtf8(STDERR_FILENO) ? TerminalText(line) : line);
}

// Beside the DOS text, what failed in the host's words, on standard error: the name as
// bytes of the host (control characters shown as "?", so that no name can steer the
// terminal), prefixed with the interpreter's name.
void WriteReasonLine(std::string_view reason) {
  std::string line = "doscmd: ";
  for (char c : reason) {
    auto b = static_cast<unsigned char>(c);
    line += b < 0x20 || b == 0x7F ? '?' : c;
  }
  line += "\r\n";
  (void)WriteAll(STDERR_FILENO, line);
}

// A listing that is not whole ends with status 1 and a line on standard error; it then
// has no complete summary line, which a reader of the file can see too.
int RunDir(std::string_view path) {
  int status = WriteDirectoryListing(path, STDOUT_FILENO, ShowsUtf8(STDOUT_FILENO));
  // A file system may report a failed write only at the close.
  if (status >= 0 && close(STDOUT_FILENO) != 0 && errno != EINTR) status = -1;
  if (status == kListingIncomplete) {
    WriteErrorLine("Error reading directory");
    return kCommandFailed;
  }
  if (status < 0) {
    bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
    WriteErrorLine(full ? "Insufficient disk space" : "Write fault error writing file");
    return kCommandFailed;
  }
  return status;
}

// The interpreter has nothing left to do once the program runs, so the program takes
// its place: what ends the program ends the interpreter, with the same status or signal.
int RunProgram(std::string_view command) {
  std::vector<std::string> words = SplitWords(command);
  std::string program = FindProgram(words[0]);
  std::string reason;
  if (!program.empty()) {
    ExecProgram(program, words);
    reason = program + ": " + std::strerror(errno);
  } else {
    reason = WhyNotFound(words[0]);
  }
  WriteErrorLine("Bad command or file name");
  WriteReasonLine(reason);
  return kCommandFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && IsUnixOption(argv[1]))
    return AnswerArguments(argc, argv, "doscmd", kUsage);
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  CommandLine line = ParseCommandLine(tail);
  if (!line.HasSwitch) {
    WriteErrorLine("usage: doscmd /C COMMAND [> FILE]");
    return kCommandFailed;
  }
  if (line.Redirected) {
    int error = RedirectOutput(line.Target, line.Append);
    if (error != kOk) {
      WriteErrorLine(error == kAccessDenied ? "Access denied" : "File creation error");
      return kCommandFailed;
    }
  }
  if (line.Command.empty()) return 0;
  std::string path;
  if (IsDirCommand(line.Command, path)) return RunDir(path);
  return RunProgram(line.Command);
}
