/*
 * Forks a child that fails a check on purpose, since the failure ends the process, then compares
 * its exit status, its captured output and the file it left open with what is expected.
 */
#include "runtime_error.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "term_harness.h"
#include "text_file.h"

namespace common {

namespace {

struct ChildResult {
  // The exit code, or -1 when the child did not exit normally, as when a signal ended it.
  int Status;
  std::string Stdout;
};

// Runs the failure rule in a child with standard output on a file.
ChildResult FailInChild(int error, const std::string& dir) {
  std::string out = dir + "/stdout";
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = freopen(out.c_str(), "w", stdout);
    (void)f;
    static TextFile file;
    // "lost" with CR LF is 6 bytes, well under the 128-byte write buffer, so nothing is written
    // out yet.
    if (CreateWrite(file, dir + "/BUFFERED.TXT") == 0) WriteLine(file, "lost");
    // Zero must let the child go on; the next call has to be the one that ends it.
    Check(0);
    Check(error);
    // Reached only if Check returned; 99 is none of the tested numbers, so the status comparison
    // fails.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out)};
}

struct ErrorCase {
  int Error;
  const char* Digits;
};

class FailureRuleTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(FailureRuleTest, ReportsAndExitsWithTheNumber) {
  ScratchDir scratch("common-test");
  const std::string& dir = scratch.Root;
  ChildResult r = FailInChild(GetParam().Error, dir);
  EXPECT_EQ(r.Status, GetParam().Error);
  EXPECT_TRUE(IsFailureReport(r.Stdout, GetParam().Error)) << r.Stdout;
  // No file is flushed: what sat in the buffer is lost.
  EXPECT_EQ(ReadFileBytes(dir + "/BUFFERED.TXT"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureRuleTest,
                         testing::Values(ErrorCase{2, "002"}, ErrorCase{5, "005"},
                                         ErrorCase{101, "101"}, ErrorCase{106, "106"},
                                         ErrorCase{162, "162"}));

TEST(FailurePosition, EachTestSiteHasItsOwn) {
  // Both locations share file and function and differ in their line.
  std::source_location a = std::source_location::current();
  std::source_location b = std::source_location::current();
  EXPECT_NE(FailurePosition(a), FailurePosition(b));
  EXPECT_EQ(FailurePosition(a), FailurePosition(a));
}

}  // namespace

}  // namespace common
