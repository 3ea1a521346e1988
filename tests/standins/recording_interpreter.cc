// Stand-in for the command interpreter, for tests that must control the DIR listing
// byte by byte. It records its command tail in CALLS.LOG (as "COMSPEC [tail]") and runs
// nothing. For a tail "/C DIR PATH > FILE" it copies LISTING.FIX from the current
// directory to FILE; without LISTING.FIX it writes no listing at all, as a failed
// command interpreter would. Test-only.

#include <string>
#include <string_view>

#include "standin_record.h"

int main(int argc, char** argv) {
  if (!RecordCall("COMSPEC", argc, argv)) return 3;
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail.rfind("/C DIR ", 0) != 0) return 0;
  std::size_t arrow = tail.rfind(" > ");
  if (arrow == std::string::npos) return 0;
  std::string listing;
  if (!ReadWholeFile("LISTING.FIX", listing)) return 0;
  return WriteWholeFile(tail.substr(arrow + 3), listing, false) ? 0 : 1;
}
