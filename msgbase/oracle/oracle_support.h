// The outside readers of a JAM area, as the tests run them from where
// scripts/install_oracles.sh put them under the build tree: Debian's arm64 crashmail
// under qemu-user-static, the i386 jamnntpd, the npm package fidonet-jam. A reader that
// is not there fails the test. Test-only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crashmail_support.h"
#include "jam_test_support.h"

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
  Outcome Crashmail(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {qemu_, "-L", Arm64Root(), Arm64Root() + "/usr/bin/" + program});
    std::filesystem::remove(root_ + "/crashmail.log");
    Outcome run = RunProgram(arguments, root_, 0, {"HOME=" + root_, "CMCONFIGFILE"});
    run.Stdout += ReadFileBytes(root_ + "/crashmail.log");
    return run;
  }

  // crashmail SCAN; the messages it exported. Fails the test on a complaint.
  std::vector<PacketMessage> Scan() {
    std::filesystem::remove_all(root_ + "/PKT");
    std::filesystem::create_directories(root_ + "/PKT");
    Outcome run =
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
    Outcome write =
        Crashmail("crashwrite", {"DIR", root_ + "/WRITE", "FROMNAME", from, "FROMADDR",
                                 "2:200/2", "TONAME", to, "TOADDR", "2:200/1", "SUBJECT",
                                 subject, "AREA", "FILES", "TEXT", root_ + "/text.txt"});
    ASSERT_EQ(write.Status, 0) << write.Stdout << write.Stderr;
    Outcome toss = Crashmail("crashmail", {"SETTINGS", root_ + "/crashmail.prefs",
                                           "TOSSDIR", root_ + "/WRITE", "NOSECURITY"});
    ASSERT_EQ(toss.Status, 0) << toss.Stdout << toss.Stderr;
    EXPECT_EQ(Complaints(ReadFileBytes(root_ + "/crashmail.log")), "") << toss.Stdout;
  }

  std::string qemu_, root_, last_log_;
};

}  // namespace msgbase_test
