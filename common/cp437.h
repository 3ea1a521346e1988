// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character that shows the code page 437 byte b on a screen (0x00 to 0x1F
// and 0x7F as their graphic symbols).
char32_t Cp437ToUnicode(unsigned char b);

// The code page 437 byte for a Unicode character, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t c);

// Appends the UTF-8 encoding of c.
void AppendUtf8(std::string& out, char32_t c);

// A code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view text);
