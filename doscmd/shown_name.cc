#include "shown_name.h"

#include "cp437.h"

namespace doscmd {

namespace {

constexpr char kReplacement = '_';

bool ForbiddenInName(char c) {
  switch (c) {
    case '<':
    case '>':
    case '|':
    case '"':
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '+':
    case ',':
    case ';':
    case '=':
    case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

std::string Shown(std::string_view text, bool keep_path_characters) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length;
    long c = DecodeUtf8(text, pos, length);
    pos += length;
    if (c < 0) {
      out.push_back(kReplacement);
    } else if (c < 0x80) {
      char a = static_cast<char>(c);
      bool bad = c < 0x20 || c == 0x7F || (!keep_path_characters && ForbiddenInName(a));
      out.push_back(bad ? kReplacement : a);
    } else {
      int b = UnicodeToCp437(static_cast<char32_t>(c));
      // Only the code page's upper half: its graphic symbols for 0x01-0x1F and 0x7F
      // are control bytes in a file, and 0xFF is a blank that no line may hold.
      out.push_back(b >= 0x80 && b < 0xFF ? static_cast<char>(b) : kReplacement);
    }
  }
  return out;
}

}  // namespace

std::string ShownName(std::string_view host_name) { return Shown(host_name, false); }

std::string ShownPath(std::string_view host_path) { return Shown(host_path, true); }

}  // namespace doscmd
