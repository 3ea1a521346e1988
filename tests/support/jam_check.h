// The strict check of a JAM area for the tests, written from the format's description
// and sharing no code with the writer: every index record, the header it names and the
// text that header names, the CRCs, the message numbers, the active count. Test-only.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "term_harness.h"

namespace jam_check {

// Builds the value from the lowest byte up, so the bytes 01 04 00 00 give 1025 on a host of either
// byte order. Each byte goes through unsigned char, since a char of 0x80 or more could otherwise
// extend its sign over the higher bytes. The caller must know that at + 4 bytes exist.
inline std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Same rule as Le32 for two bytes: D0 07 gives 2000.
inline std::uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// Bit by bit, without a table: A-Z lower-cased, no final inversion.
inline std::uint32_t Crc(std::string_view text) {
  // An empty text leaves this start value unchanged, so Crc("") is 0xffffffff, the same value
  // CheckJamArea expects where a subfield is absent.
  std::uint32_t crc = 0xffffffff;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    crc ^= c;
    // The lowest bit leaves first and decides whether the polynomial, in its bit-reversed form, is
    // mixed in.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (crc & 1 ? 0xedb88320u : 0u);
  }
  return crc;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Every fault of the area whose files are base + ".jhr" and so on, one per line; ""
// when the area is sound.
inline std::string CheckJamArea(const std::string& base) {
  std::string faults;
  auto fault = [&](const std::string& text) { faults += base + ": " + text + "\n"; };
  // All missing files are reported together, and nothing is read unless the four exist.
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
    if (!Exists(base + ext)) fault(std::string("no ") + ext);
  if (!faults.empty()) return faults;
  std::string jhr = ReadFileBytes(base + ".jhr"), jdt = ReadFileBytes(base + ".jdt"),
              jdx = ReadFileBytes(base + ".jdx"), jlr = ReadFileBytes(base + ".jlr");
  // The length 4 is given so that the NUL after "JAM" is compared too. Past this test the fixed
  // fields at offsets 12 and 20 can be read without a further check.
  if (jhr.size() < 1024 || jhr.compare(0, 4, std::string("JAM\0", 4)) != 0) {
    fault("no fixed header");
    return faults;
  }
  // A partial record is reported, but the loop below still checks the whole records before it.
  if (jdx.size() % 8 != 0) fault("the index ends in a partial record");
  if (jlr.size() % 16 != 0) fault("the last-read file ends in a partial record");
  std::uint32_t base_number = Le32(jhr, 20);
  if (base_number == 0) fault("base message number 0");
  std::uint32_t active = 0;
  std::set<std::uint32_t> offsets;
  for (std::size_t i = 0; i + 8 <= jdx.size(); i += 8) {
    std::uint32_t to_crc = Le32(jdx, i), offset = Le32(jdx, i + 4);
    // A message's number follows from its place in the index: with base number 1, the record at
    // byte 16 is message 3.
    std::uint32_t number = base_number + static_cast<std::uint32_t>(i / 8);
    std::string at = "message " + std::to_string(number) + ": ";
    // An empty slot still uses up its number, but has no header to check and does not count as
    // active.
    if (offset == 0xffffffff) {
      if (to_crc != 0xffffffff) fault(at + "an empty slot with a receiver CRC");
      continue;
    }
    // A repeated offset does not end the check: the header is examined again under this slot's
    // number.
    if (!offsets.insert(offset).second) fault(at + "a header named twice");
    if (offset < 1024 || offset + 76 > jhr.size() ||
        jhr.compare(offset, 4, std::string("JAM\0", 4)) != 0) {
      fault(at + "no header at " + std::to_string(offset));
      continue;
    }
    std::string_view h(jhr.data() + offset, jhr.size() - offset);
    if (Le16(h, 4) != 1) fault(at + "revision " + std::to_string(Le16(h, 4)));
    std::uint32_t subfield_length = Le32(h, 8);
    // A message given up here or above is not counted as active, so the count at the end may be
    // reported as wrong too.
    if (76 + static_cast<std::size_t>(subfield_length) > h.size()) {
      fault(at + "subfields past the end of the file");
      continue;
    }
    if (Le32(h, 48) != number)
      fault(at + "the header holds number " + std::to_string(Le32(h, 48)));
    std::uint32_t attribute = Le32(h, 52), text_offset = Le32(h, 60),
                  text_length = Le32(h, 64);
    // The top attribute bit marks a deleted message, which keeps its slot and is checked like the
    // others but is not counted.
    if ((attribute & 0x80000000u) == 0) ++active;
    // The sum is taken in 64 bits: in 32 bits, offset 0xfffffff0 with length 0x20 would wrap to
    // 0x10 and pass.
    if (static_cast<std::uint64_t>(text_offset) + text_length > jdt.size())
      fault(at + "the text is past the end of the text file");
    std::string receiver, msgid, reply;
    bool has_msgid = false, has_reply = false;
    std::size_t s = 76, end = 76 + subfield_length;
    while (s < end) {
      if (s + 8 > end) {
        fault(at + "a subfield cut short");
        break;
      }
      std::uint16_t id = Le16(h, s);
      std::uint32_t length = Le32(h, s + 4);
      // The test above leaves at least 8 bytes, so the subtraction cannot go below zero, and the
      // data taken next lies inside the header.
      if (length > end - s - 8) {
        fault(at + "subfield " + std::to_string(id) + " longer than the subfields");
        break;
      }
      std::string data(h.substr(s + 8, length));
      // Id 2000 may hold 255 bytes and ids 2 to 7 may hold 100, so 101 bytes in id 6 are a fault.
      // Ids 0 and 1 are exempt in the next test, and higher ids have no practical limit.
      std::size_t limit = id == 2000 ? 255 : (id <= 7 ? 100 : 0xffffffff);
      if (id != 0 && id != 1 && data.size() > limit)
        fault(at + "subfield " + std::to_string(id) + " holds " + std::to_string(length) +
              " bytes");
      // If one of these ids occurs twice, the last one is compared with the CRC.
      if (id == 3) receiver = data;
      if (id == 4) msgid = data, has_msgid = true;
      if (id == 5) reply = data, has_reply = true;
      s += 8 + length;
    }
    // Without a receiver subfield the text is empty, and the index must hold 0xffffffff.
    if (to_crc != Crc(receiver)) fault(at + "the index's receiver CRC is wrong");
    if (Le32(h, 16) != (has_msgid ? Crc(msgid) : 0xffffffff))
      fault(at + "the MSGID CRC is wrong");
    if (Le32(h, 20) != (has_reply ? Crc(reply) : 0xffffffff))
      fault(at + "the REPLY CRC is wrong");
  }
  if (Le32(jhr, 12) != active)
    fault("the fixed header counts " + std::to_string(Le32(jhr, 12)) +
          " active messages, the index " + std::to_string(active));
  return faults;
}

// One message as the files hold it.
struct Message {
  std::uint32_t Number = 0, Attribute = 0, DateWritten = 0, DateProcessed = 0;
  // The CRC as the header stores it, not computed anew from the subfields.
  std::uint32_t MsgIdCrc = 0;
  // Id and data in the order of the file, repeated ids included.
  std::vector<std::pair<std::uint16_t, std::string>> Subfields;
  std::string Text;
};

// The messages of the index that are not empty slots, in number order (the area must
// pass CheckJamArea).
inline std::vector<Message> ReadMessages(const std::string& base) {
  std::string jhr = ReadFileBytes(base + ".jhr"), jdt = ReadFileBytes(base + ".jdt"),
              jdx = ReadFileBytes(base + ".jdx");
  std::vector<Message> messages;
  for (std::size_t i = 0; i + 8 <= jdx.size(); i += 8) {
    std::uint32_t offset = Le32(jdx, i + 4);
    // Only empty slots are left out; a deleted message is returned, and its Attribute tells.
    if (offset == 0xffffffff) continue;
    std::string_view h(jhr.data() + offset, jhr.size() - offset);
    Message m;
    m.MsgIdCrc = Le32(h, 16);
    m.DateWritten = Le32(h, 36);
    m.DateProcessed = Le32(h, 44);
    m.Number = Le32(h, 48);
    m.Attribute = Le32(h, 52);
    m.Text = jdt.substr(Le32(h, 60), Le32(h, 64));
    // Offsets and lengths are used here without a bounds check. The loop relies on the subfields
    // filling their stated length exactly, which CheckJamArea has established.
    for (std::size_t s = 76; s < 76 + Le32(h, 8);) {
      std::uint32_t length = Le32(h, s + 4);
      m.Subfields.emplace_back(Le16(h, s), std::string(h.substr(s + 8, length)));
      s += 8 + length;
    }
    messages.push_back(std::move(m));
  }
  return messages;
}

}  // namespace jam_check
