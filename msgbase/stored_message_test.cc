/*
 * Checks the byte layout of an encoded message, its way back through DecodeMessage, and the date
 * text. The encoding tests compare raw offsets written as numbers, so a changed offset constant in
 * the code under test cannot hide itself. The message tests start from the same sample and alter
 * their own copy where a case needs it.
 */
#include "stored_message.h"

#include <gtest/gtest.h>

#include <string>

namespace msgbase {

namespace {

StoredMessage Sample() {
  StoredMessage m;
  m.From = "PROCLAM V1.1";
  m.To = "SYSOP";
  m.Subject = "ALPHA    ZIP";
  m.DateTime = "07 Mar 91  09:05:00";
  m.Attribute = kPrivate | kLocal;
  // 13 bytes: 8 letters and blanks, a CR, then 3 bytes and a CR. Two of them lie above ASCII, to
  // show that text passes through unconverted.
  m.Text = "line one\r\x82t\xE9\r";
  return m;
}

// The field at offset, up to its first NUL.
std::string FieldAt(const std::string& bytes, std::size_t offset, std::size_t size) {
  std::string field = bytes.substr(offset, size);
  return field.substr(0, field.find('\0'));
}

TEST(EncodeMessage, PutsEveryFieldAtItsOffset) {
  std::string bytes = EncodeMessage(Sample());
  // The 13 text bytes and the closing NUL follow the 190 of the header, 204 in all.
  ASSERT_EQ(bytes.size(), kHeaderSize + 13 + 1);
  EXPECT_EQ(FieldAt(bytes, 0, 36), "PROCLAM V1.1");
  EXPECT_EQ(FieldAt(bytes, 36, 36), "SYSOP");
  EXPECT_EQ(FieldAt(bytes, 72, 72), "ALPHA    ZIP");
  // The 19 characters and their NUL fill the 20-byte field exactly.
  EXPECT_EQ(bytes.substr(144, 20), std::string("07 Mar 91  09:05:00") + '\0');
  // Attribute little-endian: Private (0x0001) and Local (0x0100).
  EXPECT_EQ(bytes[186], '\x01');
  EXPECT_EQ(bytes[187], '\x01');
  // Times read, addresses, cost, reply links: all zero.
  EXPECT_EQ(bytes.substr(164, 22), std::string(22, '\0'));
  EXPECT_EQ(bytes.substr(188, 2), std::string(2, '\0'));
  // The text as given, code page 437 bytes unchanged, then one NUL.
  EXPECT_EQ(bytes.substr(kHeaderSize), std::string("line one\r\x82t\xE9\r") + '\0');
}

TEST(EncodeMessage, CutsTextsToTheirFieldsAndKeepsTheirNul) {
  StoredMessage m = Sample();
  m.From = std::string(50, 'F');
  // 36 is one more than fits, the smallest length that is cut; the other two lie well past their
  // limits.
  m.To = std::string(36, 'T');
  m.Subject = std::string(80, 'S');
  std::string bytes = EncodeMessage(m);
  ASSERT_EQ(bytes.size(), kHeaderSize + m.Text.size() + 1);
  EXPECT_EQ(bytes.substr(0, 36), std::string(35, 'F') + '\0');
  EXPECT_EQ(bytes.substr(36, 36), std::string(35, 'T') + '\0');
  EXPECT_EQ(bytes.substr(72, 72), std::string(71, 'S') + '\0');
}

TEST(DecodeMessage, ReadsBackWhatEncodeWrote) {
  StoredMessage back;
  ASSERT_TRUE(DecodeMessage(EncodeMessage(Sample()), back));
  StoredMessage m = Sample();
  EXPECT_EQ(back.From, m.From);
  EXPECT_EQ(back.To, m.To);
  EXPECT_EQ(back.Subject, m.Subject);
  EXPECT_EQ(back.DateTime, m.DateTime);
  EXPECT_EQ(back.Attribute, m.Attribute);
  EXPECT_EQ(back.Text, m.Text);
}

TEST(DecodeMessage, IgnoresWhatFollowsAFieldsNulAndRefusesAShortFile) {
  std::string bytes = EncodeMessage(Sample());
  // "SYSOP" takes bytes 36 to 40 and its NUL byte 41, so the X lands on byte 42, inside the same
  // field.
  bytes[36 + 6] = 'X';  // left-over bytes after "SYSOP" and its NUL, as tossers leave
  StoredMessage back;
  ASSERT_TRUE(DecodeMessage(bytes, back));
  EXPECT_EQ(back.To, "SYSOP");
  // 189 bytes, one short of a header.
  EXPECT_FALSE(DecodeMessage(bytes.substr(0, kHeaderSize - 1), back));
}

struct DateRow {
  int Year, Month, Day, Hour, Minute, Second;
  const char* Expected;
};

class MessageDateTimeTest : public testing::TestWithParam<DateRow> {};

TEST_P(MessageDateTimeTest, WritesDayMonthYearTwoBlanksAndTheTime) {
  const DateRow& r = GetParam();
  EXPECT_EQ(MessageDateTime(r.Year, r.Month, r.Day, r.Hour, r.Minute, r.Second),
            r.Expected);
}

// The year 5 and the midnight row show the leading zeros; December and January are the two ends of
// the month table.
INSTANTIATE_TEST_SUITE_P(
    Dates, MessageDateTimeTest,
    testing::Values(DateRow{91, 3, 7, 9, 5, 0, "07 Mar 91  09:05:00"},
                    DateRow{99, 12, 31, 23, 59, 0, "31 Dec 99  23:59:00"},
                    DateRow{5, 1, 1, 0, 0, 0, "01 Jan 05  00:00:00"},
                    DateRow{26, 6, 15, 14, 30, 7, "15 Jun 26  14:30:07"}));

}  // namespace

}  // namespace msgbase
