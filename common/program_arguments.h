// The command-line forms every program of the package answers the Unix way, before its
// run starts: --help (or -h) and --version.
#pragma once

#include <string_view>

namespace common {

// Status of a command line refused: a word the program does not take.
inline constexpr int kArgumentRefused = 2;

// True for --help, -h and --version.
bool IsUnixOption(std::string_view word);

// Answers the command line of a program whose run takes no arguments, and touches no
// file. A lone --help or -h writes usage to standard output, a lone --version
// "PROGRAM (bbs-sysop-tools) VERSION"; both return 0 (1 when standard output could not
// take them). Anything else gets one line on standard error naming the first word and
// returns kArgumentRefused. Called only when argc > 1.
int AnswerArguments(int argc, char** argv, std::string_view program,
                    std::string_view usage);

}  // namespace common
