/*
 * Works out the kludge values of a posted message and writes them in either of two forms, ^A text
 * lines or JAM subfields. The address setting is read and checked first. MSGIDs already in the
 * area, from FindOwnMsgIds or from an opened JAM area, then go to FirstSerial, which picks a
 * serial above them, and MakeKludges combines address, serial and date. MsgIdOfFile and OwnSerial
 * read back the format that MakeKludges and KludgeLines write, so these have to change together.
 * Nothing is kept between calls; the environment and the local time zone are the outside inputs.
 */
#include "kludges.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "message_area.h"
#include "stored_message.h"

namespace msgbase {

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION names the version in the PID kludge"
#endif

namespace {

constexpr std::string_view kChrs = "CP437 2";
constexpr std::string_view kPid = "msgimport " PROGRAM_VERSION;
constexpr std::string_view kMsgIdTag = "\x01MSGID: ";
// How much of a stored message's text is searched for its MSGID: kludges come first.
constexpr std::size_t kKludgeBytes = 1024;
// The longest MSGID a JAM subfield holds.
constexpr std::size_t kMaxMsgId = 100;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at text[at...] up to stop (or the end), at least one and at most five; at
// becomes the index of stop.
bool Digits(std::string_view text, std::size_t& at, char stop) {
  std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  // The limit is on the number of digits, leading zeros included.
  if (at == start || at - start > 5) return false;
  // A stop of '\0' means that whatever follows is left for the caller to judge.
  return stop == '\0' ? true : at < text.size() && text[at] == stop;
}

bool IsAddress(std::string_view text) {
  std::size_t at = 0;
  // Each ++at steps over the separator the call before stopped on, so the order and the
  // short-circuit matter. For "2:200/1", at goes 0 to 1 at the colon, 2 to 5 at the slash, then 6
  // to 7, the end.
  if (!Digits(text, at, ':') || !Digits(text, ++at, '/') || !Digits(text, ++at, '\0'))
    return false;
  if (at < text.size() && text[at] == '.' && !Digits(text, ++at, '\0')) return false;
  if (at < text.size() && text[at] == '@') {
    std::string_view domain = text.substr(at + 1);
    if (domain.empty()) return false;
    for (char c : domain)
      if (!(IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
            c == '_' || c == '.'))
        return false;
    at = text.size();
  }
  // Anything left over makes the text no address, as the x in "2:200/1x".
  return at == text.size();
}

std::string Hex8(std::uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(8, '0');
  // Filled from the right, so small values keep their leading zeros: 0x1f gives "0000001f".
  // OwnSerial depends on this fixed width.
  for (int i = 7; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 0xf];
  return out;
}

// Gives HHMM with a sign for negative offsets alone: -18000 becomes "-0500" and 19800 becomes
// "0530". The sign is taken off first so that the divisions work on a positive number.
std::string TzUtc(long offset_seconds) {
  std::string out;
  if (offset_seconds < 0) {
    out += '-';
    offset_seconds = -offset_seconds;
  }
  long minutes = offset_seconds / 60;
  long hours = minutes / 60 % 100;
  minutes %= 60;
  for (long v : {hours, minutes}) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
  }
  return out;
}

// The MSGID value at the top of a stored message's text, or "".
std::string MsgIdOfFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes(kHeaderSize + kKludgeBytes, '\0');
  ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
  close(fd);
  // Covers a failed read as well as a file with no text; the cast keeps the comparison signed, so
  // -1 counts as too short and not as a huge size.
  if (n <= static_cast<ssize_t>(kHeaderSize)) return "";
  std::string_view text(bytes.data() + kHeaderSize,
                        static_cast<std::size_t>(n) - kHeaderSize);
  text = text.substr(0, text.find('\0'));
  std::size_t at = 0;
  // Only the leading kludge lines count: a quoted line further down is text.
  while (at < text.size() && text[at] == '\x01') {
    std::size_t end = text.find('\r', at);
    // A last line without CR runs to the end of what was read; at then lands past the end and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.substr(0, kMsgIdTag.size()) == kMsgIdTag)
      return std::string(line.substr(kMsgIdTag.size()));
    at = end + 1;
  }
  return "";
}

}  // namespace

std::string ReadAddressSetting(std::string& address) {
  const char* value = std::getenv(kAddressVariable);
  address = value != nullptr ? value : "";
  if (address.empty() || IsAddress(address)) return "";
  // Built before address is cleared, since it quotes the value. After a failure the caller holds
  // an empty address, the same as when none is set.
  std::string problem = std::string(kAddressVariable) + " \"" + address +
                        "\" is no FidoNet address (zone:net/node, as 2:200/1)";
  address.clear();
  return problem;
}

bool OwnSerial(std::string_view msgid, std::string_view address, std::uint32_t& serial) {
  // The 9 is a space and eight digits. The length is tested first, which keeps the index of the
  // space in range and means eight digits exactly fill the 32 bits. With address "2:200/1",
  // "2:200/1 0000001f" gives 31. serial has a meaning only when true is returned.
  if (msgid.size() != address.size() + 9 || msgid.substr(0, address.size()) != address ||
      msgid[address.size()] != ' ')
    return false;
  serial = 0;
  for (char c : msgid.substr(address.size() + 1)) {
    int digit;
    if (IsDigit(c))
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    serial = serial << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

std::uint32_t FirstSerial(const std::vector<std::string>& msgids,
                          std::string_view address, std::time_t now) {
  std::uint32_t first = static_cast<std::uint32_t>(now);
  for (const std::string& msgid : msgids) {
    std::uint32_t serial;
    // The order of msgids does not matter: with now 1000 and own serials 1005 and 1000, first
    // becomes 1006 and stays there.
    if (OwnSerial(msgid, address, serial) && serial >= first) first = serial + 1;
  }
  return first;
}

void FindOwnMsgIds(const std::string& host_dir, std::string_view address,
                   std::vector<std::string>& msgids) {
  if (address.empty()) return;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return;
  std::vector<std::pair<long long, std::string>> files;
  while (dirent* entry = readdir(dir)) {
    long long number = MessageNumberOfName(entry->d_name);
    if (number >= 0) files.emplace_back(number, entry->d_name);
  }
  closedir(dir);
  // Sorted downwards so that files are opened from the newest message on and the search can end at
  // the first own MSGID. This relies on serials rising with the message numbers, as FirstSerial
  // makes them do.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& file : files) {
    std::string msgid = MsgIdOfFile(host_dir + "/" + file.second);
    std::uint32_t serial;
    if (OwnSerial(msgid, address, serial)) {
      msgids.push_back(msgid);
      return;
    }
  }
}

Kludges MakeKludges(std::string_view address, std::uint32_t serial, std::tm written) {
  Kludges k;
  if (!address.empty()) {
    k.MsgId = std::string(address) + " " + Hex8(serial);
    // An overlong MSGID is dropped whole, because cutting it would take digits off the serial at
    // its end. An address of up to 91 characters fits.
    if (k.MsgId.size() > kMaxMsgId) k.MsgId.clear();
  }
  k.Pid = std::string(kPid);
  k.Chrs = std::string(kChrs);
  // With -1 mktime decides itself whether daylight saving held on that date, so the offset belongs
  // to the day of writing and not to today. It changes the structure it is given, which here is
  // the function's own copy.
  written.tm_isdst = -1;
  mktime(&written);
  k.TzUtc = TzUtc(written.tm_gmtoff);
  return k;
}

std::string KludgeLines(const Kludges& kludges) {
  std::string lines;
  if (!kludges.MsgId.empty()) lines += "\x01MSGID: " + kludges.MsgId + "\r";
  lines += "\x01PID: " + kludges.Pid + "\r";
  // The literal is split because C is a hex digit: written as one, "\x01C" would be read as the
  // single character 0x1c.
  lines +=
      "\x01"
      "CHRS: " +
      kludges.Chrs + "\r";
  lines += "\x01TZUTC: " + kludges.TzUtc + "\r";
  return lines;
}

std::vector<JamSubfield> KludgeSubfields(const Kludges& kludges) {
  std::vector<JamSubfield> subfields;
  if (!kludges.MsgId.empty()) subfields.push_back({kJamMsgId, kludges.MsgId});
  subfields.push_back({kJamPid, kludges.Pid});
  // CHRS has no identifier of its own here, so it goes under the general kludge one and keeps its
  // name in the data; the others are told apart by their identifiers and hold the bare value.
  subfields.push_back({kJamKludge, "CHRS: " + kludges.Chrs});
  subfields.push_back({kJamTzUtc, kludges.TzUtc});
  return subfields;
}

}  // namespace msgbase
