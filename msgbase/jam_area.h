// A JAM message area: four files with one base name, NAME.jhr (the fixed header and the
// message headers), NAME.jdt (the texts), NAME.jdx (one index record per message
// number) and NAME.jlr (last-read records), all little-endian. Messages are numbered
// from the fixed header's base number on, one per index record, empty slots counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

inline constexpr std::size_t kJamFixedHeaderSize = 1024;
inline constexpr std::size_t kJamMessageHeaderSize = 76;
inline constexpr std::size_t kJamIndexRecordSize = 8;

// Message attribute bits.
inline constexpr std::uint32_t kJamLocal = 0x00000001;
inline constexpr std::uint32_t kJamPrivate = 0x00000004;
inline constexpr std::uint32_t kJamSent = 0x00000010;
inline constexpr std::uint32_t kJamDeleted = 0x80000000;

// Subfield identifiers.
inline constexpr std::uint16_t kJamOriginAddress = 0;
inline constexpr std::uint16_t kJamDestinationAddress = 1;
inline constexpr std::uint16_t kJamSenderName = 2;
inline constexpr std::uint16_t kJamReceiverName = 3;
inline constexpr std::uint16_t kJamMsgId = 4;
inline constexpr std::uint16_t kJamReplyId = 5;
inline constexpr std::uint16_t kJamSubject = 6;
inline constexpr std::uint16_t kJamPid = 7;
inline constexpr std::uint16_t kJamKludge = 2000;
inline constexpr std::uint16_t kJamSeenBy = 2001;
inline constexpr std::uint16_t kJamPath = 2002;
inline constexpr std::uint16_t kJamFlags = 2003;
inline constexpr std::uint16_t kJamTzUtc = 2004;

// The host paths of an area's four files.
struct JamArea {
  std::string Header, Text, Index, LastRead;
};

struct JamSubfield {
  std::uint16_t Id = 0;
  std::string Data;
};

// One message to add: the subfields in their order (names, subject, kludges), the text
// with CR line ends, dates as JAM keeps them for a local message (the local time's
// fields counted as seconds since 1970).
struct JamMessage {
  std::vector<JamSubfield> Subfields;
  std::uint32_t DateWritten = 0;
  std::uint32_t DateProcessed = 0;
  std::uint32_t Attribute = 0;
  std::string Text;
};

// JAM's CRC-32 of text with the letters A-Z taken as lower case: polynomial 0xedb88320,
// start 0xffffffff, no final inversion ("All" gives 0xc4e78e22).
std::uint32_t JamCrc(std::string_view text);

// The four files of the area named by a DOS or host base name, each resolved like
// every name of the system (so FILES finds files.jhr). True when NAME.jhr exists.
bool FindJamArea(const std::string& name, JamArea& area);

// Makes a new, empty area: the four files, created exclusively, the fixed header dated
// now. Returns "" on success, else why not (nothing is left behind then).
std::string CreateJamArea(const JamArea& area);

// The highest message number of the area (base number + index records - 1), read
// under a shared lock of the header file's first byte, waited for wait_seconds.
// Returns "" on success, else what went wrong.
std::string JamHighestNumber(const JamArea& area, int wait_seconds, long long& highest);

// An area opened for adding messages: the three files it changes, held under the write
// lock of the header file's first byte, and what the area holds so far.
struct JamPosting {
  JamArea Area;
  int HeaderFd = -1, TextFd = -1, IndexFd = -1;
  std::string FixedHeader;   // the fixed header as read
  long long HeaderSize = 0;  // the three files' sizes before anything is written
  long long TextSize = 0;
  long long IndexSize = 0;
  std::uint32_t BaseNumber = 0;
  std::uint32_t Active =
      0;  // the messages counted in the index, neither empty nor deleted
  std::vector<std::string> MsgIds;  // the MSGID of every message that has one
};

// Opens the area for posting and takes the lock, waited for wait_seconds; reads the
// fixed header, the index and every header it names, refusing a damaged area. Returns ""
// on success, else what went wrong (nothing is held then).
std::string OpenJamPosting(const JamArea& area, int wait_seconds, JamPosting& posting);

// Adds messages to the opened area: texts, headers and index records appended (each
// kind in one write, the index last, after the others are on the disk), then the fixed
// header's active count and modification counter. All or nothing: on a failure the
// three files are cut back to their old sizes and the fixed header is as it was.
// Returns "" on success (numbers then holds each message's number), else what went
// wrong.
std::string AddJamMessages(JamPosting& posting, const std::vector<JamMessage>& messages,
                           std::vector<long long>& numbers);

// Releases the lock and closes the files.
void CloseJamPosting(JamPosting& posting);

// One message read back from an area: its number (the base number plus its index
// record), its header's dates and attributes, its subfields in their order and, when
// asked for, its text; or, when it cannot be read, why (Damage, the rest then empty).
struct JamStoredMessage {
  long long Number = 0;
  JamMessage Message;
  std::string Damage;
};

// Reads the area without changing it: its files opened for reading only, under a shared
// lock of the header file's first byte (waited for wait_seconds, so that no import is
// halfway meanwhile; released before it returns). With number 0 every message but the
// empty slots, without their texts; else message number alone, with its text (none
// when the area has no such message). Returns "" on success, else what went wrong with
// the area as a whole.
std::string ReadJamMessages(const JamArea& area, int wait_seconds, long long number,
                            std::vector<JamStoredMessage>& messages);

}  // namespace msgbase
