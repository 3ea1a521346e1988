// Debian's crashmail tosser for the message-base tests: its configuration for one
// area, the packets it exports read back, and the complaints of its log. Test-only.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase_runs.h"

namespace msgbase_test {

// The program name found in PATH, or "".
inline std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return "";
}

// The tosser's configuration: this node 2:200/1, the area FILES (of type "MSG", with
// the high-water mark in 1.msg, or "JAM") exported to 2:200/2, packets left unpacked
// in PKT.
inline std::string Prefs(const std::string& root, const std::string& type,
                         const std::string& area) {
  std::string prefs;
  for (const std::string& line : std::vector<std::string>{
           "SYSOP \"Sysop\"", "LOGFILE \"" + root + "/crashmail.log\"", "LOGLEVEL 3",
           "DUPEFILE \"" + root + "/dupes\" 200", "DUPEMODE IGNORE",
           "INBOUND \"" + root + "/IN\"", "OUTBOUND \"" + root + "/OUT\"",
           "TEMPDIR \"" + root + "/TMP\"", "CREATEPKTDIR \"" + root + "/TMP\"",
           "PACKETDIR \"" + root + "/PKT\"", "STATSFILE \"" + root + "/stats\"",
           "DEFAULTZONE 2", "MSG_HIGHWATER", "AKA 2:200/1.0", "DOMAIN \"FidoNet\"",
           "NODE 2:200/2.0 \"\" \"\"", "AREA \"BAD\" 2:200/1.0 MSG \"" + root + "/BAD\"",
           "AREA \"FILES\" 2:200/1.0 " + type + " \"" + area + "\"", "EXPORT 2:200/2.0"})
    prefs += line + "\n";
  return prefs;
}

struct PacketMessage {
  std::uint16_t Attribute;
  std::string DateTime, To, From, Subject, Text;
};

inline std::string TakeString(std::string_view bytes, std::size_t& at) {
  std::size_t end = bytes.find('\0', at);
  if (end == std::string_view::npos) end = bytes.size();
  std::string text(bytes.substr(at, end - at));
  at = end + 1;
  return text;
}

// The messages of a packet: a 58-byte header, then per message the type 2, six 16-bit
// fields (nodes, nets, attribute, cost), a 20-byte date and four NUL-ended texts.
inline std::vector<PacketMessage> PacketMessages(std::string_view bytes) {
  std::vector<PacketMessage> messages;
  std::size_t at = 58;
  while (at + 34 <= bytes.size() && bytes[at] == 2 && bytes[at + 1] == 0) {
    PacketMessage m;
    m.Attribute =
        static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + 10]) |
                                   static_cast<unsigned char>(bytes[at + 11]) << 8);
    std::size_t date = at + 14;
    m.DateTime = TakeString(bytes.substr(0, date + 20), date);
    at += 34;
    m.To = TakeString(bytes, at);
    m.From = TakeString(bytes, at);
    m.Subject = TakeString(bytes, at);
    m.Text = TakeString(bytes, at);
    messages.push_back(m);
  }
  return messages;
}

// Every message of the packets in dir, the packets taken in name order.
inline std::vector<PacketMessage> ExportedMessages(const std::string& dir) {
  std::vector<PacketMessage> all;
  for (const std::string& name : NamesIn(dir)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".pkt") continue;
    for (PacketMessage& m : PacketMessages(ReadFileBytes(dir + "/" + name)))
      all.push_back(m);
  }
  return all;
}

// The log lines in which crashmail complains (its error lines begin with "!").
inline std::string Complaints(const std::string& log) {
  std::string complaints;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (log[start] == '!') complaints += log.substr(start, end - start + 1);
    start = end + 1;
  }
  return complaints;
}

}  // namespace msgbase_test
