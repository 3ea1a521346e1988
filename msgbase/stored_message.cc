/*
 * Converts a StoredMessage to and from its file bytes, and a date's numbers to and from the
 * header's date text. Encoding and decoding share the offsets below, so both sides must change
 * together. The date functions stand apart: DateTime passes through the header as plain text.
 */
#include "stored_message.h"

namespace msgbase {

namespace {

constexpr std::size_t kFromOffset = 0;
constexpr std::size_t kToOffset = 36;
constexpr std::size_t kSubjectOffset = 72;
constexpr std::size_t kDateTimeOffset = 144;

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Puts text into the field at offset, at most max bytes; the header is zero already,
// so the NUL after it is there.
void PutField(std::string& header, std::size_t offset, std::string_view text,
              std::size_t max) {
  // The count replaced equals the count inserted, so the header keeps its length and later offsets
  // hold: "AB" at 36 overwrites bytes 36 and 37 only.
  header.replace(offset, text.size() < max ? text.size() : max, text.substr(0, max));
}

// Without a NUL, find gives npos and the whole field is taken, so a name filling all 36 bytes is
// still read.
std::string GetField(std::string_view header, std::size_t offset, std::size_t size) {
  std::string_view field = header.substr(offset, size);
  return std::string(field.substr(0, field.find('\0')));
}

// Keeps the last two decimal digits: 7 gives "07", 1995 gives "95".
void TwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string EncodeMessage(const StoredMessage& message) {
  std::string bytes(kHeaderSize, '\0');
  PutField(bytes, kFromOffset, message.From, kMaxNameLength);
  PutField(bytes, kToOffset, message.To, kMaxNameLength);
  PutField(bytes, kSubjectOffset, message.Subject, kMaxSubjectLength);
  PutField(bytes, kDateTimeOffset, message.DateTime, kMaxDateTimeLength);
  bytes[kAttributeOffset] = static_cast<char>(message.Attribute & 0xFF);
  bytes[kAttributeOffset + 1] = static_cast<char>(message.Attribute >> 8);
  bytes += message.Text;
  bytes += '\0';
  return bytes;
}

bool DecodeMessage(std::string_view bytes, StoredMessage& message) {
  // Guards every fixed offset read below; on false, message is left untouched.
  if (bytes.size() < kHeaderSize) return false;
  message.From = GetField(bytes, kFromOffset, 36);
  message.To = GetField(bytes, kToOffset, 36);
  message.Subject = GetField(bytes, kSubjectOffset, 72);
  message.DateTime = GetField(bytes, kDateTimeOffset, 20);
  // The unsigned casts stop a byte of 0x80 or more from sign-extending over the other half of the
  // word.
  message.Attribute = static_cast<std::uint16_t>(
      static_cast<unsigned char>(bytes[kAttributeOffset]) |
      static_cast<unsigned char>(bytes[kAttributeOffset + 1]) << 8);
  std::string_view text = bytes.substr(kHeaderSize);
  message.Text = std::string(text.substr(0, text.find('\0')));
  return true;
}

std::string MessageDateTime(int year, int month, int day, int hour, int minute,
                            int second) {
  std::string out;
  TwoDigits(out, day);
  out += ' ';
  out += kMonthNames[(month - 1) % 12];
  out += ' ';
  TwoDigits(out, year);
  out += "  ";
  TwoDigits(out, hour);
  out += ':';
  TwoDigits(out, minute);
  out += ':';
  TwoDigits(out, second);
  return out;
}

bool MessageDateFields(std::string_view date_time, std::tm& fields) {
  // Cleared before any test, so a false return leaves zeros or the parts read so far.
  fields = std::tm{};
  if (date_time.size() != 19) return false;
  auto two = [&](std::size_t at, int& value) {
    char a = date_time[at], b = date_time[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
  };
  // Ends at 12 when no name matches, case included.
  int month = 0;
  while (month < 12 && date_time.substr(3, 3) != kMonthNames[month]) ++month;
  int year;
  if (month == 12 || !two(0, fields.tm_mday) || !two(7, year) ||
      !two(11, fields.tm_hour) || !two(14, fields.tm_min) || !two(17, fields.tm_sec))
    return false;
  fields.tm_mon = month;
  // tm_year counts from 1900: 95 stays 95, 24 becomes 124.
  fields.tm_year = year >= 80 ? year : year + 100;
  return true;
}

}  // namespace msgbase
