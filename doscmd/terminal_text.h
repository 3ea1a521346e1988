// What doscmd writes to a terminal: code page 437 shown in the terminal's character set.
#pragma once

#include <string>
#include <string_view>

namespace doscmd {

// True when fd is a terminal that shows UTF-8: the locale's character set is UTF-8, or
// the locale names none (the C locale), as for the console's screen.
bool ShowsUtf8(int fd);

// Code page 437 text as UTF-8 for a terminal: bytes from 0x80 up become their
// characters; the others, line ends and tabs among them, stay as they are.
std::string TerminalText(std::string_view cp437);

}  // namespace doscmd
