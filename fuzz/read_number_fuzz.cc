// ReadNumber over any bytes: the result, or error 106, is what the rules for a whole
// number give, and the character that ends the number is left unread.
#include <cstdint>
#include <string>

#include "fuzz_failure.h"
#include "fuzz_support.h"
#include "run_sequence.h"

using namespace common;

using namespace announcer;

namespace {

TextFile gFile;

struct Expected {
  bool Valid = false;
  std::int32_t Value = 0;
  int Next = -1;  // the character after the number, -1 at the end
};

// The rules, written out: blanks and control characters skipped across lines, then a
// token up to the next character of code 32 or below; an optional sign, then decimal
// digits worth at most 2147483647 or "$" and hexadecimal digits that fit in 32 bits.
Expected Reference(std::string_view content) {
  Expected e;
  std::size_t pos = 0;
  auto low = [&](std::size_t i) { return static_cast<unsigned char>(content[i]) <= 32; };
  while (pos < content.size() && low(pos)) ++pos;
  if (pos == content.size()) {
    e.Valid = true;
    return e;
  }
  std::size_t end = pos;
  while (end < content.size() && !low(end)) ++end;
  std::string_view token = content.substr(pos, end - pos);
  e.Next = end < content.size() ? static_cast<unsigned char>(content[end]) : -1;
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  bool hex = !token.empty() && token[0] == '$';
  if (hex) token.remove_prefix(1);
  if (token.empty()) return e;
  std::uint64_t value = 0;
  for (char c : token) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return e;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > (hex ? 0xFFFFFFFFull : 2147483647ull)) return e;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  e.Valid = true;
  e.Value = static_cast<std::int32_t>(bits);
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes = WidenedInput(data, size);
  Expected want = Reference(TextContent(bytes));
  OpenBytes(gFile, bytes);
  try {
    std::int32_t got = ReadNumber(gFile);
    Require(want.Valid, "a number where the rules say 106");
    Require(got == want.Value, "the number's value");
    int next = -2;
    Require(PeekChar(gFile, next) == 0, "peek after the number");
    Require(next == want.Next, "the character after the number is left unread");
  } catch (const FuzzFailure& failure) {
    Require(!want.Valid, "106 where the rules give a number");
    Require(failure.Error == 106, "error number 106");
  }
  Close(gFile);
  return 0;
}
