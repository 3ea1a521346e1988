#include "standin_record.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>

#include "test_files.h"

namespace {

// A stand-in's write of a whole file, in a child whose files may grow to Limit bytes
// only (the kernel takes the bytes that fit and refuses the rest, as a disk that fills
// up does), over a file that held Before.
struct WriteCase {
  std::string Label;
  std::string Before;
  std::string Bytes;
  bool Append;
  rlim_t Limit;
  bool Written;       // what the call returns
  std::string After;  // what the file then holds
};

class WriteWholeFileTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteWholeFileTest, LeavesTheNewBytesAndNothingOfTheOldBehindThem) {
  const WriteCase& c = GetParam();
  ScratchDir dir("standin");
  std::string path = dir.Root + "/HIGHNUM.TXT";
  WriteFileBytes(path, c.Before);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {c.Limit, c.Limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    _exit(WriteWholeFile(path, c.Bytes, c.Append) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.Written ? 0 : 1);
  EXPECT_EQ(ReadFileBytes(path), c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteWholeFileTest,
    testing::Values(
        WriteCase{"Shorter", "123456\r\n", "92\r\n", false, RLIM_INFINITY, true,
                  "92\r\n"},
        WriteCase{"Longer", "7\r\n", "1234\r\n", false, RLIM_INFINITY, true, "1234\r\n"},
        WriteCase{"FailsPartWay", "123456\r\n", "923\r\n", false, 2, false, "92"},
        WriteCase{"FailsAtOnce", "123456\r\n", "923\r\n", false, 0, false, ""},
        WriteCase{"AppendFails", "123456\r\n", "7\r\n", true, 4, false, "123456\r\n"},
        WriteCase{"Appends", "12\r\n", "7\r\n", true, RLIM_INFINITY, true,
                  "12\r\n7\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& param_info) {
      return param_info.param.Label;
    });

}  // namespace
