// Debian's arm64 crashmail as the judge of the JAM writer: it scans what an announcer
// cycle posted and exports exactly that, it tosses into an area that msgimport then adds
// to, and the two keep each other out by the lock of the header file's first byte.

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <string>
#include <vector>

#include "jam_area.h"
#include "oracle_test_util.h"
#include "stored_message.h"
#include "traced_run.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

// The kludge lines crashmail makes of our subfields: MSGID, PID, then the other kludges
// (it drops the TZUTC subfield).
std::string ExportedKludges(const jam_check::Message& m) {
  return "\x01MSGID: " + Subfield(m, kJamMsgId) + "\r\x01PID: " + Subfield(m, kJamPid) +
         "\r\x01" + Subfield(m, kJamKludge) + "\r";
}

TEST_F(JamOracleTest, ScanExportsExactlyTheNewMessagesOfAnAnnouncerCycle) {
  auto announced = AnnouncerCycle();
  ASSERT_EQ(announced.size(), 3u);
  std::vector<jam_check::Message> posted = jam_check::ReadMessages(base_);
  ASSERT_EQ(posted.size(), 4u);

  std::vector<PacketMessage> exported = Scan();
  ASSERT_EQ(exported.size(), announced.size()) << last_log_;
  for (std::size_t i = 0; i < exported.size(); ++i) {
    SCOPED_TRACE(i);
    const PacketMessage& m = exported[i];
    const jam_check::Message& j = posted[i + 1];
    // The number FILEMESS.UTI gave it is the one the area holds it under.
    EXPECT_EQ(announced[i][3], std::to_string(j.Number));
    EXPECT_EQ(m.To, announced[i][0]);
    EXPECT_EQ(m.From, announced[i][1]);
    EXPECT_EQ(m.Subject, announced[i][2]);
    EXPECT_EQ(m.DateTime, "07 Mar 91  09:05:00");
    EXPECT_EQ(m.Attribute & kPrivate, kPrivate);
    EXPECT_EQ(Subfield(j, kJamMsgId).substr(0, 8), "2:200/1 ");
    EXPECT_EQ(m.Text, "AREA:FILES\r" + ExportedKludges(j) + BodyText(announced[i]) +
                          "SEEN-BY: 200/1 2\r\x01PATH: 200/1\r");
  }
  // Marked Sent, and a second scan finds nothing new.
  for (const jam_check::Message& m : jam_check::ReadMessages(base_))
    EXPECT_EQ(m.Attribute & kJamSent, kJamSent) << m.Number;
  EXPECT_TRUE(Scan().empty()) << last_log_;
  RunOutput high = RunProgram({MsgHighProgram(), "jam/files", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "4\r\n");
  // A message from the other node tossed into our area takes number 5.
  Toss("Far Sysop", "Sysop", "Thanks", "Thanks for the files.\n");
  high = RunProgram({MsgHighProgram(), "jam/files", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "5\r\n");
  EXPECT_EQ(Subfield(jam_check::ReadMessages(base_).back(), kJamSenderName), "Far Sysop");
}

TEST_F(JamOracleTest, MessagesAreAddedToAnAreaCrashmailTossedInto) {
  // crashmail makes the area as it tosses; the names hold code page 437 letters.
  Toss("J\x94rg M\x81ller", "All",
       "Gr\x81\xE1"
       "e",
       "Hallo.\n");
  Toss("Far Sysop", "Sysop", "Thanks", "Thanks for the files.\n");
  ASSERT_EQ(jam_check::CheckJamArea(base_), "");
  ASSERT_EQ(jam_check::ReadMessages(base_).size(), 2u);

  WriteFileBytes(ws_.Path("FILEMESS.UTI"),
                 ImportText({ImportMessage{}, ImportMessage{}}));
  RunOutput run = RunProgram({MsgImportProgram(), "JAM/FILES", "FILEMESS.UTI"}, ws_.Dir);
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  ASSERT_EQ(jam_check::CheckJamArea(base_), "");
  std::vector<jam_check::Message> all = jam_check::ReadMessages(base_);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(Subfield(all[0], kJamSenderName), "J\x94rg M\x81ller");
  EXPECT_EQ(all[2].Number, 3u);
  // The receiver CRCs of the index: crashmail's for "All" is the check value, and its
  // for "Sysop" is ours for "SYSOP".
  std::string jdx = ReadFileBytes(base_ + ".jdx");
  EXPECT_EQ(jam_check::Le32(jdx, 0), 0xc4e78e22u);
  EXPECT_EQ(jam_check::Le32(jdx, 8), JamCrc("SYSOP"));
  EXPECT_EQ(jam_check::Le32(jdx, 16), jam_check::Le32(jdx, 8));
  // crashmail exports ours (the tossed ones are not Local) and reads the whole area.
  std::vector<PacketMessage> exported = Scan();
  ASSERT_EQ(exported.size(), 2u) << last_log_;
  EXPECT_EQ(exported[0].Subject, "ALPHA    ZIP");
  RunOutput high = RunProgram({MsgHighProgram(), "JAM/files", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "4\r\n");
}

TEST_F(JamOracleTest, CrashmailWaitsWhileMsgimportHoldsTheLock) {
  CreateArea("JAM/files");
  // crashmail locks an area only when it holds messages.
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  // msgimport stopped at its first fdatasync: the lock is held, the text written.
  TracedRun held =
      StartTraced({MsgImportProgram(), "JAM/files", "FILEMESS.UTI"}, ws_.Dir);
  ASSERT_TRUE(RunTracedTo(held, 0, SYS_fdatasync));
  EXPECT_TRUE(Scan().empty());
  EXPECT_NE(last_log_.find("Timeout when trying to lock JAM messagebase"),
            std::string::npos)
      << last_log_;
  EXPECT_FALSE(RunTracedTo(held, 0));
  EXPECT_EQ(held.Status, 0);
  EXPECT_EQ(Scan().size(), 2u) << last_log_;
}

// Waiting for the lock, the import still ends at Ctrl-C or a kill, having changed
// nothing.
TEST_F(JamOracleTest, AnEndingSignalDuringTheLockWaitEndsTheRun) {
  CreateArea("JAM/files");
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  std::string bytes = AreaBytes();
  HeldLock lock(base_ + ".jhr");
  WriteFileBytes(ws_.Path("FILEMESS.UTI"), ImportText({ImportMessage{}}));
  TracedRun run = StartTraced({MsgImportProgram(), "JAM/files", "FILEMESS.UTI"}, ws_.Dir,
                              {"MSGBASE_LOCK_WAIT=600"});
  ASSERT_TRUE(RunTracedTo(run, 0, SYS_clock_nanosleep));  // the pause between tries
  kill(run.Pid, SIGINT);
  EXPECT_FALSE(RunTracedTo(run, 0));
  EXPECT_EQ(run.Status, 128 + SIGINT);
  EXPECT_EQ(AreaBytes(), bytes);
}

}  // namespace

}  // namespace msgbase
