// Starting the command interpreter.
#pragma once

#include <string>
#include <string_view>

namespace common {

// What RunCommand gives when nothing was started.
inline constexpr int kNotStarted = -1;

// Starts the program named by the COMSPEC environment entry with the command tail as its
// one argument, inherits environment and current directory, and waits for it. Returns
// the program's exit status (0 to 255), 128 plus the signal number when a signal ended
// it, or kNotStarted when nothing ran: an empty COMSPEC, a program that cannot be
// started, or a tail holding a NUL byte (which no argument can carry). The console is
// drawn before the program starts; what the program writes to the console's terminal
// is kept and shown below the screen at the end (ConsoleChildOutput).
int RunCommand(std::string_view tail);

// Why the last RunCommand that gave kNotStarted ran nothing, in a few words for a line
// on standard error: "COMSPEC is not set", "COMSPEC /usr/bin/doscmd cannot be started
// (No such file or directory)", or that the command holds a NUL byte.
std::string NotStartedReason();

}  // namespace common
