// Helpers for the message-base tests: import files built in code (CR LF and code page
// 437 bytes), a scratch area, and runs of the adapters with their standard error kept.
// Test-only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "term_harness.h"

namespace msgbase_test {

// One message of an import file as the announcer writes it; text_line adds "TEXT:".
struct ImportMessage {
  std::string To = "SYSOP";
  std::string From = "PROCLAM V1.1";
  std::string Subject = "ALPHA    ZIP";
  std::string Number = "42";
  std::string Date = "03/07/91";
  std::string Time = "09:05";
  std::string Privacy = "PRIVATE";
  bool TextLine = true;
  std::vector<std::string> Body = {"The Size of the Following File has Changed:", "",
                                   "ALPHA    ZIP    12346   3-05-91  10:15a", ""};
};

inline std::string ImportText(const std::vector<ImportMessage>& messages) {
  std::string out;
  for (const ImportMessage& m : messages) {
    std::vector<std::string> lines = {m.To, m.From, m.Subject, m.Number,
                                      "0",  m.Date, m.Time,    m.Privacy};
    if (m.TextLine) lines.push_back("TEXT:");
    lines.insert(lines.end(), m.Body.begin(), m.Body.end());
    lines.push_back("\xFF");
    out += CrLf(lines);
  }
  return out;
}

// A workspace (its Dir the programs' current directory) holding the area AREA.
inline Workspace MakeWorkspace(std::string_view tag) {
  Workspace ws = NewWorkspace(tag);
  std::filesystem::create_directories(ws.Path("AREA"));
  return ws;
}

// The area of a workspace made by MakeWorkspace.
inline std::string Area(const Workspace& ws) { return ws.Path("AREA"); }

// Runs argv (argv[0] the program's path) in dir without a terminal, standard output
// and error kept; file_limit > 0 caps the size of every file the program writes, as a
// nearly full disk would; env entries change the test's environment (RunOptions::Env).
inline RunOutput RunProgram(const std::vector<std::string>& argv, const std::string& dir,
                            long long file_limit = 0,
                            const std::vector<std::string>& env = {}) {
  RunOptions options;
  options.Argv = argv;
  options.Directory = dir;
  options.FileSizeLimit = file_limit;
  options.Env = env;
  return RunCollected(options);
}

// The announcer's set-up in ws.Dir: UTI/ holding the adapters under the names of UTI
// version (UTIHIGH and UTIIMPRT for 2, RLYHIGH and RLYIMPRT for 1) as the sysop links
// them, a watched directory FILES with two files, and PROCLAM.DEF naming area_name (the
// message area as configured) and FILES, UTI and version.
inline void SetUpAnnouncer(const Workspace& ws, const std::string& area_name,
                           int version) {
  std::filesystem::create_directories(ws.Path("UTI"));
  std::filesystem::create_directories(ws.Path("FILES"));
  std::string prefix = version == 1 ? "RLY" : "UTI";
  std::filesystem::create_symlink(MsgHighProgram(), ws.Path("UTI/" + prefix + "HIGH"));
  std::filesystem::create_symlink(MsgImportProgram(), ws.Path("UTI/" + prefix + "IMPRT"));
  WriteFileBytes(ws.Path("FILES/ALPHA.ZIP"), "ALPHA archive\n");
  WriteFileBytes(ws.Path("FILES/README.TXT"), "Read me first.\n");
  WriteFileBytes(ws.Path("PROCLAM.DEF"),
                 CrLf({area_name, "N", "FILES", "UTI", std::to_string(version)}));
}

// One change of each kind in FILES: NEW.TXT added, ALPHA.ZIP grown, README.TXT redated.
inline void MakeThreeChanges(const Workspace& ws) {
  WriteFileBytes(ws.Path("FILES/NEW.TXT"), "NEW upload\n");
  auto alpha = std::filesystem::last_write_time(ws.Path("FILES/ALPHA.ZIP"));
  WriteFileBytes(ws.Path("FILES/ALPHA.ZIP"), "ALPHA archive, second volume\n");
  std::filesystem::last_write_time(ws.Path("FILES/ALPHA.ZIP"), alpha);
  std::filesystem::last_write_time(ws.Path("FILES/README.TXT"),
                                   alpha - std::chrono::hours(24 * 400));
}

// Runs the fixed-clock announcer in ws.Dir without a terminal, COMSPEC naming doscmd.
inline int RunAnnouncer(const Workspace& ws) {
  RunOptions options;
  options.Argv = {FixedClockProgram()};
  options.Directory = ws.Dir;
  options.Env = {"COMSPEC=" + DoscmdProgram()};
  options.StdoutFile = ws.Root + "/announcer.stdout";
  return RunWithoutTerminal(options);
}

// An announcer cycle in ws.Dir into the area area_name: the set-up, a first run (the
// snapshot), three changes and a later run; the messages of the later run's
// FILEMESS.UTI, each as its lines.
inline std::vector<std::vector<std::string>> RunAnnouncerCycle(
    const Workspace& ws, const std::string& area_name) {
  SetUpAnnouncer(ws, area_name, 2);
  EXPECT_EQ(RunAnnouncer(ws), 0);
  MakeThreeChanges(ws);
  EXPECT_EQ(RunAnnouncer(ws), 0);
  return MessagesOf(ReadFileBytes(ws.Path("FILEMESS.UTI")));
}

// The body lines of an import message (after "PRIVATE" and "TEXT:") as a stored
// message's text: each ended by CR.
inline std::string BodyText(const std::vector<std::string>& message) {
  std::string text;
  std::size_t first = message.size() > 8 && message[8] == "TEXT:" ? 9 : 8;
  for (std::size_t i = first; i < message.size(); ++i) text += message[i] + "\r";
  return text;
}

// The offset from UTC of the local time zone on 1991-03-07 09:05 (the fixed clock's
// date) as a TZUTC kludge gives it: "0000", "-0500", "0100".
inline std::string TzUtcOnMarch7() {
  std::tm t{};
  t.tm_year = 91;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_isdst = -1;
  mktime(&t);
  long minutes = t.tm_gmtoff / 60;
  std::string out = minutes < 0 ? "-" : "";
  if (minutes < 0) minutes = -minutes;
  for (long v : {minutes / 60, minutes % 60}) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
  }
  return out;
}

// The text of a stored message that msgimport posted on 03/07/91 without an address:
// the kludge lines (no MSGID), then body.
inline std::string PostedText(const std::string& body) {
  return "\x01PID: msgimport " PROGRAM_VERSION
         "\r\x01"
         "CHRS: CP437 2\r\x01TZUTC: " +
         TzUtcOnMarch7() + "\r" + body;
}

}  // namespace msgbase_test
