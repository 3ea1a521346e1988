// The line editor over any keys: bytes decoded as the keyboard decodes them, each key
// applied as the line read applies it, from a cursor anywhere on the screen. The line
// holds what the editing rules say (characters of code 32 and up, at most 126, Backspace
// the last, Esc all), and the cursor stays on the screen.
#include <cstdint>
#include <string>

#include "console.h"
#include "fuzz_support.h"
#include "key_decode.h"
#include "line_edit.h"

using namespace common;

namespace {

LineEdit gEdit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ClearScreen();
  GotoXY(1 + data[0] % kScreenColumns, 1 + data[1] % kScreenRows);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  gEdit = LineEdit{};
  std::string want;
  bool after_cr = false;
  int pending_scan = -1;
  std::size_t pos = 0;
  while (pos < bytes.size() || pending_scan >= 0) {
    int key;
    if (pending_scan >= 0) {
      key = pending_scan;  // a two-code key's scan code, read and dropped
      pending_scan = -1;
      continue;
    }
    std::string_view rest = bytes.substr(pos);
    DecodedKey decoded = DecodeKey(rest, true, after_cr);
    Require(decoded.Status != KeyStatus::kNeedMore && decoded.Used >= 1, "a key");
    after_cr = rest[0] == '\r' && decoded.Used == 1;
    pos += decoded.Used;
    if (decoded.Status != KeyStatus::kKey) continue;
    key = decoded.Code;
    if (key == 3) break;  // Ctrl-Break ends the run
    if (key == 0) pending_scan = decoded.Scan;
    bool ended = LineEditKey(gEdit, key);
    if (key == 8 && !want.empty()) want.pop_back();
    if (key == 27) want.clear();
    if (key >= 32 && want.size() < kLineLimit) want.push_back(static_cast<char>(key));
    Require(gEdit.Length >= 0 && gEdit.Length <= kLineLimit, "the line's length");
    Require(std::string_view(gEdit.Chars, static_cast<std::size_t>(gEdit.Length)) == want,
            "the line's characters");
    Require(WhereX() >= 1 && WhereX() <= kScreenColumns, "the cursor's column");
    Require(WhereY() >= 1 && WhereY() <= kScreenRows, "the cursor's row");
    Require(ended == (key == 13), "only Enter ends the line");
    if (ended) break;
  }
  return 0;
}
