// One stored message of a *.MSG area (the FidoNet stored-message form): a 190-byte
// little-endian header followed by the text, lines ended by CR, closed by a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace msgbase {

inline constexpr std::size_t kHeaderSize = 190;
// Where the header's attribute word lies (low byte first).
inline constexpr std::size_t kAttributeOffset = 186;
// Longest texts the NUL-terminated header fields hold.
inline constexpr std::size_t kMaxNameLength = 35;
inline constexpr std::size_t kMaxSubjectLength = 71;
inline constexpr std::size_t kMaxDateTimeLength = 19;

// Attribute bits.
inline constexpr std::uint16_t kPrivate = 0x0001;
inline constexpr std::uint16_t kSent = 0x0008;
inline constexpr std::uint16_t kLocal = 0x0100;

struct StoredMessage {
  std::string From;      // code page 437, no NUL
  std::string To;        // code page 437, no NUL
  std::string Subject;   // code page 437, no NUL
  std::string DateTime;  // "DD Mon YY  HH:MM:SS"
  std::uint16_t Attribute = 0;
  std::string Text;  // lines each ended by CR, without the closing NUL
};

// The bytes of the message file: header (every field not held by StoredMessage zero,
// texts cut to their fields) and the text with its closing NUL.
std::string EncodeMessage(const StoredMessage& message);

// Reads a message file's bytes back; each text field ends at its first NUL, the text at
// its first NUL or the end. False when the bytes are shorter than the header.
bool DecodeMessage(std::string_view bytes, StoredMessage& message);

// "DD Mon YY  HH:MM:SS" for a date and time (year two digits, month 1 to 12).
std::string MessageDateTime(int year, int month, int day, int hour, int minute,
                            int second);

// The fields of a "DD Mon YY  HH:MM:SS" date (years 80 to 99 in the 1900s, the others
// in the 2000s). False when the text has another form.
bool MessageDateFields(std::string_view date_time, std::tm& fields);

}  // namespace msgbase
