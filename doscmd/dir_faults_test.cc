// The listing when the directory cannot be read to its end or the listing's file cannot
// be written whole, made by the preloaded fault library: status 1, one line on standard
// error, and never a file that a reader could take for a whole listing (only a whole one
// ends with the summary line and its CR LF).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>

#include "doscmd_test_util.h"
#include "fault_run.h"
#include "test_rows.h"

namespace {

// True when text ends with a complete summary line.
bool EndsWithSummary(const std::string& text) {
  std::size_t start = text.rfind("\r\n", text.size() < 2 ? 0 : text.size() - 3);
  std::string last = start == std::string::npos ? text : text.substr(start + 2);
  return last.size() > 2 && last[0] == ' ' && last.find(" File(s) ") != last.npos &&
         last.compare(last.size() - 12, 12, "bytes free\r\n") == 0;
}

// In dir, a directory W of files A0000.TXT ... and an empty OUT: OUT exists with its
// exact name, so no directory is read to find it.
void FillDir(const std::string& dir, int files) {
  EXPECT_EQ(mkdir((dir + "/W").c_str(), 0755), 0);
  for (int i = 0; i < files; ++i) {
    std::string name = std::to_string(10000 + i).substr(1);
    WriteFileBytes(dir + "/W/A" + name + ".TXT", "x");
  }
  WriteFileBytes(dir + "/OUT", "");
}

RunOutput RunWithFault(const std::string& dir, const fault_test::Fault& fault) {
  std::vector<std::string> env = fault_test::FaultEnv(fault);
  env.push_back("TZ=UTC");
  return RunDoscmd({"/C DIR W > OUT"}, dir, env);
}

TEST(DirFaults, AReadFailingPartWayLeavesTheEntriesReadBeforeAndNoSummary) {
  ScratchDir scratch("doscmd-test");
  const std::string& dir = scratch.Root;
  FillDir(dir, 5);
  fault_test::Fault fault;
  fault.File = "-";
  fault.Op = "readdir";
  fault.Errno = "EIO";
  fault.After = 4;  // of the 7 entries with "." and ".."
  RunOutput r = RunWithFault(dir, fault);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Stderr, "Error reading directory\r\n");
  std::string out = ReadFileBytes(dir + "/OUT");
  std::vector<std::string> lines = SplitCrLf(out);
  ASSERT_FALSE(lines.empty());
  int files = 0;
  for (const std::string& line : lines)
    if (line.size() > 12 && line.substr(9, 3) == "TXT") ++files;
  EXPECT_GE(files, 1);
  EXPECT_LT(files, 5);
  EXPECT_EQ(lines.back().substr(9, 3), "TXT");
  EXPECT_FALSE(EndsWithSummary(out));
}

// Where the disk fills up: the bytes of the whole listing that still fit, a negative
// number counted back from its end.
struct DiskFullCase {
  const char* Label;
  int Files;
  long long Fit;
  int Errno;
  const char* Complaint;
};

using test_rows::PrintTo;

class DirDiskFull : public testing::TestWithParam<DiskFullCase> {};

TEST_P(DirDiskFull, TheListingIsCutBeforeItsSummaryEndsAndTheRunFails) {
  const DiskFullCase& c = GetParam();
  ScratchDir scratch("doscmd-test");
  const std::string& dir = scratch.Root;
  FillDir(dir, c.Files);
  RunOutput whole = RunDoscmd({"/C DIR W > OUT"}, dir, {"TZ=UTC"});
  ASSERT_EQ(whole.Status, 0);
  std::string listing = ReadFileBytes(dir + "/OUT");
  ASSERT_TRUE(EndsWithSummary(listing));
  fault_test::Fault fault;
  fault.File = "OUT";
  fault.Op = "write";
  fault.Errno = std::to_string(c.Errno);
  fault.After = c.Fit < 0 ? static_cast<long long>(listing.size()) + c.Fit : c.Fit;
  RunOutput r = RunWithFault(dir, fault);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Stderr, std::string(c.Complaint) + "\r\n");
  std::string out = ReadFileBytes(dir + "/OUT");
  // The bytes that fit, the free space aside (the disk is shared).
  std::size_t fit = static_cast<std::size_t>(fault.After);
  EXPECT_EQ(out.size(), fit);
  std::size_t same = std::min(fit, listing.rfind(" File(s) "));
  EXPECT_EQ(out.substr(0, same), listing.substr(0, same));
  EXPECT_FALSE(EndsWithSummary(out));
}

constexpr const char* kFull = "Insufficient disk space";

// The summary line of 5 files is 41 bytes with its CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cuts, DirDiskFull,
    testing::Values(DiskFullCase{"Nothing", 5, 0, ENOSPC, kFull},
                    DiskFullCase{"InTheHeader", 5, 10, ENOSPC, kFull},
                    DiskFullCase{"BeforeTheSummary", 5, -41, ENOSPC, kFull},
                    DiskFullCase{"InTheSummary", 5, -20, EDQUOT, kFull},
                    DiskFullCase{"WithoutTheLineEnd", 5, -2, ENOSPC, kFull},
                    DiskFullCase{"LastByte", 5, -1, EFBIG, kFull},
                    DiskFullCase{"AfterTheFirstChunk", 3000, 70000, ENOSPC, kFull},
                    DiskFullCase{"BrokenDrive", 3000, -1000, EIO,
                                 "Write fault error writing file"}),
    test_rows::ByRowName());

}  // namespace
