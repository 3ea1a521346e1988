// The npm package fidonet-jam as a reader of the JAM writer: every header field and
// subfield, the text in the character set the CHRS kludge names, and each message found
// again by its MSGID through the CRC stored in its header.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jam_area.h"
#include "oracle_test_util.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

TEST_F(JamOracleTest, FidonetJamReadsEveryFieldOfAnAnnouncerCycle) {
  auto announced = AnnouncerCycle();
  ASSERT_EQ(announced.size(), 3u);
  FidonetJamView view = ReadWithFidonetJam(base_, ws_.Dir);
  ASSERT_TRUE(view.Ok);
  // Four active messages from number 1; three changes: two imports (the first run of
  // the announcer posts nothing) and the scan that marked the welcome message Sent.
  EXPECT_EQ(view.Fixed, "4 1 3");
  ASSERT_EQ(view.Messages.size(), 4u);
  for (std::size_t i = 0; i < announced.size(); ++i) {
    SCOPED_TRACE(i);
    auto& m = view.Messages[i + 1];
    EXPECT_EQ(m["number"], std::to_string(i + 2));
    EXPECT_EQ(m["attribute"], std::to_string(kJamLocal | kJamPrivate));
    EXPECT_EQ(m["written"], "668336700");  // 1991-03-07 09:05, local
    EXPECT_EQ(m["RECEIVERNAME"], announced[i][0]);
    EXPECT_EQ(m["SENDERNAME"], announced[i][1]);
    EXPECT_EQ(m["SUBJECT"], announced[i][2]);
    EXPECT_EQ(m["PID"], "msgimport " PROGRAM_VERSION);
    EXPECT_EQ(m["FTSKLUDGE"], "CHRS: CP437 2");
    EXPECT_EQ(m["encoding"], "cp437");
    EXPECT_EQ(m["TZUTCINFO"], "-0500");
    EXPECT_EQ(m["MSGID"].substr(0, 8), "2:200/1 ");
    EXPECT_EQ(m["msgid"], m["MSGID"]);
    EXPECT_EQ(m["text"], DecodedText(BodyText(announced[i])));
    // Found by its MSGID, and only it.
    EXPECT_EQ(view.Found[m["MSGID"]], std::to_string(i + 2));
  }
  EXPECT_EQ(view.Found.size(), 4u);
}

TEST_F(JamOracleTest, FidonetJamReadsATossedAreaWithOurMessagesAdded) {
  Toss("J\x94rg M\x81ller", "All",
       "Gr\x81\xE1"
       "e",
       "Hallo.\n");
  ImportMessage cp437;
  cp437.Subject = "CAF\x90     TXT";
  cp437.Body = {"\x82t\xE9 \xB3\xDB", ""};
  WriteFileBytes(ws_.Path("FILEMESS.UTI"), ImportText({cp437}));
  RunOutput run = RunProgram({MsgImportProgram(), "JAM/FILES", "FILEMESS.UTI"}, ws_.Dir);
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  FidonetJamView view = ReadWithFidonetJam(base_, ws_.Dir);
  ASSERT_TRUE(view.Ok);
  ASSERT_EQ(view.Messages.size(), 2u);
  EXPECT_EQ(view.Messages[0]["SENDERNAME"], "J\x94rg M\x81ller");
  EXPECT_EQ(view.Messages[1]["number"], "2");
  EXPECT_EQ(view.Messages[1]["SUBJECT"], "CAF\x90     TXT");
  EXPECT_EQ(view.Messages[1]["text"], DecodedText("\x82t\xE9 \xB3\xDB\r\r"));
  EXPECT_EQ(view.Found[view.Messages[1]["MSGID"]], "2");
}

}  // namespace

}  // namespace msgbase
