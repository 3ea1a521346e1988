/*
 * Checks whether a descriptor is a terminal that takes UTF-8 and, independently, converts code
 * page 437 bytes to UTF-8.
 */
#include "terminal_text.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "cp437.h"

using namespace common;

namespace doscmd {

bool ShowsUtf8(int fd) {
  if (!isatty(fd)) return false;
  // nl_langinfo reports on the process's current locale, which stays "C" until this call adopts
  // the environment's.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  // The second name is glibc's for the C locale's ASCII.
  return std::strcmp(codeset, "UTF-8") == 0 ||
         std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

std::string TerminalText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char b : cp437) {
    if (b < 0x80)
      out.push_back(static_cast<char>(b));
    else
      AppendUtf8(out, Cp437ToUnicode(b));
  }
  return out;
}

}  // namespace doscmd
