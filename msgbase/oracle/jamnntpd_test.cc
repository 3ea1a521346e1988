// Debian's i386 jamnntpd as a reader of the JAM writer: the area as a newsgroup, its
// articles with the sender, receiver, subject, date and offset, kludges and text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jam_area.h"
#include "nntp_session_test_util.h"
#include "oracle_test_util.h"

namespace msgbase {

namespace {

using namespace msgbase_test;

// The announcer's messages are the expected values. One NNTP session fetches them all, and each
// article is then cut out of the transcript and compared with its source fields.
TEST_F(JamOracleTest, JamnntpdListsAndShowsTheMessagesOfAnAnnouncerCycle) {
  auto announced = AnnouncerCycle();
  ASSERT_EQ(announced.size(), 3u);
  // Supplies the MSGIDs expected below. The size check keeps posted[i + 1] in range, since i
  // reaches 2.
  std::vector<jam_check::Message> posted = jam_check::ReadMessages(base_);
  ASSERT_EQ(posted.size(), 4u);
  std::vector<std::string> commands = {"LIST", "GROUP FILES", "XOVER 1-4"};
  // Number 1 is the welcome message, which announced doesn't hold, so announced[0] is article 2
  // and posted[1].
  for (int n = 2; n <= 4; ++n) commands.push_back("ARTICLE " + std::to_string(n));
  commands.push_back("QUIT");
  // The last argument names the commands answered up to a lone "."; GROUP and QUIT stay out
  // because their answers are one line, and waiting for more would stall.
  std::string transcript = NntpSession(ws_.Dir, "FILES A 2:200/1 " + base_ + "\n",
                                       commands, {"LIST", "XOVER", "ARTICLE"});
  EXPECT_NE(transcript.find("215 List of newsgroups follows\r\nFILES 4 1 y\r\n.\r\n"),
            std::string::npos)
      << transcript;
  // In NNTP's order: count, lowest number, highest number.
  EXPECT_NE(transcript.find("211 4 1 4 FILES Group selected\r\n"), std::string::npos);
  for (std::size_t i = 0; i < announced.size(); ++i) {
    SCOPED_TRACE(i);
    std::string n = std::to_string(i + 2);
    std::string article = "220 " + n + " <" + n +
                          "$FILES@JamNNTPd> Article retrieved - Head and body follow\r\n";
    std::size_t at = transcript.find(article);
    ASSERT_NE(at, std::string::npos) << transcript;
    // The cut stops before the closing CR LF "." CR LF, so the last body line loses its own CR LF.
    std::string text = transcript.substr(at, transcript.find("\r\n.\r\n", at) - at);
    // CR LF on both sides makes each match a whole header line; the status line supplies the one
    // before the first header.
    for (const std::string& line : std::vector<std::string>{
             "X-JAM-From: " + announced[i][1] + " <2:200/1>",
             "X-JAM-To: " + announced[i][0], "Subject: " + announced[i][2],
             "Date: Thu, 7 Mar 1991 09:05:00 -0500",
             "X-JAM-MSGID: " + Subfield(posted[i + 1], kJamMsgId),
             "X-JAM-PID: msgimport " PROGRAM_VERSION, "X-JAM-FTSKLUDGE: CHRS: CP437 2",
             "X-JAM-TZUTCINFO: -0500", "X-JAM-Attributes: Local Private"})
      EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n"
                                                                      << text;
    // The body: our lines, each with CR LF.
    std::string body;
    // The message's text starts at element 9; the elements before it are not body lines.
    for (std::size_t l = 9; l < announced[i].size(); ++l)
      body += announced[i][l] + "\r\n";
    // The first empty line ends the headers; 4 skips its two CR LF pairs, and the added CR LF
    // restores the one cut off above.
    EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4) + "\r\n", body) << text;
  }
}

TEST_F(JamOracleTest, JamnntpdShowsATossedAreaWithOurMessagesAdded) {
  // The tossed message becomes number 1, the imported one number 2.
  Toss("J\x94rg M\x81ller", "All", "Hallo", "Hallo.\n");
  ASSERT_EQ(Import({ImportMessage{}}).Status, 0);
  // GROUP comes first because HEAD with a number refers to the selected group.
  std::string transcript =
      NntpSession(ws_.Dir, "FILES A 2:200/1 " + base_ + "\n",
                  {"GROUP FILES", "HEAD 1", "HEAD 2", "QUIT"}, {"HEAD"});
  EXPECT_NE(transcript.find("211 2 1 2 FILES Group selected\r\n"), std::string::npos)
      << transcript;
  // The name's bytes are expected as stored, and the address is the other node's, not ours.
  EXPECT_NE(transcript.find("\r\nX-JAM-From: J\x94rg M\x81ller <2:200/2>\r\n"),
            std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("\r\nX-JAM-From: PROCLAM V1.1 <2:200/1>\r\n"),
            std::string::npos)
      << transcript;
}

}  // namespace

}  // namespace msgbase
