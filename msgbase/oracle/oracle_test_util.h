// The outside readers of a JAM area, as the tests run them from where
// scripts/install_oracles.sh put them under the build tree: Debian's arm64 crashmail
// under qemu-user-static, the i386 jamnntpd, the npm package fidonet-jam. A reader that
// is not there fails the test. Test-only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cp437.h"
#include "crashmail_tosser.h"
#include "jam_fixture.h"

namespace msgbase_test {

inline constexpr const char* kOracleDir = ORACLE_DIR;

inline std::string Arm64Root() { return std::string(kOracleDir) + "/arm64/root"; }

// A JAM test with crashmail's scratch directory: this node 2:200/1, the JAM area
// JAM/files exported to 2:200/2, and FTN_ADDRESS naming this node for msgimport.
class JamOracleTest : public JamTest {
 protected:
  void SetUp() override {
    JamTest::SetUp();
    setenv("FTN_ADDRESS", "2:200/1", 1);
    qemu_ = OnPath("qemu-aarch64-static");
    ASSERT_FALSE(qemu_.empty()) << "qemu-user-static is not installed";
    ASSERT_TRUE(std::filesystem::exists(Arm64Root() + "/usr/bin/crashmail"))
        << "the arm64 crashmail is not under " << kOracleDir;
    root_ = ws_.Dir + "/fido";
    for (const char* dir : {"IN", "OUT", "TMP", "PKT", "BAD", "WRITE"})
      std::filesystem::create_directories(root_ + "/" + dir);
    std::filesystem::create_directories(ws_.Path("JAM"));
    base_ = ws_.Path("JAM/files");
    area_name_ = "JAM/files";
    WriteFileBytes(root_ + "/crashmail.prefs", Prefs(root_, "JAM", base_));
  }

  void TearDown() override {
    unsetenv("FTN_ADDRESS");
    JamTest::TearDown();
  }

  // Runs the arm64 crashmail program (crashmail, crashwrite) with arguments in the
  // scratch directory; its status and its log's complaints.
  RunOutput Crashmail(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {qemu_, "-L", Arm64Root(), Arm64Root() + "/usr/bin/" + program});
    std::filesystem::remove(root_ + "/crashmail.log");
    RunOutput run = RunProgram(arguments, root_, 0, {"HOME=" + root_, "CMCONFIGFILE"});
    run.Stdout += ReadFileBytes(root_ + "/crashmail.log");
    return run;
  }

  // crashmail SCAN; the messages it exported. Fails the test on a complaint.
  std::vector<PacketMessage> Scan() {
    std::filesystem::remove_all(root_ + "/PKT");
    std::filesystem::create_directories(root_ + "/PKT");
    RunOutput run =
        Crashmail("crashmail", {"SETTINGS", root_ + "/crashmail.prefs", "SCAN"});
    EXPECT_EQ(run.Status, 0) << run.Stdout << run.Stderr;
    EXPECT_EQ(Complaints(ReadFileBytes(root_ + "/crashmail.log")), "") << run.Stdout;
    last_log_ = run.Stdout;
    return ExportedMessages(root_ + "/PKT");
  }

  // A message from the other node, written by crashwrite and tossed into the area.
  void Toss(const std::string& from, const std::string& to, const std::string& subject,
            const std::string& text) {
    WriteFileBytes(root_ + "/text.txt", text);
    RunOutput write =
        Crashmail("crashwrite", {"DIR", root_ + "/WRITE", "FROMNAME", from, "FROMADDR",
                                 "2:200/2", "TONAME", to, "TOADDR", "2:200/1", "SUBJECT",
                                 subject, "AREA", "FILES", "TEXT", root_ + "/text.txt"});
    ASSERT_EQ(write.Status, 0) << write.Stdout << write.Stderr;
    RunOutput toss = Crashmail("crashmail", {"SETTINGS", root_ + "/crashmail.prefs",
                                             "TOSSDIR", root_ + "/WRITE", "NOSECURITY"});
    ASSERT_EQ(toss.Status, 0) << toss.Stdout << toss.Stderr;
    EXPECT_EQ(Complaints(ReadFileBytes(root_ + "/crashmail.log")), "") << toss.Stdout;
  }

  // Creates the area, posts a welcome message (exported by a first scan) and runs the
  // announcer twice through the interpreter, with three changes between: the messages
  // of the later run's FILEMESS.UTI, each number 2 to 4 of the area.
  std::vector<std::vector<std::string>> AnnouncerCycle() {
    CreateArea("JAM/files");
    ImportMessage welcome;
    welcome.To = "All";
    EXPECT_EQ(Import({welcome}).Status, 0);
    EXPECT_EQ(Scan().size(), 1u) << last_log_;
    auto announced = RunAnnouncerCycle(ws_, "jam\\FILES");
    EXPECT_EQ(announced.size(), 3u);
    return announced;
  }

  std::string qemu_, root_, last_log_;
};

// The area as fidonet-jam reads it (oracle/read_jam.js).
struct FidonetJamView {
  bool Ok = false;
  std::string Fixed;                                         // "active base modcounter"
  std::vector<std::map<std::string, std::string>> Messages;  // field, its bytes
  std::map<std::string, std::string> Found;  // MSGID, the message indexes it finds
};

inline std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

inline FidonetJamView ReadWithFidonetJam(const std::string& base,
                                         const std::string& dir) {
  FidonetJamView view;
  std::string node = OnPath("node");
  EXPECT_FALSE(node.empty()) << "node is not installed";
  if (node.empty()) return view;
  RunOutput run =
      RunProgram({node, SourceDir() + "/msgbase/oracle/read_jam.js", base}, dir, 0,
                 {"NODE_PATH=" + std::string(kOracleDir) + "/npm/node_modules"});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  view.Ok = run.Status == 0;
  std::map<std::string, std::string> message;
  for (std::size_t start = 0, end; start < run.Stdout.size(); start = end + 1) {
    end = run.Stdout.find('\n', start);
    if (end == std::string::npos) end = run.Stdout.size();
    std::string line = run.Stdout.substr(start, end - start);
    std::size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "fixed") {
      view.Fixed = value;
    } else if (key == "end") {
      view.Messages.push_back(message);
      message.clear();
    } else if (key == "found") {
      std::size_t second = value.find(' ');
      view.Found[FromHex(value.substr(0, second))] = value.substr(second + 1);
    } else if (key == "number" || key == "attribute" || key == "written") {
      message[key] = value;
    } else {
      message[key] += FromHex(value);
    }
  }
  return view;
}

// A code page 437 text of CR lines as a reader decodes it: UTF-8, LF line ends.
inline std::string DecodedText(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b == '\r')
      out += '\n';
    else if (b < 0x80)
      out += c;
    else
      common::AppendUtf8(out, common::Cp437ToUnicode(b));
  }
  return out;
}

}  // namespace msgbase_test
