/*
 * Checks the kludge lines that an import puts before a message's text, from their parts up to the
 * whole program. The address setting, the serial of a MSGID, the UTC offset and the joined lines
 * are tested by direct calls; the last test runs the import program on an area that already holds
 * messages. The address and zone tests hand over their input through the process environment,
 * which every test in the program shares, so they also clear or restore it. The last test gives
 * its variables to the child program instead.
 */
#include "kludges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "msgbase_runs.h"
#include "stored_message.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

struct AddressRow {
  const char* Value;
  bool Valid;
};

void PrintTo(const AddressRow& row, std::ostream* os) { *os << '"' << row.Value << '"'; }

class AddressSettingTest : public testing::TestWithParam<AddressRow> {};

TEST_P(AddressSettingTest, AcceptsOnlyAFidoNetAddress) {
  setenv(kAddressVariable, GetParam().Value, 1);
  std::string address;
  std::string problem = ReadAddressSetting(address);
  unsetenv(kAddressVariable);
  if (GetParam().Valid) {
    EXPECT_EQ(problem, "");
    EXPECT_EQ(address, GetParam().Value);
  } else {
    // The refusal quotes the value as given, and the address comes back empty rather than half
    // read.
    EXPECT_EQ(problem, std::string("FTN_ADDRESS \"") + GetParam().Value +
                           "\" is no FidoNet address (zone:net/node, as 2:200/1)");
    EXPECT_EQ(address, "");
  }
}

// The refused rows lack a part (2:200 the node, 200/1 the zone), end right after the mark that
// opens a point or domain, hold a blank, or have a six-digit node.
INSTANTIATE_TEST_SUITE_P(
    Values, AddressSettingTest,
    testing::Values(AddressRow{"", true}, AddressRow{"2:200/1", true},
                    AddressRow{"2:200/1.5", true}, AddressRow{"1:261/38@fidonet", true},
                    AddressRow{"21:1/100.2@fsxnet", true}, AddressRow{"2:200", false},
                    AddressRow{"200/1", false}, AddressRow{"2:200/1 x", false},
                    AddressRow{"2:200/1.", false}, AddressRow{"2:200/1@", false},
                    AddressRow{"2:200/123456", false}, AddressRow{"2:200/1@a b", false}));

TEST(OwnSerial, ReadsTheSerialOfThisAddressOnly) {
  std::uint32_t serial = 0;
  EXPECT_TRUE(OwnSerial("2:200/1 0000beef", "2:200/1", serial));
  EXPECT_EQ(serial, 0xbeefu);
  EXPECT_TRUE(OwnSerial("2:200/1 FFFFFFFE", "2:200/1", serial));
  EXPECT_EQ(serial, 0xfffffffeu);
  // 2:200/10 begins with the characters of 2:200/1, so comparing only the start of the MSGID would
  // take a stranger's serial for an own one.
  EXPECT_FALSE(OwnSerial("2:200/10 0000beef", "2:200/1", serial));
  // The serial must have its full eight hex digits: four are too few, and the g below is no hex
  // digit.
  EXPECT_FALSE(OwnSerial("2:200/1 beef", "2:200/1", serial));
  EXPECT_FALSE(OwnSerial("2:200/1 0000beeg", "2:200/1", serial));
}

TEST(FirstSerial, IsTheClockOrAboveTheLargestOwnSerial) {
  EXPECT_EQ(FirstSerial({}, "2:200/1", 1000), 1000u);
  // 0x3e8 is 1000, the same as the clock, so the next serial is 1001; the ffffffff belongs to
  // another address and does not count. Below, 0x64 is 100, under the clock, so the clock's 1000
  // stands.
  EXPECT_EQ(FirstSerial({"2:200/1 000003e8", "1:1/1 ffffffff"}, "2:200/1", 1000), 1001u);
  EXPECT_EQ(FirstSerial({"2:200/1 00000064"}, "2:200/1", 1000), 1000u);
}

struct ZoneRow {
  const char* Zone;
  std::string TzUtc;
};

void PrintTo(const ZoneRow& row, std::ostream* os) { *os << row.Zone; }

class TzUtcTest : public testing::TestWithParam<ZoneRow> {};

TEST_P(TzUtcTest, IsTheOffsetAtTheWrittenTime) {
  // Copied into a string, because the setenv below may invalidate what getenv points to.
  std::string old = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
  setenv("TZ", GetParam().Zone, 1);
  tzset();
  std::tm written;
  ASSERT_TRUE(MessageDateFields("07 Mar 91  09:05:00", written));
  // The offset must be that of the written date, whatever the season when the test runs: on 7
  // March 1991 neither summer time rule below has begun, the earlier one starting on 10 March.
  Kludges k = MakeKludges("", 0, written);
  if (old.empty())
    unsetenv("TZ");
  else
    setenv("TZ", old.c_str(), 1);
  tzset();
  EXPECT_EQ(k.TzUtc, GetParam().TzUtc);
}

// A TZ value counts hours west of Greenwich as positive, the reverse of TZUTC: EST5 gives -0500
// and ACST-9:30 gives 0930, without a plus sign.
INSTANTIATE_TEST_SUITE_P(Zones, TzUtcTest,
                         testing::Values(ZoneRow{"UTC0", "0000"},
                                         ZoneRow{"EST5EDT,M3.2.0,M11.1.0", "-0500"},
                                         ZoneRow{"CET-1CEST,M3.5.0,M10.5.0/3", "0100"},
                                         ZoneRow{"ACST-9:30", "0930"},
                                         ZoneRow{"NST3:30", "-0330"}));

TEST(KludgeLines, PutTheMsgIdFirstAndEndEachLineWithCr) {
  Kludges k{"2:200/1 0000beef", "msgimport 1.1.0", "CP437 2", "-0500"};
  // The literal is split before CHRS because a hex escape takes in every hex digit that follows:
  // \x01C would be read as the one byte 0x1C.
  EXPECT_EQ(KludgeLines(k),
            "\x01MSGID: 2:200/1 0000beef\r\x01PID: msgimport 1.1.0\r\x01"
            "CHRS: CP437 2\r\x01TZUTC: -0500\r");
  // Without a MSGID its line is left out whole, and the others keep their order.
  k.MsgId.clear();
  EXPECT_EQ(KludgeLines(k),
            "\x01PID: msgimport 1.1.0\r\x01"
            "CHRS: CP437 2\r\x01TZUTC: -0500\r");
}

// In a *.MSG area the serials go on from the newest own MSGID of the area.
TEST(MsgImport, NumbersTheMsgIdsOfAMsgAreaOnFromItsNewestOwn) {
  Workspace ws = MakeWorkspace("msgbase-kludges");
  StoredMessage newest;
  newest.DateTime = "01 Jan 91  08:00:00";
  // So high a serial lies above the clock's seconds until 2106, so the result can only come from
  // this message.
  newest.Text = "\x01MSGID: 2:200/1 fffffff0\rhello\r";
  WriteFileBytes(Area(ws) + "/3.msg", EncodeMessage(newest));
  StoredMessage foreign = newest;
  foreign.Text = "\x01MSGID: 1:1/1 ffffffff\rhi\r";
  WriteFileBytes(Area(ws) + "/4.msg", EncodeMessage(foreign));
  WriteFileBytes(ws.Path("FILEMESS.UTI"), ImportText({ImportMessage{}, ImportMessage{}}));
  std::vector<std::string> env = {"FTN_ADDRESS=2:200/1", "TZ=CET-1CEST,M3.5.0,M10.5.0/3"};
  RunOutput run =
      RunProgram({MsgImportProgram(), "AREA", "FILEMESS.UTI"}, ws.Dir, 0, env);
  ASSERT_EQ(run.Status, 0) << run.Stderr;
  StoredMessage posted;
  // The area's highest number is 4, so the two messages become 5.msg and 6.msg, with the serials
  // fffffff1 and fffffff2. Reading the second one shows that the serial also goes up within one
  // import.
  ASSERT_TRUE(DecodeMessage(ReadFileBytes(Area(ws) + "/6.msg"), posted));
  const std::string kExpected =
      "\x01MSGID: 2:200/1 fffffff2\r\x01PID: msgimport " PROGRAM_VERSION
      "\r\x01"
      "CHRS: CP437 2\r\x01TZUTC: 0100\rThe Size of the Following File has Changed:";
  EXPECT_EQ(posted.Text.substr(0, kExpected.size()), kExpected);
}

}  // namespace

}  // namespace msgbase
