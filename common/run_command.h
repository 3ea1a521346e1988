// Starting the command interpreter.
#pragma once

#include <string_view>

// Starts the program named by the COMSPEC environment entry with the command tail as its
// one argument, inherits environment and current directory, and waits for it. An empty
// COMSPEC, or a tail holding a NUL byte (which no argument can carry), runs nothing.
// Nothing about the outcome is looked at. The console is drawn before the program starts.
void RunCommand(std::string_view tail);
