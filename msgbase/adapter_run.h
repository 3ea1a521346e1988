// What msghigh and msgimport share around their work: the arguments as the command
// interpreter passes them, and the report of a failure.
#pragma once

#include <string>
#include <string_view>

struct AdapterArguments {
  std::string Area;  // the message area, as configured (DOS or host name)
  std::string File;  // the number file or the import file
};

// AREA FILE from argv: the last argument is FILE, the ones before it joined with single
// blanks are AREA (the interpreter splits a name with blanks into several words). A
// single argument is FILE with an empty AREA: an empty message file in the
// announcer's configuration gives that call, and it must fail like a missing area.
// False when no argument is given.
bool ParseAdapterArguments(int argc, char** argv, AdapterArguments& arguments);

// "program: problem" and a line end on standard error.
void Complain(std::string_view program, std::string_view problem);

// A DOS error number in words ("file not found", "access denied", ...).
std::string DosErrorText(int error);
