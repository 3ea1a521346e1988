#include "key_decode.h"

#include <string>

#include "cp437.h"

namespace common {

namespace {

constexpr char kEsc = 0x1B;

struct KeySequence {
  std::string_view Bytes;  // with modifier parameters removed
  int Scan;
};

// Escape sequences of common terminals (xterm and its kin, VT220, rxvt, the Linux
// console), in normal and application cursor mode, and their DOS scan codes.
constexpr KeySequence kKeySequences[] = {
    // F1 to F4: SS3 (xterm, VT100), CSI with a modifier (xterm), CSI ~ (VT220, rxvt)
    {"\x1bOP", 59},
    {"\x1bOQ", 60},
    {"\x1bOR", 61},
    {"\x1bOS", 62},
    {"\x1b[P", 59},
    {"\x1b[Q", 60},
    {"\x1b[R", 61},
    {"\x1b[S", 62},
    {"\x1b[11~", 59},
    {"\x1b[12~", 60},
    {"\x1b[13~", 61},
    {"\x1b[14~", 62},
    {"\x1b[15~", 63},
    {"\x1b[17~", 64},
    {"\x1b[18~", 65},
    {"\x1b[19~", 66},
    {"\x1b[20~", 67},
    {"\x1b[21~", 68},
    // F11 and F12, as the extended keyboard reports them
    {"\x1b[23~", 133},
    {"\x1b[24~", 134},
    // F1 to F5 of the Linux console
    {"\x1b[[A", 59},
    {"\x1b[[B", 60},
    {"\x1b[[C", 61},
    {"\x1b[[D", 62},
    {"\x1b[[E", 63},
    // cursor keys
    {"\x1b[A", 72},
    {"\x1bOA", 72},
    {"\x1b[B", 80},
    {"\x1bOB", 80},
    {"\x1b[C", 77},
    {"\x1bOC", 77},
    {"\x1b[D", 75},
    {"\x1bOD", 75},
    // Home and End: xterm CSI and SS3, VT220 (1 and 4), rxvt (7 and 8)
    {"\x1b[H", 71},
    {"\x1bOH", 71},
    {"\x1b[1~", 71},
    {"\x1b[7~", 71},
    {"\x1b[F", 79},
    {"\x1bOF", 79},
    {"\x1b[4~", 79},
    {"\x1b[8~", 79},
    // the editing block
    {"\x1b[2~", 82},
    {"\x1b[3~", 83},
    {"\x1b[5~", 73},
    {"\x1b[6~", 81},
    // Shift-Tab
    {"\x1b[Z", 15},
};

bool IsParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

DecodedKey Key(int code, std::size_t used) { return {KeyStatus::kKey, code, 0, used}; }
DecodedKey TwoCodeKey(int scan, std::size_t used) {
  return {KeyStatus::kKey, 0, scan, used};
}
DecodedKey Nothing(std::size_t used) { return {KeyStatus::kNothing, 0, 0, used}; }
DecodedKey NeedMore() { return {KeyStatus::kNeedMore, 0, 0, 0}; }

// What an escape sequence that was cut short gives: a lone Esc is the Esc key, a longer
// start of a sequence is dropped (its rest, arriving late, reads as ordinary keys).
DecodedKey Partial(std::size_t size, bool complete) {
  if (!complete) return NeedMore();
  return size == 1 ? Key(27, 1) : Nothing(size);
}

DecodedKey FromSequence(std::string_view sequence) {
  int scan = ScanCodeOf(sequence);
  if (scan < 0) return Nothing(sequence.size());
  return TwoCodeKey(scan, sequence.size());
}

// The DOS scan code of Alt with a letter or digit, which terminals send as Esc followed
// by that character; -1 for any other character.
int AltScanCode(char c) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int kFirstScan[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (int row = 0; row < 3; ++row) {
    std::size_t at = kRows[row].find(c);
    if (at != std::string_view::npos) return kFirstScan[row] + static_cast<int>(at);
  }
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return -1;
}

DecodedKey DecodeEscape(std::string_view b, bool complete) {
  if (b.size() == 1) return Partial(1, complete);
  if (b[1] == '[') {
    if (b.size() >= 3 && b[2] == '[') {  // Linux console: ESC [ [ letter
      if (b.size() == 3) return Partial(3, complete);
      return FromSequence(b.substr(0, 4));
    }
    std::size_t i = 2;
    while (i < b.size() && IsParameterByte(b[i])) ++i;
    while (i < b.size() && IsIntermediateByte(b[i])) ++i;
    if (i == b.size()) return Partial(i, complete);
    // A byte that cannot stand in a sequence ends a broken one; it is decoded next.
    if (!IsFinalByte(b[i])) return Nothing(i);
    return FromSequence(b.substr(0, i + 1));
  }
  if (b[1] == 'O') {
    std::size_t i = 2;
    while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
    if (i == b.size()) return Partial(i, complete);
    if (!IsFinalByte(b[i])) return Nothing(i);
    return FromSequence(b.substr(0, i + 1));
  }
  if (int alt = AltScanCode(b[1]); alt >= 0) return TwoCodeKey(alt, 2);
  return Key(27, 1);  // Esc followed by another byte: the Esc key, then that byte
}

DecodedKey Utf8Key(std::string_view b, bool complete) {
  Utf8Sequence s = ReadUtf8(b, 0);
  if (s.Cut) return complete ? Nothing(s.Length) : NeedMore();
  int cp437 = s.Code < 0 ? -1 : UnicodeToCp437(static_cast<char32_t>(s.Code));
  if (cp437 < 0) return Nothing(s.Length);
  return Key(cp437, s.Length);
}

}  // namespace

int ScanCodeOf(std::string_view sequence) {
  std::string normal(sequence);
  if (sequence.size() >= 3 && sequence[0] == kEsc &&
      (sequence[1] == '[' || sequence[1] == 'O') && sequence[2] != '[') {
    // Drop the modifier: CSI 1;5A is Ctrl-Up, CSI 15;2~ Shift-F5, SS3 5P Ctrl-F1.
    char final = sequence.back();
    std::string_view params = sequence.substr(2, sequence.size() - 3);
    params = params.substr(0, params.find(';'));
    if (sequence[1] == 'O' || (final != '~' && params == "1")) params = {};
    normal.assign(sequence.substr(0, 2));
    normal.append(params);
    normal.push_back(final);
  }
  for (const KeySequence& entry : kKeySequences)
    if (entry.Bytes == normal) return entry.Scan;
  return -1;
}

DecodedKey DecodeKey(std::string_view bytes, bool complete, bool after_cr) {
  unsigned char b = bytes[0];
  if (b == kEsc) return DecodeEscape(bytes, complete);
  if (b == 0x00) return TwoCodeKey(3, 1);  // Ctrl-@, as the DOS keyboard gives it
  if (b == '\r') return Key(13, bytes.size() > 1 && bytes[1] == '\n' ? 2 : 1);
  if (b == '\n') return after_cr ? Nothing(1) : Key(13, 1);
  if (b == 0x7F || b == 0x08) return Key(8, 1);
  if (b < 0x80) return Key(b, 1);
  return Utf8Key(bytes, complete);
}

}  // namespace common
