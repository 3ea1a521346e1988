// The check of the conference mail list, end to end: each row is a list (and the files
// beside it), the rows 5 and 6 that the run shows after the check, and the name file it
// leaves.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "term_harness.h"
#include "test_rows.h"
#include "trelinit_runs.h"

namespace {

struct ConfMailCase {
  const char* Name;
  std::string List;                // bytes of CONFMAIL.DEF
  std::vector<std::string> Files;  // present beside USERS and MSGS
  std::string Row5;                // after the check: its report, or the next screen
  std::string Row6;
  std::string NameFile;  // UTINAMES.DEF at the end of the run
};

using test_rows::PrintTo;

const std::string kCorrect = "Correct problem and run TRELINIT again.";
// A list that passes: the run goes on to the names, both answered empty.
const std::string kComplete = CompleteNameFile("CONFMAIL.DEF", "", "");
// A list that fails: line 1 alone.
const std::string kLineOne = "CONFMAIL.DEF\r\n";

const std::string kLongName = std::string(74, 'm');  // 6 + 74: a line of 80

ConfMailCase Passes(const char* name, std::string list,
                    std::vector<std::string> files = {}) {
  return {name,     std::move(list), std::move(files), kFullNameRows[0], kFullNameRows[1],
          kComplete};
}

ConfMailCase Fails(const char* name, std::string list, std::string row5,
                   std::vector<std::string> files = {}, std::string row6 = kCorrect) {
  return {name,    std::move(list), std::move(files), std::move(row5), std::move(row6),
          kLineOne};
}

class ConfMailCheck : public testing::TestWithParam<ConfMailCase> {};

TEST_P(ConfMailCheck, ReportsTheFirstBadLineOrGoesOn) {
  const ConfMailCase& c = GetParam();
  std::string dir = MakeSetupDir("confmail");
  WriteFileBytes(dir + "/CONFMAIL.DEF", c.List);
  for (const std::string& file : c.Files) WriteFileBytes(dir + "/" + file, "");

  TermSession session;
  ASSERT_TRUE(StartTrelinit(session, dir));
  PassPages(session);
  // Tested as typed, opened and stored upper-cased.
  Answer(session, "confmail.def");
  ASSERT_TRUE(WaitForRow(session, 6, c.Row6));
  EXPECT_EQ(Row(session, 5), WithoutTrailingBlanks(c.Row5));
  if (c.NameFile == kComplete) {
    AnswerNames(session, "", "");
  } else {
    // The report ends without an empty line, right after its last row.
    int last = c.Row6 == kCorrect ? 6 : 7;
    EXPECT_EQ(Row(session, last), kCorrect);
    EXPECT_EQ(Row(session, last + 1), "");
    EXPECT_EQ(CursorRow(session), last + 1);
    EXPECT_EQ(CursorColumn(session), 1);
  }
  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_EQ(NameFileBytes(dir), c.NameFile);
  EndSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ConfMailCheck,
    testing::Values(
        Passes("EmptyList", ""),
        Passes("CtrlZFirst",
               "\x1a"
               "NO COMMA HERE\r\n"),
        Passes("GoodLines", "USERS,MSGS\r\nusers,msgs\r\n"),
        Passes("LastLineWithoutLineEnd", "USERS,MSGS\r\nUSERS,MSGS"),
        Passes("CtrlZEndsTheList", "USERS,MSGS\r\n\x1a\r\n"),
        Fails("NoComma", "USERS MSGS\r\n", "Invalid Format in Line 1"),
        Fails("EmptyMiddleLine", "USERS,MSGS\r\n\r\nUSERS,MSGS\r\n",
              "Invalid Format in Line 2"),
        Fails("EmptyLastLine", "USERS,MSGS\r\n\r\n", "Invalid Format in Line 2"),
        Fails("CommaFirst", ",MSGS\r\n", " NOT Found in Line 1"),
        Fails("CommaLast", "USERS,\r\n", " NOT Found in Line 1"),
        Fails("BlankAfterCommaBelongsToTheName", "USERS, MSGS\r\n",
              " MSGS NOT Found in Line 1"),
        Passes("BlankNamedFileExists", "USERS, MSGS\r\n", {" MSGS"}),
        Fails("BlankBeforeCommaBelongsToTheName", "USERS ,MSGS\r\n",
              "USERS  NOT Found in Line 1"),
        Fails("SecondCommaBelongsToTheMessagesName", "USERS,MSGS,OLD\r\n",
              "MSGS,OLD NOT Found in Line 1"),
        Passes("SecondCommaNamedFileExists", "USERS,MS,GS\r\n", {"MS,GS"}),
        Fails("BothMissingReportsTheUserFile", "NOUSERS,NOMSGS\r\n",
              "NOUSERS NOT Found in Line 1"),
        Fails("MessagesMissing", "USERS,NOMSGS\r\n", "NOMSGS NOT Found in Line 1"),
        Fails("LastLineWithoutLineEndIsTested", "USERS,MSGS\r\nUSERS,NOMSGS",
              "NOMSGS NOT Found in Line 2"),
        Fails("CarriageReturnAloneEndsALine", "USERS,MSGS\rUSERS,NOMSGS\r",
              "NOMSGS NOT Found in Line 2"),
        Fails("LineNumberCountsEveryLine",
              "USERS,MSGS\r\nUSERS,MSGS\r\nUSERS,NOMSGS\r\nno comma\r\n",
              "NOMSGS NOT Found in Line 3"),
        Fails("CommaPastColumn80", std::string(81, 'U') + ",MSGS\r\n",
              "Invalid Format in Line 1"),
        Passes("MessagesNameTestedCutAtColumn80", "USERS," + kLongName + "xyz\r\n",
               {kLongName}),
        Fails("MessagesNameCutAtColumn80NotFound", "USERS," + kLongName + "xyz\r\n",
              kLongName + " NOT F", {kLongName + "xyz"}, "ound in Line 1")),
    test_rows::ByRowName());

}  // namespace
