// The key decoder over any bytes a terminal might send, walked key by key as the
// keyboard does: every step consumes bytes or asks for more only while more may come,
// a key is a code page 437 byte, 13, 8, 27, 3, or 0 and a known scan code, and typed
// UTF-8 gives the code page 437 byte of its character.
#include <cstdint>
#include <string>

#include "cp437.h"
#include "fuzz_support.h"
#include "key_decode.h"

using namespace common;

namespace {

// The code point of a complete, shortest-form UTF-8 sequence at the front, or -1.
long Utf8Front(std::string_view b, std::size_t& length) {
  unsigned char lead = static_cast<unsigned char>(b[0]);
  long c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
  } else {
    return -1;
  }
  if (b.size() < length) return -1;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(b[k]);
    if ((next & 0xC0) != 0x80) return -1;
    c = (c << 6) | (next & 0x3F);
  }
  const long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  return c;
}

void CheckKey(const DecodedKey& key, std::string_view rest, bool complete) {
  Require(key.Used <= rest.size(), "no more bytes used than there are");
  if (key.Status == KeyStatus::kNeedMore) {
    Require(!complete, "no wait for more when nothing more comes");
    Require(key.Used == 0, "a wait consumes nothing");
    return;
  }
  Require(key.Used >= 1, "a key or nothing consumes bytes");
  if (key.Status == KeyStatus::kNothing) return;
  Require(key.Code >= 0 && key.Code <= 255, "a code is one byte");
  if (key.Code == 0) {
    Require(key.Scan >= 1 && key.Scan <= 255, "a two-code key's scan code");
  } else {
    Require(key.Scan == 0, "no scan code after a character");
  }
  unsigned char front = static_cast<unsigned char>(rest[0]);
  if (front >= 0x80) {
    std::size_t length = 0;
    long c = Utf8Front(rest, length);
    Require(c >= 0 && key.Used == length, "a key from valid UTF-8 only");
    Require(key.Code == UnicodeToCp437(static_cast<char32_t>(c)),
            "the character's code page 437 byte");
    Require(key.Code >= 0x80, "typed UTF-8 never gives a control key");
  } else if (front >= 0x20 && front < 0x7F) {
    Require(key.Code == front && key.Used == 1, "a printable ASCII key is itself");
  }
}

void Walk(std::string_view bytes, bool complete_at_end) {
  bool after_cr = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::string_view rest = bytes.substr(pos);
    DecodedKey key = DecodeKey(rest, false, after_cr);
    CheckKey(key, rest, false);
    if (key.Status == KeyStatus::kNeedMore) {
      if (!complete_at_end) return;
      key = DecodeKey(rest, true, after_cr);
      CheckKey(key, rest, true);
    }
    after_cr = rest[0] == '\r' && key.Used == 1;
    pos += key.Used;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Walk(bytes, true);
  Walk(bytes, false);
  return 0;
}
