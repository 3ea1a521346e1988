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

// The lines of a text, each without its line end.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
       at = end + 1)
    rows.push_back(text.substr(at, end - at));
  return rows;
}

// msgshow reads an area that crashmail made and tossed into, under crashmail's numbers
// (the base number plus the index record), which msghigh reports and the announcer
// numbers on from; and it sees the Sent that crashmail's scan sets.
TEST_F(JamOracleTest, MsgShowReadsWhatCrashmailTossedAndNumbersAgree) {
  Toss("J\x94rg M\x81ller", "All",
       "Gr\x81\xE1"
       "e",
       "Gr\x81\xE1"
       "e aus K\x94ln.\n");
  Toss("Far Sysop", "Sysop", "Thanks", "Thanks for the files.\n");
  RunOutput high = RunProgram({MsgHighProgram(), "JAM/files", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "2\r\n");
  std::vector<jam_check::Message> tossed = jam_check::ReadMessages(base_);
  ASSERT_EQ(tossed.size(), 2u);

  RunOutput one = RunProgram({MsgShowProgram(), "JAM/files", "1"}, ws_.Dir);
  EXPECT_EQ(one.Status, 0) << one.Stderr;
  std::vector<std::string> rows = Rows(one.Stdout);
  ASSERT_GT(rows.size(), 7u) << one.Stdout;
  EXPECT_EQ(rows[0], "Number:     1");
  EXPECT_EQ(rows[2], "From:       J\x94rg M\x81ller");
  EXPECT_EQ(rows[3], "To:         All");
  EXPECT_EQ(rows[4],
            "Subject:    Gr\x81\xE1"
            "e");
  EXPECT_EQ(one.Stdout.find('\x01'), std::string::npos) << one.Stdout;
  // Its kludges, as crashmail stored them in subfields, shown as readable lines.
  EXPECT_NE(one.Stdout.find("\n@MSGID: " + Subfield(tossed[0], kJamMsgId) + "\n"),
            std::string::npos)
      << one.Stdout;
  EXPECT_NE(one.Stdout.find("\nGr\x81\xE1"
                            "e aus K\x94ln.\n"),
            std::string::npos)
      << one.Stdout;
  EXPECT_NE(one.Stdout.find("\n@PATH: 200/1\n"), std::string::npos) << one.Stdout;

  auto announced = RunAnnouncerCycle(ws_, "jam\\FILES");
  ASSERT_EQ(announced.size(), 3u);
  EXPECT_EQ(Scan().size(), 3u) << last_log_;
  RunOutput list = RunProgram({MsgShowProgram(), "JAM/files"}, ws_.Dir);
  EXPECT_EQ(list.Status, 0) << list.Stderr;
  rows = Rows(list.Stdout);
  ASSERT_EQ(rows.size(), 6u) << list.Stdout;
  EXPECT_EQ(rows[2].substr(0, 6), "    2 ");
  EXPECT_NE(rows[2].find(" Far Sysop      Sysop      Thanks "), std::string::npos)
      << rows[2];
  for (std::size_t i = 0; i < announced.size(); ++i) {
    SCOPED_TRACE(i);
    // The number FILEMESS.UTI gave the message, the one msgshow lists it under, Sent
    // by the scan.
    EXPECT_EQ(announced[i][3], std::to_string(3 + i));
    EXPECT_EQ(rows[3 + i], "    " + announced[i][3] +
                               " 07 Mar 91  09:05:00 PROCLAM V1.1   SYSOP      " +
                               announced[i][2] + "  Loc Pvt Snt");
  }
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
