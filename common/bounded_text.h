// BoundedText(n) and the text helpers shared by all programs.
// Texts are code page 437 bytes; nothing here converts characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// A text of at most N characters. Storing a longer value keeps its first N.
template <std::size_t N>
struct BoundedText {
  static_assert(N > 0 && N <= 255, "BoundedText holds at most 255 characters");
  std::uint8_t Length = 0;
  char Chars[N] = {};

  std::string_view View() const { return {Chars, Length}; }
};

// Stores the first N characters of value into text.
template <std::size_t N>
void StoreText(BoundedText<N>& text, std::string_view value) {
  std::size_t n = value.size() < N ? value.size() : N;
  for (std::size_t i = 0; i < n; ++i) text.Chars[i] = value[i];
  text.Length = static_cast<std::uint8_t>(n);
}

// Columns a..b (counted from 1) of text: shorter where text ends before b, empty where
// text is shorter than a. Inline: the announcer takes four slices of every line.
inline std::string_view ColumnSlice(std::string_view text, int a, int b) {
  if (a < 1) a = 1;
  if (b < a || static_cast<std::size_t>(a) > text.size()) return {};
  std::size_t first = static_cast<std::size_t>(a - 1);
  std::size_t last = static_cast<std::size_t>(b) < text.size() ? b : text.size();
  return text.substr(first, last - first);
}

// Same length and the same character at every position; nothing trimmed or folded.
bool TextEqual(std::string_view a, std::string_view b);

// text with width minus its length blanks in front; a longer text is returned whole.
std::string Field(std::string_view text, int width);

// number in decimal ("-" when negative, no leading zeros), as Field does with text.
std::string Field(long long number, int width = 0);

// a..z become A..Z; every other byte (code page 437 letters above 127 included) stays.
char AsciiUpper(char c);
void UpperCase(char* chars, std::size_t length);
std::string UpperCased(std::string_view text);

template <std::size_t N>
void UpperCase(BoundedText<N>& text) {
  UpperCase(text.Chars, text.Length);
}

// Same length and the same characters once a..z are taken as A..Z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace common
