#include "shown_name.h"

#include <algorithm>
#include <array>

#include "cp437.h"

using namespace common;

namespace doscmd {

namespace {

constexpr char kReplacement = '_';

constexpr bool ForbiddenInName(char c) {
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

// The bytes a name shows as they are: printable ASCII that DOS allows in a name.
constexpr std::array<bool, 256> kShownAsIs = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x7F; ++c)
    table[static_cast<std::size_t>(c)] = !ForbiddenInName(static_cast<char>(c));
  return table;
}();

// Each character gives one byte, and takes one byte at least: the text is put in place
// after what out holds. A name of such bytes alone (most are) is appended at once.
void AppendShown(std::string& out, std::string_view text, bool keep_path_characters) {
  if (!keep_path_characters && std::all_of(text.begin(), text.end(), [](char c) {
        return kShownAsIs[static_cast<unsigned char>(c)];
      })) {
    out += text;
    return;
  }
  std::size_t shown = out.size();
  out.resize(shown + text.size(), kReplacement);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 1;
    unsigned char first = static_cast<unsigned char>(text[pos]);
    long c = first < 0x80 ? first : DecodeUtf8(text, pos, length);
    pos += length;
    char& b = out[shown++];
    if (c < 0) continue;  // not UTF-8: the replacement stays
    if (c < 0x80) {
      char a = static_cast<char>(c);
      bool bad = c < 0x20 || c == 0x7F || (!keep_path_characters && ForbiddenInName(a));
      if (!bad) b = a;
    } else {
      int cp437 = UnicodeToCp437(static_cast<char32_t>(c));
      // Only the code page's upper half: its graphic symbols for 0x01-0x1F and 0x7F
      // are control bytes in a file, and 0xFF is a blank that no line may hold.
      if (cp437 >= 0x80 && cp437 < 0xFF) b = static_cast<char>(cp437);
    }
  }
  out.resize(shown);
}

}  // namespace

std::string ShownName(std::string_view host_name) {
  std::string out;
  AppendShown(out, host_name, false);
  return out;
}

void AppendShownName(std::string& out, std::string_view host_name) {
  AppendShown(out, host_name, false);
}

std::string ShownPath(std::string_view host_path) {
  std::string out;
  AppendShown(out, host_path, true);
  return out;
}

}  // namespace doscmd
