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

#include "crashmail_tosser.h"
#include "msgbase_runs.h"
#include "stored_message.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

class CrashmailTest : public testing::Test {
 protected:
  void SetUp() override {
    crashmail_ = OnPath("crashmail");
    crashwrite_ = OnPath("crashwrite");
    // The test command installs it; without it the test fails.
    ASSERT_FALSE(crashmail_.empty() || crashwrite_.empty())
        << "crashmail is not installed";
    ws_ = MakeWorkspace("msgbase-crashmail");
    root_ = ws_.Dir + "/fido";
    for (const char* dir : {"IN", "OUT", "TMP", "PKT", "BAD", "WRITE"})
      std::filesystem::create_directories(root_ + "/" + dir);
    area_ = ws_.Dir + "/MSGAREA";
    std::filesystem::create_directories(area_);
    WriteFileBytes(root_ + "/crashmail.prefs", Prefs(root_, "MSG", area_));
  }

  // Runs a crashmail program with arguments in the scratch directory, HOME there too.
  void Crashmail(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    RunOutput run = RunProgram(arguments, root_, 0, {"HOME=" + root_, "CMCONFIGFILE"});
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

  auto announced = RunAnnouncerCycle(ws_, "msgarea");
  ASSERT_EQ(announced.size(), 3u);
  EXPECT_EQ(NamesIn(area_),
            (std::vector<std::string>{"1.msg", "2.msg", "3.msg", "4.msg", "5.msg"}));
  for (std::size_t i = 0; i < announced.size(); ++i)
    EXPECT_EQ(announced[i][3], std::to_string(3 + i));  // as the area numbers them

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
  RunOutput high = RunProgram({MsgHighProgram(), "MSGAREA", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "6\r\n");

  // Nothing new: a scan exports nothing.
  Scan();
  EXPECT_TRUE(ExportedMessages(root_ + "/PKT").empty());
}

// A new area crashmail tosses into: its first message is 2.msg, after the 1 msghigh
// reported; msgshow reads it as crashmail wrote it, and the announcer's messages
// posted after it carry in FILEMESS.UTI the numbers msgshow lists them under.
TEST_F(CrashmailTest, NumbersAgreeWithWhatItTossesAndMsgShowReadsIt) {
  RunOutput high = RunProgram({MsgHighProgram(), "MSGAREA", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "1\r\n");
  WriteFileBytes(root_ + "/text.txt",
                 "Gr\x81\xE1"
                 "e aus K\x94ln.\nZweite Zeile.\n");
  Crashmail(crashwrite_,
            {"DIR", root_ + "/WRITE", "FROMNAME", "J\x94rg M\x81ller", "FROMADDR",
             "2:200/2", "TOADDR", "2:200/1", "TONAME", "Sysop", "SUBJECT",
             "Gr\x81\xE1"
             "e",
             "AREA", "FILES", "TEXT", root_ + "/text.txt"});
  Crashmail(crashmail_, {"SETTINGS", root_ + "/crashmail.prefs", "TOSSDIR",
                         root_ + "/WRITE", "NOSECURITY"});
  ASSERT_EQ(NamesIn(area_), (std::vector<std::string>{"2.msg"}));
  StoredMessage tossed;
  ASSERT_TRUE(DecodeMessage(ReadFileBytes(area_ + "/2.msg"), tossed));

  RunOutput one = RunProgram({MsgShowProgram(), "MSGAREA", "2"}, ws_.Dir);
  EXPECT_EQ(one.Status, 0) << one.Stderr;
  EXPECT_EQ(one.Stdout.substr(0, one.Stdout.find("\n\n") + 2),
            "Number:     2\n"
            "Date:       " +
                tossed.DateTime +
                "\n"
                "From:       J\x94rg M\x81ller\n"
                "To:         Sysop\n"
                "Subject:    Gr\x81\xE1"
                "e\n"
                "Attributes: Snt\n\n");
  // Its kludges as readable lines, its text as it came, the tosser's PATH at the end.
  EXPECT_EQ(one.Stdout.find('\x01'), std::string::npos) << one.Stdout;
  for (const char* line : {"\n@MSGID: 2:200/2.0 ",
                           "\nGr\x81\xE1"
                           "e aus K\x94ln.\nZweite Zeile.\n",
                           "\n@PATH: 200/1\n"})
    EXPECT_NE(one.Stdout.find(line), std::string::npos) << line << "\n" << one.Stdout;

  auto announced = RunAnnouncerCycle(ws_, "msgarea");
  ASSERT_EQ(announced.size(), 3u);
  RunOutput list = RunProgram({MsgShowProgram(), "MSGAREA"}, ws_.Dir);
  EXPECT_EQ(list.Status, 0) << list.Stderr;
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = list.Stdout.find('\n', at)) != std::string::npos;
       at = end + 1)
    rows.push_back(list.Stdout.substr(at, end - at));
  ASSERT_EQ(rows.size(), 5u) << list.Stdout;
  EXPECT_EQ(rows[1].substr(0, 26), "    2 " + tossed.DateTime + " ");
  EXPECT_EQ(rows[1].substr(rows[1].size() - 4), " Snt");
  for (std::size_t i = 0; i < announced.size(); ++i) {
    SCOPED_TRACE(i);
    // The number the announcer gave the message, the one msgshow shows it under.
    EXPECT_EQ(rows[2 + i], "    " + announced[i][3] +
                               " 07 Mar 91  09:05:00 PROCLAM V1.1   SYSOP      " +
                               announced[i][2] + "  Pvt Loc");
    EXPECT_EQ(announced[i][3], std::to_string(3 + i));
  }
}

}  // namespace

}  // namespace msgbase
