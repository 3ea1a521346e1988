// Turning the bytes a terminal sends into DOS key codes. Internal to the keyboard; it
// works on bytes only, so it runs without a terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace common {

enum class KeyStatus {
  kKey,       // a key: Code (and Scan when Code is 0)
  kNothing,   // bytes that give no key (unknown sequence, invalid UTF-8, a character
              // code page 437 lacks, the LF of a CR LF); Used of them are consumed
  kNeedMore,  // the bytes may be the start of a longer sequence; wait for more
};

struct DecodedKey {
  KeyStatus Status = KeyStatus::kNothing;
  int Code = 0;          // the first code: a code page 437 byte, 13, 8, 27, 3, or 0
  int Scan = 0;          // the DOS scan code that follows a Code of 0
  std::size_t Used = 0;  // bytes consumed from the front of the input
};

// The time after an Esc (or a partial sequence) within which the rest of a sequence
// must arrive.
inline constexpr int kEscapeWaitMs = 50;

// Decodes the first key of bytes (not empty). complete says that no more bytes will
// follow soon (the wait ran out or the input ended): a lone Esc is then 27, and a
// partial sequence or partial UTF-8 character is consumed as kNothing. after_cr says
// that the previous key was a CR, so a LF at the front belongs to its line end.
// An unknown but complete escape sequence is consumed whole and gives kNothing. Esc
// followed by a letter or digit is that Alt key (0, then its DOS scan code).
DecodedKey DecodeKey(std::string_view bytes, bool complete, bool after_cr);

// The DOS scan code of a complete escape sequence (modifier parameters tolerated), or
// -1 when the table does not know it.
int ScanCodeOf(std::string_view sequence);

}  // namespace common
