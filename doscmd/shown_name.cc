#include "shown_name.h"

#include "cp437.h"

namespace {

constexpr char kReplacement = '_';

// The code point of the UTF-8 sequence at text[pos], and its length in length; -1 (and
// length 1) for a byte that does not begin a valid, shortest-form sequence.
long DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
  length = 1;
  unsigned char b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return b;
  std::size_t n;
  long c;
  long min;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  if (pos + n > text.size()) return -1;
  for (std::size_t i = 1; i < n; ++i) {
    unsigned char t = static_cast<unsigned char>(text[pos + i]);
    if ((t & 0xC0) != 0x80) return -1;
    c = (c << 6) | (t & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  length = n;
  return c;
}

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
