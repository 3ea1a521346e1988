// What msghigh and msgimport share around their work: the arguments as the command
// interpreter passes them, and the report of a failure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

struct AdapterArguments {
  std::string Area;  // the message area, as configured (DOS or host name)
  std::string File;  // the number file or the import file
};

// The words of argv from argv[first] on, under the rule for options of
// ReadAdapterArguments: the first
// "--" is dropped, and a word that begins with "-" before it is refused (false, with
// one line on standard error).
bool ReadPathWords(int argc, char** argv, int first, std::string_view program,
                   std::vector<std::string_view>& words);

// AREA FILE from argv: the last argument is FILE, the ones before it joined with single
// blanks are AREA (the interpreter splits a name with blanks into several words). A
// single argument is FILE with an empty AREA: an empty message file in the
// announcer's configuration gives that call, and it must fail like a missing area.
// A word that begins with "-" is an option, and there is none to take: the first "--"
// ends the options (and is dropped), so a path that begins with "-" goes after it.
// A lone --help, -h or --version is answered on standard output (usage being the
// help text). Returns false, with the status to end with in status, when the run must
// not start: such an answer (0), or no argument or an option word (a line on
// standard error, 2). Touches no file.
bool ReadAdapterArguments(int argc, char** argv, std::string_view program,
                          std::string_view usage, AdapterArguments& arguments,
                          int& status);

// "program: problem" and a line end on standard error.
void Complain(std::string_view program, std::string_view problem);

// A DOS error number in words ("file not found", "access denied", ...).
std::string DosErrorText(int error);

// The environment variable that bounds, in seconds, the wait for a message area (*.MSG
// or JAM) that another program has locked.
inline constexpr const char* kLockWaitVariable = "MSGBASE_LOCK_WAIT";
inline constexpr int kDefaultLockWait = 60;
inline constexpr int kMaxLockWait = 86400;

// The wait from kLockWaitVariable, kDefaultLockWait when it is unset or empty. Returns ""
// on success, else why the value is no number of seconds.
std::string ReadLockWait(int& seconds);

}  // namespace msgbase
