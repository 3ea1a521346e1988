// Debian's crashmail tosser as the independent judge of the message area: it scans the
// messages msgimport posted and exports them to a linked node, and it tosses a packet
// into the area at the number msghigh then reports. Every run uses its own scratch
// directory and configuration, whatever HOME holds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase_test_support.h"
#include "stored_message.h"

namespace {

using namespace msgbase_test;

// The program name found in PATH, or "".
std::string OnPath(const std::string& name) {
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

// The tosser's configuration: this node 2:200/1, the area FILES (a *.MSG area with the
// high-water mark in 1.msg) exported to 2:200/2, packets left unpacked in PKT.
std::string Prefs(const std::string& root, const std::string& area) {
  std::string prefs;
  for (const std::string& line : std::vector<std::string>{
           "SYSOP \"Sysop\"", "LOGFILE \"" + root + "/crashmail.log\"", "LOGLEVEL 3",
           "DUPEFILE \"" + root + "/dupes\" 200", "DUPEMODE IGNORE",
           "INBOUND \"" + root + "/IN\"", "OUTBOUND \"" + root + "/OUT\"",
           "TEMPDIR \"" + root + "/TMP\"", "CREATEPKTDIR \"" + root + "/TMP\"",
           "PACKETDIR \"" + root + "/PKT\"", "STATSFILE \"" + root + "/stats\"",
           "DEFAULTZONE 2", "MSG_HIGHWATER", "AKA 2:200/1.0", "DOMAIN \"FidoNet\"",
           "NODE 2:200/2.0 \"\" \"\"", "AREA \"BAD\" 2:200/1.0 MSG \"" + root + "/BAD\"",
           "AREA \"FILES\" 2:200/1.0 MSG \"" + area + "\"", "EXPORT 2:200/2.0"})
    prefs += line + "\n";
  return prefs;
}

struct PacketMessage {
  std::uint16_t Attribute;
  std::string DateTime, To, From, Subject, Text;
};

std::string TakeString(std::string_view bytes, std::size_t& at) {
  std::size_t end = bytes.find('\0', at);
  if (end == std::string_view::npos) end = bytes.size();
  std::string text(bytes.substr(at, end - at));
  at = end + 1;
  return text;
}

// The messages of a packet: a 58-byte header, then per message the type 2, six 16-bit
// fields (nodes, nets, attribute, cost), a 20-byte date and four NUL-ended texts.
std::vector<PacketMessage> PacketMessages(std::string_view bytes) {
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
std::vector<PacketMessage> ExportedMessages(const std::string& dir) {
  std::vector<PacketMessage> all;
  for (const std::string& name : Names(dir)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".pkt") continue;
    for (PacketMessage& m : PacketMessages(ReadFileBytes(dir + "/" + name)))
      all.push_back(m);
  }
  return all;
}

// The log lines in which crashmail complains (its error lines begin with "!").
std::string Complaints(const std::string& log) {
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

class CrashmailTest : public testing::Test {
 protected:
  void SetUp() override {
    crashmail_ = OnPath("crashmail");
    crashwrite_ = OnPath("crashwrite");
    if (crashmail_.empty() || crashwrite_.empty())
      GTEST_SKIP() << "crashmail is not installed (the test command installs it)";
    ws_ = MakeWorkspace("msgbase-crashmail");
    root_ = ws_.Dir + "/fido";
    for (const char* dir : {"IN", "OUT", "TMP", "PKT", "BAD", "WRITE"})
      std::filesystem::create_directories(root_ + "/" + dir);
    area_ = ws_.Dir + "/MSGAREA";
    std::filesystem::create_directories(area_);
    WriteFileBytes(root_ + "/crashmail.prefs", Prefs(root_, area_));
  }

  // Runs a crashmail program with arguments in the scratch directory, HOME there too.
  void Crashmail(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    Outcome run = RunProgram(arguments, root_, 0, {"HOME=" + root_, "CMCONFIGFILE"});
    ASSERT_EQ(run.Status, 0) << run.Stdout << run.Stderr;
    EXPECT_EQ(Complaints(ReadFileBytes(root_ + "/crashmail.log")), "");
  }

  void Scan() {
    std::filesystem::remove_all(root_ + "/PKT");
    std::filesystem::create_directories(root_ + "/PKT");
    Crashmail(crashmail_, {"SETTINGS", root_ + "/crashmail.prefs", "SCAN"});
  }

  std::string crashmail_, crashwrite_;
  Workspace ws_;
  std::string root_, area_;
};

TEST_F(CrashmailTest, ExportsExactlyTheNewMessagesAndTossesAfterTheHighest) {
  // An older message, exported by an earlier scan.
  StoredMessage old;
  old.From = "Sysop";
  old.To = "All";
  old.Subject = "Welcome";
  old.DateTime = "01 Jan 91  08:00:00";
  old.Attribute = kLocal;
  old.Text = "Welcome to the file area.\r";
  WriteFileBytes(area_ + "/2.msg", EncodeMessage(old));
  Scan();
  ASSERT_EQ(ExportedMessages(root_ + "/PKT").size(), 1u);

  SetUpAnnouncer(ws_, "msgarea", 2);
  ASSERT_EQ(RunAnnouncer(ws_), 0);
  MakeThreeChanges(ws_);
  ASSERT_EQ(RunAnnouncer(ws_), 0);
  auto announced = MessagesOf(ReadFileBytes(ws_.Path("FILEMESS.UTI")));
  ASSERT_EQ(announced.size(), 3u);
  EXPECT_EQ(Names(area_),
            (std::vector<std::string>{"1.msg", "2.msg", "3.msg", "4.msg", "5.msg"}));

  Scan();
  std::vector<PacketMessage> exported = ExportedMessages(root_ + "/PKT");
  ASSERT_EQ(exported.size(), announced.size());
  const std::string kAreaLine = "AREA:FILES\r";
  for (std::size_t i = 0; i < exported.size(); ++i) {
    SCOPED_TRACE(i);
    const PacketMessage& m = exported[i];
    EXPECT_EQ(m.To, "SYSOP");
    EXPECT_EQ(m.From, "PROCLAM V1.1");
    EXPECT_EQ(m.Subject, announced[i][2]);
    EXPECT_EQ(m.DateTime, "07 Mar 91  09:05:00");
    EXPECT_EQ(m.Attribute & kPrivate, kPrivate);
    // The echo's area line, our kludges and text, then the tosser's own SEEN-BY and
    // PATH lines.
    std::string body = PostedText(BodyText(announced[i]));
    EXPECT_EQ(m.Text.substr(0, kAreaLine.size()), kAreaLine);
    EXPECT_EQ(m.Text.substr(kAreaLine.size(), body.size()), body);
    EXPECT_EQ(m.Text.substr(kAreaLine.size() + body.size(), 8), "SEEN-BY:");
  }

  // A message from the other node, tossed in: it takes the next number, which msghigh
  // then reports.
  WriteFileBytes(root_ + "/text.txt", "Thanks for the files.\n");
  Crashmail(crashwrite_, {"DIR", root_ + "/WRITE", "FROMNAME", "Far Sysop", "FROMADDR",
                          "2:200/2", "TOADDR", "2:200/1", "SUBJECT", "Thanks", "AREA",
                          "FILES", "TEXT", root_ + "/text.txt"});
  Crashmail(crashmail_, {"SETTINGS", root_ + "/crashmail.prefs", "TOSSDIR",
                         root_ + "/WRITE", "NOSECURITY"});
  StoredMessage tossed;
  ASSERT_TRUE(DecodeMessage(ReadFileBytes(area_ + "/6.msg"), tossed));
  EXPECT_EQ(tossed.From, "Far Sysop");
  EXPECT_EQ(tossed.Subject, "Thanks");
  Outcome high = RunProgram({MsgHigh(), "MSGAREA", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "6\r\n");

  // Nothing new: a scan exports nothing.
  Scan();
  EXPECT_TRUE(ExportedMessages(root_ + "/PKT").empty());
}

}  // namespace
