// Stand-in for the UTI message-base programs and RESET, one program under five names
// (UTIHIGH, UTIIMPRT, RLYHIGH, RLYIMPRT, RESET); the name it was started under says
// what it does. Its message base is MSGBASE.TXT in the current directory: the imported
// messages one after the other, as FILEMESS.UTI holds them.
//
//   ...HIGH  MESSAGEFILE NUMBERFILE   writes the highest message number in the base
//                                     (0 for an empty or missing base) and CR LF to
//                                     NUMBERFILE
//   ...IMPRT MESSAGEFILE IMPORTFILE   appends IMPORTFILE's messages to the base
//   RESET                             records its call only
//
// Every call is first recorded in CALLS.LOG (standin_record.h). Test-only.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "standin_record.h"

namespace {

constexpr const char* kMessageBase = "MSGBASE.TXT";

std::string ProgramName(const char* argv0) {
  std::string name(argv0);
  // The command interpreter may pass the name as it was written, DOS form included.
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The highest number line (line 4 of each message) in the base. Messages end with a
// line that holds the single byte 0xFF.
long long HighestNumber(const std::string& base) {
  long long highest = 0;
  int line_in_message = 0;
  std::size_t start = 0;
  while (start < base.size()) {
    std::size_t end = base.find("\r\n", start);
    if (end == std::string::npos) end = base.size();
    std::string_view line(base.data() + start, end - start);
    ++line_in_message;
    if (line == "\xFF") {
      line_in_message = 0;
    } else if (line_in_message == 4) {
      long long number = std::atoll(std::string(line).c_str());
      if (number > highest) highest = number;
    }
    start = end + 2;
  }
  return highest;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = ProgramName(argv[0]);
  if (!RecordCall(name, argc, argv)) return 3;
  std::string base;
  ReadWholeFile(kMessageBase, base);
  if (EndsWith(name, "HIGH")) {
    if (argc < 3) return 2;
    std::string number = std::to_string(HighestNumber(base)) + "\r\n";
    return WriteWholeFile(argv[2], number, false) ? 0 : 1;
  }
  if (EndsWith(name, "IMPRT")) {
    if (argc < 3) return 2;
    std::string messages;
    if (!ReadWholeFile(argv[2], messages)) return 1;
    return WriteWholeFile(kMessageBase, messages, true) ? 0 : 1;
  }
  return 0;
}
