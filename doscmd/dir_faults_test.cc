// The listing when the directory cannot be read to its end, made by the preloaded fault
// library.
#include <gtest/gtest.h>

#include "doscmd_test_util.h"
#include "fault_run.h"

namespace {

TEST(DirFaults, AReadFailingPartWayIsReportedWithTheEntriesReadBefore) {
  std::string dir = NewTestDir();
  ASSERT_EQ(mkdir((dir + "/W").c_str(), 0755), 0);
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
    WriteFileBytes(dir + "/W/" + name, "x");
  // OUT exists with its exact name, so no directory is read to find it.
  WriteFileBytes(dir + "/OUT", "");
  fault_test::Fault fault;
  fault.File = "-";
  fault.Op = "readdir";
  fault.Errno = "EIO";
  fault.After = 4;  // of the 7 entries with "." and ".."
  std::vector<std::string> env = fault_test::FaultEnv(fault);
  env.push_back("TZ=UTC");
  RunResult r = RunDoscmd({"/C DIR W > OUT"}, dir, env);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "Error reading directory\r\n");
  std::vector<std::string> lines = ListingLines(ReadFileBytes(dir + "/OUT"));
  ASSERT_FALSE(lines.empty());
  int files = 0;
  for (const std::string& line : lines)
    if (line.size() > 12 && line.substr(9, 3) == "TXT") ++files;
  EXPECT_GE(files, 1);
  EXPECT_LT(files, 5);
  // The summary still closes the listing, with the files that were listed.
  EXPECT_EQ(lines.back().substr(0, 18), "        " + std::to_string(files) + " File(s) ");
  RemoveTree(dir);
}

}  // namespace
