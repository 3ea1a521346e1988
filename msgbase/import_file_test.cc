/*
 * Builds import texts in memory and checks what ParseImportText makes of them, then checks through
 * scratch files what ReadImportFile adds. A default ImportMessage, written out by ImportText, is
 * the valid starting point; a test changes a field or cuts lines off so that one thing differs.
 * Two row tables drive the parser: good rows must give one message, bad rows must give one exact
 * report and no message. The file tests cover the Ctrl-Z end, the DOS error numbers, and the split
 * between a file that cannot be read and one that is read but refused.
 */
#include "import_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "msgbase_runs.h"
#include "test_rows.h"

namespace msgbase {

namespace {

using msgbase_test::ImportMessage;
using msgbase_test::ImportText;

// The second message differs from the default one in subject, date and body, so a value carried
// over from the first message would show. Its number "43" is in no expectation, because the parser
// does not keep the fourth header line.
TEST(ParseImportText, KeepsTheHeaderAndTheBodyOfEveryMessage) {
  ImportMessage news;
  news.Subject = "NEW     TXT";
  news.Number = "43";
  news.Date = "12/31/99";
  news.Time = "23:59";
  news.Body = {"There is a NEW File in the C:\\RELAY\\DWNLDS Directory",
               "",
               "The File is :",
               "NEW      TXT       10   3-06-91  10:15a",
               "Space Available in K-Bytes : 5120",
               ""};
  std::vector<StoredMessage> messages;
  ASSERT_EQ(ParseImportText(ImportText({ImportMessage{}, news}), messages), "");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].To, "SYSOP");
  EXPECT_EQ(messages[0].From, "PROCLAM V1.1");
  EXPECT_EQ(messages[0].Subject, "ALPHA    ZIP");
  EXPECT_EQ(messages[0].DateTime, "07 Mar 91  09:05:00");
  EXPECT_EQ(messages[0].Attribute, kPrivate | kLocal);
  // One CR ends each body line, so the empty line between two texts shows as "\r\r". The "TEXT:"
  // line is not part of the stored text.
  EXPECT_EQ(messages[0].Text,
            "The Size of the Following File has Changed:\r\r"
            "ALPHA    ZIP    12346   3-05-91  10:15a\r\r");
  EXPECT_EQ(messages[1].Subject, "NEW     TXT");
  EXPECT_EQ(messages[1].DateTime, "31 Dec 99  23:59:00");
  EXPECT_EQ(messages[1].Text,
            "There is a NEW File in the C:\\RELAY\\DWNLDS Directory\r\rThe File is "
            ":\rNEW      TXT       10   3-06-91  10:15a\rSpace Available in K-Bytes : "
            "5120\r\r");
}

// Name becomes part of the test's name, Bytes is the whole import text, and the other fields are
// what the single message must hold.
struct GoodRow {
  const char* Name;
  std::string Bytes;
  std::string Subject;
  std::uint16_t Attribute;
  std::string Text;
};

using test_rows::PrintTo;

class GoodImportTest : public testing::TestWithParam<GoodRow> {};

TEST_P(GoodImportTest, GivesOneMessage) {
  const GoodRow& r = GetParam();
  std::vector<StoredMessage> messages;
  ASSERT_EQ(ParseImportText(r.Bytes, messages), "");
  // Has to stop the test when it fails, since the lines below index the first message.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Subject, r.Subject);
  EXPECT_EQ(messages[0].Attribute, r.Attribute);
  EXPECT_EQ(messages[0].Text, r.Text);
}

// Leaves the "TEXT:" line out, so the first body line stands directly after the eight header
// lines.
ImportMessage Version1() {
  ImportMessage m;
  m.TextLine = false;
  return m;
}

// Private comes from an eighth line that is exactly "PRIVATE"; with another word there the message
// is still accepted, as Local alone.
ImportMessage Public() {
  ImportMessage m;
  m.Privacy = "PUBLIC";
  return m;
}

// Puts bytes above 0x7F in both subject and body. The body's second, empty line is why the
// expected text ends in two CRs.
ImportMessage Cp437Body() {
  ImportMessage m;
  m.Subject = "CAF\x90     TXT";
  m.Body = {"\x82t\xE9 \xB3\xDB long line " + std::string(150, 'x'), ""};
  return m;
}

// The default body as it is stored. The Version1 and Public rows share it: neither a missing
// "TEXT:" line nor another privacy word may change the text.
const std::string kSizeText =
    "The Size of the Following File has Changed:\r\rALPHA    ZIP    12346   3-05-91  "
    "10:15a\r\r";

INSTANTIATE_TEST_SUITE_P(
    Files, GoodImportTest,
    testing::Values(
        // Without "TEXT:" (UTI version 1) the body follows "PRIVATE" at once.
        GoodRow{"Version1", ImportText({Version1()}), "ALPHA    ZIP", kPrivate | kLocal,
                kSizeText},
        GoodRow{"Public", ImportText({Public()}), "ALPHA    ZIP", kLocal, kSizeText},
        // Code page 437 bytes pass as they are; a body line is not cut at 80.
        GoodRow{"Cp437", ImportText({Cp437Body()}), "CAF\x90     TXT", kPrivate | kLocal,
                "\x82t\xE9 \xB3\xDB long line " + std::string(150, 'x') + "\r\r"},
        // A lone LF is an ordinary character; CR alone ends a line as CR LF does.
        GoodRow{"CrOnly",
                "SYSOP\rPROCLAM V1.1\rA\r1\r0\r03/07/91\r09:05\rPRIVATE\rone\ntwo\r\xFF",
                "A", kPrivate | kLocal, "one\ntwo\r"},
        // An empty body.
        GoodRow{"EmptyBody",
                CrLf({"SYSOP", "PROCLAM V1.1", "A", "1", "0", "03/07/91", "09:05",
                      "PRIVATE", "TEXT:", "\xFF"}),
                "A", kPrivate | kLocal, ""}),
    test_rows::ByRowName());

// With no bytes no line is taken, so no message has begun and the end of the file is no error.
TEST(ParseImportText, AnEmptyFileHoldsNoMessage) {
  std::vector<StoredMessage> messages;
  EXPECT_EQ(ParseImportText("", messages), "");
  EXPECT_TRUE(messages.empty());
}

// The report is compared whole, so a changed wording or a line number off by one fails the row.
struct BadRow {
  const char* Name;
  std::string Bytes;
  std::string Problem;  // the report, whole
};

class BadImportTest : public testing::TestWithParam<BadRow> {};

// In rows that begin with kOne the first message parses well before the fault is met; the empty
// list shows that it is not handed out either.
TEST_P(BadImportTest, IsRefusedWholeWithWhatAndWhere) {
  const BadRow& r = GetParam();
  std::vector<StoredMessage> messages;
  EXPECT_EQ(ParseImportText(r.Bytes, messages), r.Problem);
  EXPECT_TRUE(messages.empty());
}

// A valid message with one string field replaced, chosen by member pointer. The rest stays valid,
// so the report can be about that field alone.
ImportMessage With(std::string ImportMessage::*field, std::string value) {
  ImportMessage m;
  m.*field = std::move(value);
  return m;
}

// The first n lines of a text of CR LF lines.
const std::string kOne = ImportText({ImportMessage{}});  // 14 lines

INSTANTIATE_TEST_SUITE_P(
    Files, BadImportTest,
    testing::Values(
        BadRow{"HeaderCutByTheEnd", FirstLines(kOne, 5),
               "message 1 (from line 1): the header is cut short after 5 of its 8 lines"},
        BadRow{"HeaderCutByTheEndLine", FirstLines(kOne, 7) + "\xFF\r\n",
               "message 1 (from line 1): the header is cut short after 7 of its 8 lines"},
        BadRow{"SecondHeaderCut", kOne + FirstLines(kOne, 2),
               "message 2 (from line 15): the header is cut short after 2 of its 8 "
               "lines"},
        BadRow{"NoEndLine", FirstLines(kOne, 13),
               "message 1 (from line 1): no end line (the single byte 0xFF) before the "
               "end of the file"},
        BadRow{"LastOfThreeWithoutEndLine", kOne + kOne + FirstLines(kOne, 12),
               "message 3 (from line 29): no end line (the single byte 0xFF) before the "
               "end of the file"},
        // An end line with more on it is no end line.
        BadRow{"EndLineWithBlank", FirstLines(kOne, 13) + "\xFF \r\n",
               "message 1 (from line 1): no end line (the single byte 0xFF) before the "
               "end of the file"},
        // A blank line after the last message begins another one.
        BadRow{"TrailingEmptyLine", kOne + "\r\n",
               "message 2 (from line 15): the header is cut short after 1 of its 8 "
               "lines"},
        BadRow{"DateWithDashes", ImportText({With(&ImportMessage::Date, "03-07-91")}),
               "line 6: the date \"03-07-91\" is not MM/DD/YY"},
        BadRow{"Month13", ImportText({With(&ImportMessage::Date, "13/07/91")}),
               "line 6: the date \"13/07/91\" is not MM/DD/YY"},
        BadRow{"Day0", ImportText({With(&ImportMessage::Date, "03/00/91")}),
               "line 6: the date \"03/00/91\" is not MM/DD/YY"},
        // A day the month does not have; February 29 only in a leap year.
        BadRow{"February30", ImportText({With(&ImportMessage::Date, "02/30/27")}),
               "line 6: the date \"02/30/27\" is not MM/DD/YY"},
        BadRow{"February29NoLeapYear",
               ImportText({With(&ImportMessage::Date, "02/29/27")}),
               "line 6: the date \"02/29/27\" is not MM/DD/YY"},
        BadRow{"April31", ImportText({With(&ImportMessage::Date, "04/31/91")}),
               "line 6: the date \"04/31/91\" is not MM/DD/YY"},
        BadRow{"FourDigitYear", ImportText({With(&ImportMessage::Date, "03/07/1991")}),
               "line 6: the date \"03/07/1991\" is not MM/DD/YY"},
        BadRow{"Hour24", ImportText({With(&ImportMessage::Time, "24:00")}),
               "line 7: the time \"24:00\" is not HH:MM"},
        BadRow{"TimeWithSeconds", ImportText({With(&ImportMessage::Time, "09:05:00")}),
               "line 7: the time \"09:05:00\" is not HH:MM"},
        BadRow{"EmptyTime", ImportText({With(&ImportMessage::Time, "")}),
               "line 7: the time \"\" is not HH:MM"},
        BadRow{"LongAddressee",
               ImportText({With(&ImportMessage::To, std::string(36, 'T'))}),
               "line 1: the addressee \"" + std::string(36, 'T') +
                   "\" has 36 characters; a stored message holds 35"},
        BadRow{"LongSender",
               ImportText({With(&ImportMessage::From, std::string(40, 'F'))}),
               "line 2: the sender \"" + std::string(40, 'F') +
                   "\" has 40 characters; a stored message holds 35"},
        BadRow{"LongSubject",
               ImportText({With(&ImportMessage::Subject, std::string(72, 'S'))}),
               "line 3: the subject \"" + std::string(72, 'S') +
                   "\" has 72 characters; a stored message holds 71"},
        // The text of a stored message ends at its first NUL.
        BadRow{"NulInBody",
               kOne + ImportText({With(&ImportMessage::Number, std::string("4\0"
                                                                           "3",
                                                                           3))}),
               "line 18: a NUL byte, which a stored message cannot hold"},
        // The bounds: a line, and a message of many lines that fit.
        BadRow{"LineTooLong",
               kOne + ImportText({With(&ImportMessage::Subject,
                                       std::string(kMostLineLength + 1, 'S'))}),
               "line 17: longer than 65535 characters"},
        BadRow{
            "MessageTooLong",
            kOne +
                [] {
                  ImportMessage m;
                  // 1048576 / 1000 + 1 gives 1049 lines of 999 characters, each counted as 1000
                  // with its line end: 1049000 in all, above the bound. Each line is far below
                  // kMostLineLength, so the message bound is what refuses the text.
                  m.Body.assign(kMostMessageLength / 1000 + 1, std::string(999, 'b'));
                  return ImportText({m});
                }(),
            "message 2 (from line 15): longer than 1048576 characters"}),
    test_rows::ByRowName());

// The accepted side of two limits in the bad rows: 65535 characters pass where 65536 are refused,
// and February 29 passes in year 28, which divides by four, but not in 27.
TEST(ParseImportText, TakesTheLongestLineAndALeapDay) {
  ImportMessage m;
  m.Date = "02/29/28";
  m.Body = {std::string(kMostLineLength, 'x')};
  std::vector<StoredMessage> messages;
  ASSERT_EQ(ParseImportText(ImportText({m}), messages), "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].DateTime, "29 Feb 28  09:05:00");
  EXPECT_EQ(messages[0].Text, std::string(kMostLineLength, 'x') + "\r");
}

TEST(ReadImportFile, EndsAtTheFirstCtrlZ) {
  ScratchDir scratch("msgbase-import");
  const std::string& dir = scratch.Root;
  // The hex escape ends at the "g", which is no hex digit. Were the text after Ctrl-Z read, it
  // would begin a second message and the file would be refused. The file is then opened by its
  // name in lower case.
  WriteFileBytes(dir + "/FILEMESS.UTI", kOne + "\x1Agarbage");
  std::vector<StoredMessage> messages;
  std::string problem;
  ASSERT_EQ(ReadImportFile(dir + "/filemess.uti", messages, problem), 0);
  EXPECT_EQ(problem, "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Subject, "ALPHA    ZIP");
}

// A refused file still returns 0, since reading it succeeded; the reason is in problem. The whole
// first message is dropped along with the cut second one.
TEST(ReadImportFile, RefusesWhatItChecksAsTheTextIs) {
  ScratchDir scratch("msgbase-import");
  WriteFileBytes(scratch.Root + "/FILEMESS.UTI", kOne + FirstLines(kOne, 3));
  std::vector<StoredMessage> messages;
  std::string problem;
  ASSERT_EQ(ReadImportFile(scratch.Root + "/FILEMESS.UTI", messages, problem), 0);
  EXPECT_EQ(problem,
            "message 2 (from line 15): the header is cut short after 3 of its 8 lines");
  EXPECT_TRUE(messages.empty());
}

// What is no regular file is not read at all: a device or a FIFO would never end.
TEST(ReadImportFile, GivesTheDosErrorOfWhatIsNoFile) {
  ScratchDir scratch("msgbase-import");
  const std::string& dir = scratch.Root;
  // No program writes to this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((dir + "/FIFO.UTI").c_str(), 0644), 0);
  std::vector<StoredMessage> messages;
  std::string problem;
  for (const auto& [name, error] :
       std::vector<std::pair<std::string, int>>{{dir + "/FILEMESS.UTI", 2},
                                                {dir + "/NODIR/FILEMESS.UTI", 3},
                                                {dir + "/FIFO.UTI", 5},
                                                {"/dev/zero", 5},
                                                {dir, 5}}) {
    // The DOS numbers are 2 for file not found, 3 for path not found and 5 for access denied. A
    // failed read is told by the return value alone, so problem stays empty.
    EXPECT_EQ(ReadImportFile(name, messages, problem), error) << name;
    EXPECT_EQ(problem, "") << name;
  }
}

}  // namespace

}  // namespace msgbase
