/*
 * Compares, right-aligns and upper-cases byte strings; the number form of Field goes through the
 * text form, and both UpperCased and SameIgnoringCase fold through AsciiUpper, so no locale is
 * consulted.
 */
#include "bounded_text.h"

namespace common {

bool TextEqual(std::string_view a, std::string_view b) { return a == b; }

std::string Field(std::string_view text, int width) {
  std::string out;
  // The sign is tested first because a negative width cast to size_t would become huge and ask for
  // an enormous padding.
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    out.assign(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
  return out;
}

std::string Field(long long number, int width) {
  return Field(std::to_string(number), width);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

void UpperCase(char* chars, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) chars[i] = AsciiUpper(chars[i]);
}

std::string UpperCased(std::string_view text) {
  std::string out(text);
  UpperCase(out.data(), out.size());
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace common
