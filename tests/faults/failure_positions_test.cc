// The failure reports the documents give: every row of README.md's troubleshooting table
// that shows a "Runtime error NNN at XXXX:YYYY." is made to happen here, and the report
// the program prints is compared with the row. The source-file segments (XXXX) that
// README.md and the manual pages name are compared with the programs' own. A change that
// moves a failure's line fails here until the document's row is updated.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "proclam_runs.h"
#include "runtime_error.h"
#include "test_rows.h"

using namespace common;

namespace {

using namespace proclam_test;
using namespace fault_test;

std::string SourceFile(const std::string& name) {
  std::ifstream in(SourceDir() + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A report row of the troubleshooting table: "| `Runtime error NNN at XXXX:YYYY.` ... |
// WHERE | ...". YYYY may be "....": the line varies.
struct DocumentedReport {
  int Error;
  std::string Position;  // XXXX:YYYY
  std::string Where;     // the second column, as written
  std::string Text;      // the report as the row shows it
};

std::vector<DocumentedReport> TroubleshootingReports() {
  static const std::regex row(
      R"(^\| `(Runtime error (\d{3}) at ([0-9A-F]{4}:(?:[0-9A-F]{4}|\.{4}))\.?)`[^|]*\| ([^|]*?) \|)");
  std::vector<DocumentedReport> reports;
  std::istringstream readme(SourceFile("README.md"));
  for (std::string line; std::getline(readme, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row))
      reports.push_back({std::stoi(m[2]), m[3], m[4], m[1]});
  }
  return reports;
}

// How a row's failure is made: a later run of the fixed-clock announcer with the
// recording command interpreter (the previous snapshot ALPHA.ZIP, the listing with one
// change, HIGHNUM.TXT holding 41), changed as the row says.
enum Setup {
  kComspecNamesNothing,      // the interpreter cannot be started
  kComspecWritesNoListing,   // the interpreter ends well without writing PROCLAM.DIR
  kHighWritesNoNumber,       // the HIGH program leaves no HIGHNUM.TXT
  kWatchedDirectoryMissing,  // line 3 names no directory
  kConfigIsDevice,           // PROCLAM.DEF is a link to /dev/zero
  kSnapshotTestIoError,      // testing for PROCLAM.DAT fails with EIO
  kPreviousNotOwnFile,       // PROCLAM.DAT belongs to another user
  kNewSnapshotDenied,        // the new snapshot cannot be created
  kMessageFileReadOnly,      // FILEMESS.UTI read-only
  kPreviousReadOnly,         // PROCLAM.DAT read-only: it cannot be moved aside
  kVersionNotANumber,        // line 5 "two"
  kHighNumNotANumber,        // HIGHNUM.TXT "none"
  kMessageDiskFull,          // writing FILEMESS.UTI: no space left
  kNameFileReadOnly,         // trelinit: UTINAMES.DEF read-only
};

struct PositionCase {
  const char* Name;
  int Error;
  const char* Where;  // the row's second column
  Setup Made;
};

// clang-format off
const PositionCase kCases[] = {
    {"ConfigIsDevice", 5, "reading `PROCLAM.DEF`", kConfigIsDevice},
    {"ComspecNamesNothing", 2, "the listing", kComspecNamesNothing},
    {"ComspecWritesNoListing", 2, "reading the listing", kComspecWritesNoListing},
    {"HighWritesNoNumber", 2, "later run, reading `HIGHNUM.TXT`", kHighWritesNoNumber},
    {"WatchedDirectoryMissing", 3, "testing for `PROCLAM.DAT`", kWatchedDirectoryMissing},
    {"SnapshotTestIoError", 162, "testing for `PROCLAM.DAT`", kSnapshotTestIoError},
    {"PreviousNotOwnFile", 5, "reading the previous snapshot", kPreviousNotOwnFile},
    {"NewSnapshotDenied", 5, "creating the new snapshot", kNewSnapshotDenied},
    {"MessageFileReadOnly", 5, "creating `FILEMESS.UTI`", kMessageFileReadOnly},
    {"PreviousReadOnly", 5, "moving the previous `PROCLAM.DAT` aside", kPreviousReadOnly},
    {"VersionNotANumber", 106, "reading line 5", kVersionNotANumber},
    {"HighNumNotANumber", 106, "reading `HIGHNUM.TXT`", kHighNumNotANumber},
    {"MessageDiskFull", 101, "writing `FILEMESS.UTI`", kMessageDiskFull},
    {"NameFileReadOnly", 5, "`trelinit`, before the first screen", kNameFileReadOnly},
};
// clang-format on

using test_rows::PrintTo;

class FailurePosition : public ::testing::TestWithParam<PositionCase> {};

// Runs the row's failure; standard output goes to ws.Stdout.
int MakeFailure(const Workspace& ws, Setup setup) {
  ws.Write("PROCLAM.DEF",
           DefFile("M.DEF", "N", setup == kWatchedDirectoryMissing ? "NOSUCH" : "FILES",
                   "U", setup == kVersionNotANumber ? "two" : "2"));
  ws.Write("FILES/PROCLAM.DAT", CrLf({EntryLine("ALPHA", "ZIP", "12345", "3-05-91")}));
  if (setup != kComspecWritesNoListing)
    ws.Write("LISTING.FIX", ListingOf({EntryLine("ALPHA", "ZIP", "12346", "3-05-91")}));
  if (setup != kHighWritesNoNumber)
    ws.Write("HIGHNUM.TXT", setup == kHighNumNotANumber ? "none\r\n" : "41\r\n");
  std::string comspec = RecordingComspec();
  Fault fault;
  switch (setup) {
    case kComspecNamesNothing:
      comspec = ws.Path("NO-SUCH-INTERPRETER");
      break;
    case kConfigIsDevice:
      std::filesystem::remove(ws.Path("PROCLAM.DEF"));
      std::filesystem::create_symlink("/dev/zero", ws.Path("PROCLAM.DEF"));
      break;
    case kSnapshotTestIoError:
      fault = Fault{"PROCLAM.DAT", "open", "EIO", 0, 0, 1};
      break;
    case kPreviousNotOwnFile:
      // Another user's file (the test command runs as root, which may give it away).
      if (chown(ws.Path("FILES/PROCLAM.DAT").c_str(), 65534, 65534) != 0)
        ADD_FAILURE() << "cannot give PROCLAM.DAT to another user: run as root, or by "
                         "tests/faults/privileged.sh";
      break;
    case kNewSnapshotDenied:
      fault = Fault{".PROCLAM.NEW", "open", "EACCES"};
      break;
    case kMessageFileReadOnly:
      ws.Write("FILEMESS.UTI", "");
      chmod(ws.Path("FILEMESS.UTI").c_str(), 0444);
      break;
    case kPreviousReadOnly:
      chmod(ws.Path("FILES/PROCLAM.DAT").c_str(), 0444);
      break;
    case kMessageDiskFull:
      fault = Fault{"FILEMESS.UTI", "write", "ENOSPC"};
      break;
    case kNameFileReadOnly:
      ws.Write("UTINAMES.DEF", "");
      chmod(ws.Path("UTINAMES.DEF").c_str(), 0444);
      return RunIn(ws, TrelinitProgram(), "", FaultEnv(fault));
    default:
      break;
  }
  return RunIn(ws, FixedClockProgram(), comspec, FaultEnv(fault));
}

TEST_P(FailurePosition, IsTheOneTheTroubleshootingTableShows) {
  const PositionCase& c = GetParam();
  const std::vector<DocumentedReport> reports = TroubleshootingReports();
  const DocumentedReport* row = nullptr;
  for (const DocumentedReport& report : reports)
    if (report.Error == c.Error && report.Where == c.Where) row = &report;
  ASSERT_NE(row, nullptr) << "README.md's troubleshooting table has no row for error "
                          << c.Error << " where \"" << c.Where
                          << "\": update this test's table with the README's rows";
  Workspace ws = MakeWorkspace(c.Name);
  EXPECT_EQ(MakeFailure(ws, c.Made), c.Error);
  std::string out = ReadFileBytes(ws.Stdout);
  ASSERT_TRUE(IsFailureReport(out, c.Error)) << "standard output: " << out;
  std::string printed = out.substr(out.size() - 12, 9);
  std::string documented = row->Position;
  if (documented.substr(5) == "....") printed.replace(5, 4, "....");
  EXPECT_EQ(printed, documented)
      << "The program now prints \"" << out.substr(0, out.size() - 2)
      << "\": update the README.md troubleshooting row \"" << row->Text << "\" ("
      << c.Where << ") to " << printed << ", and the manual pages where they name it.";
}

INSTANTIATE_TEST_SUITE_P(Readme, FailurePosition, ::testing::ValuesIn(kCases),
                         test_rows::ByRowName());

// Every report row of the table is made by a row above.
TEST(FailurePositions, EveryTroubleshootingRowIsMade) {
  std::vector<DocumentedReport> reports = TroubleshootingReports();
  EXPECT_FALSE(reports.empty()) << "README.md's troubleshooting table not found";
  for (const DocumentedReport& report : reports) {
    bool made = false;
    for (const PositionCase& c : kCases)
      made = made || (c.Error == report.Error && report.Where == c.Where);
    EXPECT_TRUE(made) << "README.md row \"" << report.Text << "\" (" << report.Where
                      << ") is made by no row of kCases: add one";
  }
}

// The source files the documents name by their segment, as they name them.
const std::map<std::string, std::string> kSegmentNames = {
    {"run sequence", "run_sequence.cc"},
    {"snapshot", "snapshot.cc"},
    {"change detection", "changes.cc"},
    {"uploads in progress", "arrivals.cc"},  // the files still being written
    {"messages", "announcement.cc"},
    {"announcer's start", "proclam_main.cc"},
    {"setup dialogue", "dialogue.cc"},
    {"dialogue", "dialogue.cc"},
    {"mail list check", "conf_mail.cc"},
    {"list check", "conf_mail.cc"},
};

TEST(FailurePositions, SegmentsNamedInTheDocumentsAreTheSourceFiles) {
  // "XXXX the NAME" up to a comma or a closing parenthesis, after mark-up and line ends
  // are taken out.
  static const std::regex named(R"(\b([0-9A-F]{4}) the ([a-z' ]+?)\s*[,)])");
  for (const char* document : {"README.md", "man/proclam.1", "man/trelinit.1"}) {
    std::string text = SourceFile(document);
    ASSERT_FALSE(text.empty()) << document;
    text = std::regex_replace(text, std::regex(R"(\\\(aq)"), "'");
    text = std::regex_replace(text, std::regex("[`\n]"), " ");
    text = std::regex_replace(text, std::regex(" +"), " ");
    bool found = false;
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
      std::string code = (*it)[1];
      std::string name = (*it)[2];
      auto file = kSegmentNames.find(name);
      if (file == kSegmentNames.end()) continue;
      found = true;
      char segment[8];
      std::snprintf(segment, sizeof segment, "%04X", FailureSegment(file->second));
      EXPECT_EQ(code, segment) << document << " names " << code << " \"the " << name
                               << "\"; " << file->second << " is " << segment;
    }
    EXPECT_TRUE(found) << document << " names no source file's segment";
  }
}

}  // namespace
