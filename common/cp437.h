// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// The Unicode character that shows the code page 437 byte b on a screen (0x00 to 0x1F
// and 0x7F as their graphic symbols).
char32_t Cp437ToUnicode(unsigned char b);

// The code page 437 byte for a Unicode character, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t c);

// Appends the UTF-8 encoding of c.
void AppendUtf8(std::string& out, char32_t c);

// A code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view text);

// How the UTF-8 sequence at text[pos] reads.
struct Utf8Sequence {
  long Code = -1;  // its code point; -1 when it is no valid, shortest-form sequence
  // Its bytes: all of them when it is valid or only its value is wrong (overlong, a
  // surrogate, past U+10FFFF); else up to the first byte that does not go on with it.
  std::size_t Length = 1;
  bool Cut = false;  // text ends inside it: Length counts the bytes up to the end
};
Utf8Sequence ReadUtf8(std::string_view text, std::size_t pos);

// The code point of the UTF-8 sequence at text[pos] and its length in length; -1 (and
// length 1) for a byte that does not begin a valid, shortest-form sequence.
long DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length);

// A host name (UTF-8) as the code page 437 text DOS would show: true with the text in
// cp437 when every character is printable ASCII or one of the code page's upper half;
// false for invalid UTF-8, a control character or a character the code page lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437);

// The capital of a code page 437 letter as DOS upper-cases file names: a to z, and
// the accented letters whose capital the code page holds (ü Ü, é É, ä Ä, å Å, ç Ç,
// æ Æ, ö Ö, ñ Ñ); every other byte unchanged.
unsigned char Cp437Capital(unsigned char b);

}  // namespace common
