// Helpers for the announcer's end-to-end tests: a working directory with a watched
// directory, PROCLAM.DEF and listings built in code (CR LF bytes), and runs of the real
// programs with the stand-ins. Test-only.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "term_harness.h"

namespace proclam_test {

// A listing entry line: name (8) blank extension (3) size (9) date (10), then the time.
inline std::string EntryLine(std::string_view name, std::string_view ext,
                             std::string_view size, std::string_view date,
                             std::string_view time = "10:15a") {
  std::string line(name);
  line.resize(8, ' ');
  line += ' ';
  line += ext;
  line.resize(12, ' ');
  line += std::string(9 - size.size(), ' ') + std::string(size);
  line += std::string(10 - date.size(), ' ') + std::string(date);
  line += "  ";
  line += time;
  return line;
}

// A listing as the command interpreter writes it: empty first line, header, the given
// entry lines, the summary.
inline std::string ListingOf(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {"",
                                    " Volume in drive C has no label",
                                    " Directory of C:\\FILES",
                                    "",
                                    ".               <DIR>  12-20-26  10:00a",
                                    "..              <DIR>  12-20-26  10:00a"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  lines.push_back("        3 File(s)   81234944 bytes free");
  return CrLf(lines);
}

// A workspace with a watched directory FILES in its Dir.
inline Workspace MakeWorkspace(std::string_view tag) {
  Workspace ws = NewWorkspace(tag);
  std::filesystem::create_directories(ws.Path("FILES"));
  return ws;
}

// PROCLAM.DEF of five lines.
inline std::string DefFile(std::string_view message_file, std::string_view relayed,
                           std::string_view filer_path, std::string_view uti_path,
                           std::string_view version) {
  return CrLf({std::string(message_file), std::string(relayed), std::string(filer_path),
               std::string(uti_path), std::string(version)});
}

// A later run with one change of each kind in the watched directory dir: the previous
// snapshot holds ALPHA.ZIP and README, the listing ALPHA.ZIP with another size, a new
// NEW.TXT and README with another date; HIGHNUM.TXT holds 41.
inline void WriteThreeChanges(const Workspace& ws, const std::string& dir) {
  ws.Write(dir + "/PROCLAM.DAT", CrLf({EntryLine("ALPHA", "ZIP", "12345", "3-05-91"),
                                       EntryLine("README", "", "1024", "2-28-91")}));
  ws.Write("LISTING.FIX",
           ListingOf({EntryLine("ALPHA", "ZIP", "12346", "3-05-91"),
                      EntryLine("NEW", "TXT", "10", "3-06-91"),
                      EntryLine("README", "", "1024", "2-27-91", "8:00a")}));
  ws.Write("HIGHNUM.TXT", "41\r\n");
}

// Runs a program in the workspace without a terminal, COMSPEC and further entries set.
inline int RunIn(const Workspace& ws, const std::string& program,
                 const std::string& comspec, std::vector<std::string> env = {}) {
  RunOptions options;
  options.Argv = {program};
  options.Directory = ws.Dir;
  options.Env = std::move(env);
  options.Env.push_back("COMSPEC=" + comspec);
  options.StdoutFile = ws.Stdout;
  return RunWithoutTerminal(options);
}

// The real announcer (host clock and disk) with doscmd as COMSPEC and the stand-ins of
// the UTI programs and RESET on PATH; standard output to ws.Stdout.
inline RunOptions RealRunOptions(const Workspace& ws) {
  std::string path = StandinDir();
  if (const char* host_path = std::getenv("PATH")) path += std::string(":") + host_path;
  RunOptions options;
  options.Argv = {ProclamProgram()};
  options.Directory = ws.Dir;
  options.Env = {"PATH=" + path, "COMSPEC=" + DoscmdProgram()};
  options.StdoutFile = ws.Stdout;
  return options;
}

inline int RunReal(const Workspace& ws) { return RunWithoutTerminal(RealRunOptions(ws)); }

// Ready for a later run that announces one new file, with a UTI directory of its own
// that holds only the stand-in named present ("" for none); the first run is done.
inline void LaterRunWithUtiProgram(const Workspace& ws, const std::string& present) {
  std::string uti = ws.Root + "/uti";
  std::filesystem::create_directory(uti);
  if (!present.empty())
    std::filesystem::copy_file(StandinDir() + "/" + present, uti + "/" + present);
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", "FILES", uti, "2"));
  ASSERT_EQ(RunReal(ws), 0);
  ws.Write("FILES/NEW.TXT", "new");
}

// Whether text has the shape of pattern: "9" stands for any digit, "+" at the end for
// one or more digits, any other character for itself.
inline bool HasShape(std::string_view text, std::string_view pattern) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '+') {
      if (i + 1 != pattern.size() || text.size() <= i) return false;
      for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
      return true;
    }
    if (i >= text.size()) return false;
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
  }
  return i == text.size();
}

// The fixed-clock announcer with the recording command interpreter.
inline int RunRecorded(const Workspace& ws) {
  return RunIn(ws, FixedClockProgram(), RecordingComspec());
}

// Standard output holds exactly the failure report with this error number:
// "Runtime error NNN at XXXX:YYYY." CR LF, the position in upper-case hex digits.
inline void ExpectFailureReport(const Workspace& ws, int error) {
  std::string out = ReadFileBytes(ws.Stdout);
  EXPECT_TRUE(IsFailureReport(out, error)) << "standard output: " << out;
}

}  // namespace proclam_test
