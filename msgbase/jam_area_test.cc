/*
 * Checks the CRC in process, and the rest by running the import, highest-number and announcer
 * programs on JAM areas in a scratch directory, then reading the files back. What is found there
 * is judged by jam_check's own reader and CRC rather than by ReadJamMessages. The tests share the
 * fixture's ws_, the directory, and base_, the host path of the area's files without extension. An
 * area has to be created before anything is imported, and a test that puts it under another name
 * must point base_ there before reading back. Tests of refused runs compare the area's bytes
 * before and after, so that exit status alone never passes them.
 */
#include "jam_area.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "jam_fixture.h"
#include "test_rows.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

struct CrcRow {
  const char* Text;
  std::uint32_t Crc;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be reported
// as the raw bytes of the struct, a pointer among them.
void PrintTo(const CrcRow& row, std::ostream* os) { *os << '"' << row.Text << '"'; }

class JamCrcTest : public testing::TestWithParam<CrcRow> {};

// Both implementations are held to the same constants, which is what lets the next test use
// jam_check::Crc as its reference.
TEST_P(JamCrcTest, IsTheCrc32OfTheLowerCasedTextWithoutTheFinalInversion) {
  EXPECT_EQ(JamCrc(GetParam().Text), GetParam().Crc);
  EXPECT_EQ(jam_check::Crc(GetParam().Text), GetParam().Crc);
}

// The three spellings of "all" must agree because of the case folding. The empty text feeds in no
// byte, and with no final inversion the start value 0xffffffff comes out unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, JamCrcTest,
                         testing::Values(CrcRow{"All", 0xc4e78e22},
                                         CrcRow{"ALL", 0xc4e78e22},
                                         CrcRow{"all", 0xc4e78e22},
                                         CrcRow{"", 0xffffffff}));

TEST(JamCrc, LeavesEightBitLettersAsTheyAre) {
  // A signed char would sign-extend these bytes into the table index.
  for (const char* text : {"J\x94rg M\x81ller", "\x80\xff\x90", "Caf\x82"})
    EXPECT_EQ(JamCrc(text), jam_check::Crc(text)) << text;
  // In code page 437 these two bytes are the capital and the small a with diaeresis, so a
  // locale-aware lower-casing would make the two sums equal.
  EXPECT_NE(JamCrc("\x8e"), JamCrc("\x84"));  // no case folding beyond A-Z
}

// 1991-03-07 09:05 as JAM keeps a local date: the local time's fields counted as seconds.
constexpr std::uint32_t kMarch7 = 668336700;
// 1991-07-07 09:05, exactly 122 days (10540800 seconds) after kMarch7. The hour that summer time
// takes away does not show, since the clock's fields are counted and not the time elapsed.
constexpr std::uint32_t kJuly7 = 678877500;

TEST_F(JamTest, PostsEveryFieldAndKludgeAsALocalMessage) {
  CreateArea();
  ImportMessage summer;
  summer.To = "All";
  summer.Subject = "NEW      TXT";
  summer.Date = "07/07/91";
  summer.Privacy = "PUBLIC";
  // Bytes above 0x7f must arrive unchanged, and the empty last line must still get its own CR: the
  // text expected below ends in two.
  summer.Body = {"\x82t\xE9 \xB3\xDB", ""};
  RunOutput run = Import({ImportMessage{}, summer}, {"FTN_ADDRESS=2:200/1"});
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  // The structure is checked before the contents, since reading messages from a malformed area
  // would only give misleading failures.
  ASSERT_EQ(jam_check::CheckJamArea(base_), "");
  std::vector<jam_check::Message> messages = jam_check::ReadMessages(base_);
  ASSERT_EQ(messages.size(), 2u);
  const jam_check::Message& m = messages[0];
  EXPECT_EQ(m.Number, 1u);
  EXPECT_EQ(m.Attribute, kJamLocal | kJamPrivate);
  EXPECT_EQ(m.DateWritten, kMarch7);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // timegm turns the local fields into seconds without applying a zone, the same count JAM keeps.
  // The message was processed before this moment, hence a tolerance of 60 seconds instead of
  // equality.
  EXPECT_LE(static_cast<long long>(timegm(&local)) - m.DateProcessed, 60);
  EXPECT_EQ(Subfield(m, kJamOriginAddress), "2:200/1");
  EXPECT_EQ(Subfield(m, kJamSenderName), "PROCLAM V1.1");
  EXPECT_EQ(Subfield(m, kJamReceiverName), "SYSOP");
  EXPECT_EQ(Subfield(m, kJamSubject), "ALPHA    ZIP");
  EXPECT_EQ(Subfield(m, kJamPid), "msgimport " PROGRAM_VERSION);
  EXPECT_EQ(Subfield(m, kJamKludge), "CHRS: CP437 2");
  // The offset belongs to the message's own date, not to the day of the run: standard time for
  // March here, daylight time for the July message below.
  EXPECT_EQ(Subfield(m, kJamTzUtc), "-0500");
  EXPECT_EQ(m.Text,
            "The Size of the Following File has Changed:\r\r"
            "ALPHA    ZIP    12346   3-05-91  10:15a\r\r");
  const jam_check::Message& second = messages[1];
  EXPECT_EQ(second.Number, 2u);
  EXPECT_EQ(second.Attribute, kJamLocal);
  EXPECT_EQ(second.DateWritten, kJuly7);
  EXPECT_EQ(Subfield(second, kJamTzUtc), "-0400");
  EXPECT_EQ(Subfield(second, kJamReceiverName), "All");
  EXPECT_EQ(second.Text, "\x82t\xE9 \xB3\xDB\r\r");
  // The MSGIDs: the address and consecutive serials.
  std::string first_id = Subfield(m, kJamMsgId), second_id = Subfield(second, kJamMsgId);
  // Eight characters for the address and its space, then a serial of eight hexadecimal digits.
  ASSERT_EQ(first_id.size(), 16u);
  EXPECT_EQ(first_id.substr(0, 8), "2:200/1 ");
  EXPECT_EQ(std::stoul(second_id.substr(8), nullptr, 16),
            std::stoul(first_id.substr(8), nullptr, 16) + 1);
  // The header's CRC covers the whole MSGID, address and serial together.
  EXPECT_EQ(m.MsgIdCrc, JamCrc(first_id));
  // The fixed header: one change, two active messages.
  std::string jhr = ReadFileBytes(base_ + ".jhr");
  // Two messages in one run count as a single modification, because the counter is written once
  // after the whole batch is appended.
  EXPECT_EQ(jam_check::Le32(jhr, 8), 1u);
  EXPECT_EQ(jam_check::Le32(jhr, 12), 2u);
  // The area is asked for in capitals though its files are in lower case.
  RunOutput high = RunProgram({MsgHighProgram(), "FILES", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "2\r\n");
}

TEST_F(JamTest, WithoutAnAddressPostsNoMsgId) {
  CreateArea();
  RunOutput run = Import({ImportMessage{}}, {"FTN_ADDRESS"});
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  std::vector<jam_check::Message> messages = jam_check::ReadMessages(base_);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Subfield(messages[0], kJamMsgId), "(none)");
  EXPECT_EQ(Subfield(messages[0], kJamOriginAddress), "(none)");
  // The same value as JamCrc of an empty text, so a missing MSGID does not look like CRC zero.
  EXPECT_EQ(messages[0].MsgIdCrc, 0xffffffffu);
  // The character set kludge does not depend on an address being known.
  EXPECT_EQ(Subfield(messages[0], kJamKludge), "CHRS: CP437 2");
}

// The first run uses up two serials, so a later run within the same second would repeat one of
// them if it went by the clock alone.
TEST_F(JamTest, SerialsGoOnAboveTheAreasOwnEvenWhenTheClockIsBehind) {
  CreateArea();
  ASSERT_EQ(Import({ImportMessage{}, ImportMessage{}}, {"FTN_ADDRESS=2:200/1"}).Status,
            0);
  // Another system's MSGID with a larger serial does not count.
  ASSERT_EQ(Import({ImportMessage{}}, {"FTN_ADDRESS=1:1/1"}).Status, 0);
  ASSERT_EQ(Import({ImportMessage{}}, {"FTN_ADDRESS=2:200/1"}).Status, 0);
  std::vector<jam_check::Message> messages = jam_check::ReadMessages(base_);
  ASSERT_EQ(messages.size(), 4u);
  std::set<std::string> ids;
  for (const auto& m : messages) ids.insert(Subfield(m, kJamMsgId));
  EXPECT_EQ(ids.size(), 4u);
  // Comparing the strings compares the serials, as the address is the same and the serials have a
  // fixed width. Message 2 is left out because it carries the other address.
  EXPECT_GT(Subfield(messages[3], kJamMsgId), Subfield(messages[1], kJamMsgId));
}

TEST_F(JamTest, TheAreaIsFoundIgnoringCaseAndNumbersGoOnFromTheBaseNumber) {
  CreateArea("FILES");
  // A base renumbered to 100 with an empty slot: 100, (101 empty), 102.
  std::string jhr = ReadFileBytes(ws_.Path("FILES.jhr"));
  // Offset 20 holds the base number's low byte. A new area starts at 1, so the other three bytes
  // are zero and the number becomes exactly 100.
  jhr[20] = 100;
  WriteFileBytes(ws_.Path("FILES.jhr"), jhr);
  base_ = ws_.Dir + "/FILES";
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  // An index record of eight 0xff bytes is an empty slot; as record 1 it takes up number 101.
  std::string jdx = ReadFileBytes(base_ + ".jdx") + std::string(8, '\xff');
  WriteFileBytes(base_ + ".jdx", jdx);
  RunOutput run = Import({ImportMessage{}});
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  std::vector<jam_check::Message> messages = jam_check::ReadMessages(base_);
  // The reader skips the empty slot, so there are two messages for three index records, and the
  // second one is record 2: 100 + 2 = 102.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].Number, 102u);
  // The same area by a full path with a DOS drive letter in front and the name in the other case.
  // The highest number is 100 + 3 - 1 = 102.
  RunOutput high =
      RunProgram({MsgHighProgram(), "C:" + ws_.Dir + "/files", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "102\r\n");
}

TEST_F(JamTest, AnEmptyAreaIsNumberZeroAndANewAreaHasItsFourFiles) {
  CreateArea();
  EXPECT_EQ(NamesIn(ws_.Dir), (std::vector<std::string>{"AREA", "files.jdt", "files.jdx",
                                                        "files.jhr", "files.jlr"}));
  std::string jhr = ReadFileBytes(base_ + ".jhr");
  ASSERT_EQ(jhr.size(), 1024u);
  EXPECT_EQ(jam_check::Le32(jhr, 16), 0xffffffffu);  // no password
  EXPECT_EQ(jam_check::Le32(jhr, 20), 1u);           // base number
  // With no index records the formula gives 1 + 0 - 1 = 0, which is a valid answer and not an
  // error.
  RunOutput high = RunProgram({MsgHighProgram(), "files", "HIGHNUM.TXT"}, ws_.Dir);
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), "0\r\n");
}

struct RefusedRow {
  const char* Name;
  std::vector<std::string> Argv;  // after msgimport
  std::string Stderr;
};

using test_rows::PrintTo;

// JamTest is a plain fixture, so the parameter comes in through WithParamInterface; TestWithParam
// would bring a second testing::Test base.
class JamRefusedTest : public JamTest, public testing::WithParamInterface<RefusedRow> {};

// A typo never makes an area: only --create-jam does, and never over another.
TEST_P(JamRefusedTest, ChangesNothing) {
  CreateArea();
  std::filesystem::create_directories(ws_.Path("MSGAREA"));
  WriteFileBytes(ws_.Path("FILEMESS.UTI"), ImportText({ImportMessage{}}));
  // Taken after the set-up is complete, so that any difference later comes from the run itself.
  std::vector<std::string> before = NamesIn(ws_.Dir);
  std::string bytes = AreaBytes();
  std::vector<std::string> argv = GetParam().Argv;
  argv.insert(argv.begin(), MsgImportProgram());
  RunOutput run = RunProgram(argv, ws_.Dir);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, GetParam().Stderr);
  EXPECT_EQ(NamesIn(ws_.Dir), before);
  EXPECT_EQ(AreaBytes(), bytes);
}

// The typo row must fail although a similar name exists. The create rows give names differing in
// case from what is on disk, and must still meet the existing area instead of making a second one
// beside it.
INSTANTIATE_TEST_SUITE_P(
    Calls, JamRefusedTest,
    testing::Values(
        RefusedRow{"Typo",
                   {"fiels", "FILEMESS.UTI"},
                   "msgimport: the message area fiels: No such file or directory; no "
                   "message posted\n"},
        RefusedRow{"CreateOverJam",
                   {"--create-jam", "FILES"},
                   "msgimport: the JAM area files.jhr exists already; no area made\n"},
        RefusedRow{"CreateOverMsg",
                   {"--create-jam", "msgarea"},
                   "msgimport: msgarea is a *.MSG area already; no area made\n"}),
    test_rows::ByRowName());

TEST_F(JamTest, ALockedAreaIsWaitedForThenLeftAlone) {
  CreateArea();
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  std::string bytes = AreaBytes();
  {
    // Held until the end of this block; the last import relies on its release there.
    HeldLock lock(base_ + ".jhr");
    RunOutput run = Import({ImportMessage{}, ImportMessage{}}, {"MSGBASE_LOCK_WAIT=1"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Stderr,
              "msgimport: files"
              ".jhr is locked by another program; gave up after 1 seconds; "
              "no message posted\n");
    EXPECT_EQ(AreaBytes(), bytes);
    // A reader is kept out as well, and with no wait it gives up at once. It must not leave an
    // output file, or a caller could take its contents for a number.
    RunOutput high = RunProgram({MsgHighProgram(), "files", "HIGHNUM.TXT"}, ws_.Dir, 0,
                                {"MSGBASE_LOCK_WAIT=0"});
    EXPECT_EQ(high.Status, 1);
    EXPECT_FALSE(std::filesystem::exists(ws_.Path("HIGHNUM.TXT")));
  }
  // Released, the same import goes through.
  RunOutput run = Import({ImportMessage{}, ImportMessage{}}, {"MSGBASE_LOCK_WAIT=1"});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  // One message from the start and two from the last import; the run that gave up added none.
  EXPECT_EQ(jam_check::ReadMessages(base_).size(), 3u);
}

TEST_F(JamTest, AFullDiskAtAnyByteLeavesTheAreaAsItWas) {
  CreateArea();
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  std::string bytes = AreaBytes();
  long long before = static_cast<long long>(ReadFileBytes(base_ + ".jhr").size());
  // The header file is the largest; a limit anywhere below its new size stops the run.
  // (The limit holds for standard error too: the report needs 100 bytes.)
  for (long long limit = 100; limit < before + 700; limit += 7) {
    SCOPED_TRACE(limit);
    RunOutput run =
        Import({ImportMessage{}, ImportMessage{}, ImportMessage{}}, {}, limit);
    if (run.Status == 0) {
      EXPECT_EQ(jam_check::ReadMessages(base_).size(), 4u);
      // The import has to lengthen the header file, so no limit below its old size can let it
      // succeed.
      EXPECT_GE(limit, before);
      return;
    }
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Stderr.find("File too large; no message posted\n"), std::string::npos)
        << run.Stderr;
    // Every round starts from the area the last one left, so the test stops at the first
    // difference rather than carry damage into later rounds.
    ASSERT_EQ(AreaBytes(), bytes);
  }
  ADD_FAILURE() << "no limit let the import through";
}

TEST_F(JamTest, ADamagedAreaIsRefusedUntouched) {
  CreateArea();
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  // The index names a header past the end of the header file.
  std::string jdx = ReadFileBytes(base_ + ".jdx");
  // The added record keeps a real CRC and gets the little-endian offset 00 00 01 00, which is
  // 65536. The explicit length 4 is needed because the literal begins with a zero byte.
  WriteFileBytes(base_ + ".jdx",
                 jdx + jdx.substr(0, 4) + std::string("\x00\x00\x01\x00", 4));
  std::string bytes = AreaBytes();
  RunOutput run = Import({ImportMessage{}});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr,
            "msgimport: the JAM area files"
            ".jhr is damaged: the header of index record 1 (offset 65536) "
            "is missing; no message posted\n");
  EXPECT_EQ(AreaBytes(), bytes);
  // Mended for the check that follows the test.
  WriteFileBytes(base_ + ".jdx", jdx);
}

struct JamCycleRow {
  const char* Name;
  // Eight bits, since the test stores it in the single byte at offset 20.
  std::uint8_t BaseNumber;  // the fixed header's
  bool Used;                // a message and an empty slot are in the area before the runs
};

class JamCycleTest : public JamTest, public testing::WithParamInterface<JamCycleRow> {};

// The announcer's numbers are the area's: the base number plus the index record, empty
// slots counted, from the first message of a new area on.
TEST_P(JamCycleTest, TheAnnouncerPostsUnderTheNumbersItGaveThem) {
  const JamCycleRow& r = GetParam();
  std::filesystem::create_directories(ws_.Path("JAM"));
  CreateArea("JAM/files");
  base_ = ws_.Path("JAM/files");
  area_name_ = "JAM/files";
  std::string jhr = ReadFileBytes(base_ + ".jhr");
  jhr[20] = static_cast<char>(r.BaseNumber);
  WriteFileBytes(base_ + ".jhr", jhr);
  long long first = r.BaseNumber;
  if (r.Used) {
    ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
    WriteFileBytes(base_ + ".jdx",
                   ReadFileBytes(base_ + ".jdx") + std::string(8, '\xff'));
    // The message and the empty slot take two numbers: from base 100 they are 100 and 101, and the
    // announcer's first is 102.
    first += 2;
  }
  // The announcer is given the area by a DOS path, with a backslash and other letter case than on
  // disk. Its rows hold receiver, sender, subject and number, in that order.
  auto announced = RunAnnouncerCycle(ws_, "jam\\FILES");
  ASSERT_EQ(announced.size(), 3u);
  std::vector<jam_check::Message> messages = jam_check::ReadMessages(base_);
  ASSERT_EQ(messages.size(), announced.size() + (r.Used ? 1 : 0));
  // Drops the message imported beforehand, if there is one, so that index i means the same message
  // in both lists.
  messages.erase(messages.begin(), messages.end() - 3);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(messages[i].Number, first + static_cast<long long>(i));
    EXPECT_EQ(announced[i][3], std::to_string(messages[i].Number));
    EXPECT_EQ(Subfield(messages[i], kJamReceiverName), announced[i][0]);
    EXPECT_EQ(Subfield(messages[i], kJamSenderName), announced[i][1]);
    EXPECT_EQ(Subfield(messages[i], kJamSubject), announced[i][2]);
    EXPECT_EQ(messages[i].DateWritten, kMarch7);
    EXPECT_EQ(messages[i].Text, BodyText(announced[i]));
  }
  RunOutput high = RunProgram({MsgHighProgram(), "JAM/files", "HIGHNUM.TXT"}, ws_.Dir);
  // The last of three consecutive numbers: 3 in the new area, 104 in the used one.
  EXPECT_EQ(ReadFileBytes(ws_.Path("HIGHNUM.TXT")), std::to_string(first + 2) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Areas, JamCycleTest,
                         testing::Values(JamCycleRow{"NewArea", 1, false},
                                         JamCycleRow{"UsedAreaFromBase100", 100, true}),
                         test_rows::ByRowName());

}  // namespace

}  // namespace msgbase
