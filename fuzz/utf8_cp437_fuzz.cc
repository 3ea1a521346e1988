// UTF-8 to code page 437 over any bytes: a host name shown in a listing line holds only
// the bytes a listing line may hold, one byte per character or per byte that is not
// UTF-8, and valid UTF-8 of code page 437 characters keeps its characters; code page 437
// shown as UTF-8 and read back gives the same bytes.
#include <cstdint>
#include <string>

#include "cp437.h"
#include "fuzz_support.h"
#include "shown_name.h"

using namespace common;

namespace {

bool Listable(unsigned char b) {
  return (b >= 0x20 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// The code points of valid UTF-8, or false.
bool DecodeAll(std::string_view text, std::u32string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t c;
    if (lead < 0x80) {
      length = 1, c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    out.push_back(c);
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string shown = doscmd::ShownName(text);
  std::string path = doscmd::ShownPath(text);
  Require(shown.size() <= text.size(), "no more characters than bytes");
  for (unsigned char b : shown) Require(Listable(b) && b != '<' && b != '>', "name byte");
  for (unsigned char b : path) Require(Listable(b), "path byte");
  std::u32string chars;
  if (DecodeAll(text, chars)) {
    Require(shown.size() == chars.size(), "one byte per character");
    Require(path.size() == chars.size(), "one path byte per character");
    for (std::size_t i = 0; i < chars.size(); ++i) {
      int b = UnicodeToCp437(chars[i]);
      unsigned char s = static_cast<unsigned char>(shown[i]);
      Require(s == b || s == '_', "a character kept or shown as _");
      if (b >= 0x80 && b != 0xFF) Require(s == b, "a letter of the code page kept");
    }
  }
  // Code page 437 shown as UTF-8 reads back as the same bytes.
  std::string utf8 = Cp437ToUtf8(text);
  Require(DecodeAll(utf8, chars) && chars.size() == text.size(), "valid UTF-8");
  for (std::size_t i = 0; i < chars.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    Require(chars[i] == Cp437ToUnicode(b), "each byte's character");
    if (b >= 0x20 && b != 0x7F) Require(UnicodeToCp437(chars[i]) == b, "read back");
  }
  return 0;
}
