// The text-file reader over any bytes: lines, characters, skipped lines and the end test
// follow the rules (CR ends a line, a LF right after it belongs to the line end, the
// first Ctrl-Z ends the file, 80 characters of a line kept), whatever order the reads
// come in and wherever the read buffer's edge falls.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

using namespace common;

namespace {

TextFile gFile;

// Reads every line with ReadLine and compares them with the reference.
void WholeLines(const std::string& bytes, std::string_view content) {
  std::vector<std::string> want = TextLines(content);
  OpenBytes(gFile, bytes);
  BoundedText<80> line;
  for (const std::string& expected : want) {
    bool end = true;
    Require(AtEnd(gFile, end) == 0 && !end, "not at the end before a line");
    Require(ReadLine(gFile, line) == 0, "ReadLine");
    Require(line.View() == expected, "the line's characters");
  }
  bool end = false;
  Require(AtEnd(gFile, end) == 0 && end, "at the end after the last line");
  Require(ReadLine(gFile, line) == 0 && line.Length == 0, "a read at the end is empty");
  Close(gFile);
}

// Mixed reads, chosen by the input's own bytes, against the reference position.
void MixedReads(const std::string& bytes, std::string_view content,
                std::string_view script) {
  OpenBytes(gFile, bytes);
  std::size_t pos = 0;
  BoundedText<80> line;
  std::size_t steps = std::min<std::size_t>(64 + 2 * script.size(), 4096);
  for (std::size_t step = 0; step < steps; ++step) {
    int op =
        script.empty() ? 0 : static_cast<unsigned char>(script[step % script.size()]);
    int c = -2;
    bool end = false;
    switch (op & 3) {
      case 0:
        Require(PeekChar(gFile, c) == 0, "PeekChar");
        Require(
            c == (pos < content.size() ? static_cast<unsigned char>(content[pos]) : -1),
            "the next character");
        Require(SkipChar(gFile) == 0, "SkipChar");
        if (pos < content.size()) ++pos;
        break;
      case 1:
        Require(SkipLine(gFile) == 0, "SkipLine");
        NextTextLine(content, pos);
        break;
      case 2:
        Require(ReadLine(gFile, line) == 0, "ReadLine");
        Require(line.View() == NextTextLine(content, pos), "the line from here");
        break;
      case 3:
        Require(AtEnd(gFile, end) == 0, "AtEnd");
        Require(end == (pos >= content.size()), "the end test");
        break;
    }
  }
  Close(gFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes = WidenedInput(data, size);
  std::string_view content = TextContent(bytes);
  WholeLines(bytes, content);
  MixedReads(bytes, content, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
