// Test-only: drives the real trelinit in the 80x25 terminal harness, as a user would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "term_harness.h"

inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kCtrlC = "\x03";

inline constexpr std::string_view kTitleRow =
    "              TRELLIUM Version 2.0 StartUp Utility ";
inline constexpr std::string_view kCreditRow =
    "                        Name file setup for TRELLIUM";
inline constexpr std::string_view kPauseRow = " Press a Key to Continue";
inline constexpr std::string_view kPathQuestionRow =
    " Please Enter the Full Path and FileName of a CONFMAIL.DEF ";

inline const std::vector<std::string> kPage1Rows = {
    " This Program will ask you a couple of questions in order to",
    " configure the TRELLIUM.  The configuration will be saved in",
    " a file called UTINAMES.DEF which will reside in the current",
    " directory.  In order for the UTI to work properly this file",
    " must exist in any sub-directory where the software utilizes",
    " the TRELLIUM.  ",
};

inline const std::vector<std::string> kPage2Rows = {
    " RBBS version 16.1A and later have the option of a conference",
    " mail scan.  The information for this scan is stored in a file",
    " commonly named CONFMAIL.DEF.  If you do not use this option in",
    " RBBS, you will have to use a text editor and create one using",
    " the format outlined in the TRELLIUM.DOC.  You MUST have a ",
    " file of this type in order for the UTI to work.",
};

inline const std::vector<std::string> kFullNameRows = {
    "In order to recognize mail coming in to you, TRELLIUM must",
    "know the name that people will leave mail to.  This name",
    "should not be \"SYSOP\", since mail to \"SYSOP\" will be given",
    "to you by default.  This is normally your Real Name.",
    "",
    "Enter your Full name",
};

inline const std::vector<std::string> kRemoteNameRows = {
    "This is the Last Question.",
    "TRELLIUM must know the name that you use as your remote login",
    "name since this is the name that is used for your user record.",
    "",
    "Enter you Remote Name",
};

inline const std::vector<std::string> kFinalRows = {
    "The TRELLIUM is now configured.  If you need to make changes",
    "either use an editor on UTINAMES.DEF or run this utility.",
};

inline std::string WithoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? "" : text.substr(0, end + 1));
}

// A row as the user sees it; a terminal does not show blanks at a row's end.
inline std::string Row(TermSession& session, int row) {
  return WithoutTrailingBlanks(ScreenRow(session, row));
}

// Starts trelinit with dir as its current directory.
inline bool StartTrelinit(TermSession& session, const std::string& dir) {
  RunOptions options;
  options.Argv = {TrelinitProgram()};
  options.Directory = dir;
  return StartInTerminal(session, options);
}

// Waits until row shows expected (blanks at its end not counting).
inline bool WaitForRow(TermSession& session, int row, std::string_view expected,
                       int timeout_ms = 10000) {
  std::string want = WithoutTrailingBlanks(expected);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    WaitForQuiet(session, 50, 1000);
    if (Row(session, row) == want) return true;
    if (session.Exited) return Row(session, row) == want;
  }
  return false;
}

// Rows first_row, first_row + 1, ... show expected.
inline void ExpectRows(TermSession& session, int first_row,
                       const std::vector<std::string>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    int row = first_row + static_cast<int>(i);
    EXPECT_EQ(Row(session, row), WithoutTrailingBlanks(expected[i])) << "row " << row;
  }
}

// The whole screen: the banner on rows 1 to 4, then body from row 5, every other row
// empty.
inline void ExpectScreen(TermSession& session, const std::vector<std::string>& body) {
  ExpectRows(session, 1, {"", std::string(kTitleRow), std::string(kCreditRow), ""});
  ExpectRows(session, 5, body);
  for (int row = 5 + static_cast<int>(body.size()); row <= 25; ++row)
    EXPECT_EQ(Row(session, row), "") << "row " << row;
}

// Waits for the pause of page 1, presses a key, waits for the pause of page 2, presses
// a key and waits for the path question.
inline void PassPages(TermSession& session) {
  ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
  SendKeys(session, " ");
  ASSERT_TRUE(WaitForRow(session, 5, kPage2Rows[0]));
  ASSERT_TRUE(WaitForRow(session, 12, kPauseRow));
  SendKeys(session, " ");
  ASSERT_TRUE(WaitForRow(session, 13, "->"));
  ASSERT_TRUE(WaitForRow(session, 12, kPathQuestionRow));
}

// Types an answer and Enter.
inline void Answer(TermSession& session, std::string_view text) {
  SendKeys(session, std::string(text) + std::string(kEnter));
}

// Answers the two name questions and waits for the end of the run.
inline void AnswerNames(TermSession& session, std::string_view full_name,
                        std::string_view remote_name) {
  ASSERT_TRUE(WaitForRow(session, 10, "Enter your Full name"));
  ASSERT_TRUE(WaitForRow(session, 11, "->"));
  Answer(session, full_name);
  ASSERT_TRUE(WaitForRow(session, 9, "Enter you Remote Name"));
  ASSERT_TRUE(WaitForRow(session, 10, "->"));
  Answer(session, remote_name);
}

inline std::string NameFileBytes(const std::string& dir) {
  return ReadFileBytes(dir + "/UTINAMES.DEF");
}

// The five lines of a complete name file.
inline std::string CompleteNameFile(std::string_view conf_path,
                                    std::string_view full_name,
                                    std::string_view remote_name) {
  return std::string(conf_path) + "\r\n" + std::string(full_name) +
         "\r\nNETWORK SYSOP\r\nALLNET\r\n" + std::string(remote_name) + "\r\n";
}

// Writes into dir a one-line conference mail list CONFMAIL.DEF naming USERS and MSGS,
// both present, and an old UTINAMES.DEF that the run must replace; returns dir.
inline std::string WriteSetupDir(const std::string& dir) {
  WriteFileBytes(dir + "/CONFMAIL.DEF", "USERS,MSGS\r\n");
  WriteFileBytes(dir + "/USERS", "");
  WriteFileBytes(dir + "/MSGS", "");
  WriteFileBytes(dir + "/UTINAMES.DEF", "OLD CONTENT\r\nOF A FORMER RUN\r\n");
  return dir;
}

// A scratch directory of the test process set up as WriteSetupDir does.
inline std::string MakeSetupDir(std::string_view tag) {
  return WriteSetupDir(MakeTempDir(tag));
}
