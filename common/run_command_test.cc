/*
 * Points COMSPEC at a small shell script and checks what RunCommand hands over to it. The script
 * leaves its argument count, arguments and directory in RECORD, which the tests read back; no
 * RECORD means that nothing ran. The working directory and COMSPEC belong to the whole process, so
 * each test sets them and TearDown puts the directory back and removes the variable.
 */
#include "run_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "term_harness.h"

namespace common {

namespace {

// A command interpreter that records its arguments and its directory; it fails.
class RunCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = scratch.Root;
    // Deep enough that the interpreter's path is longer than a DOS name may be.
    deep = dir + "/" + std::string(60, 'd') + "/" + std::string(30, 'e');
    ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
    comspec = deep + "/recorder";
    // printf repeats its format for each argument, so the count and every argument end in a bar.
    // RECORD is a relative name and lands in the directory the child inherits.
    WriteFileBytes(comspec,
                   "#!/bin/sh\n"
                   "printf '%s|' \"$#\" \"$@\" > RECORD\npwd >> RECORD\nexit 7\n");
    ASSERT_EQ(chmod(comspec.c_str(), 0755), 0);
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old), 0);
    unsetenv("COMSPEC");
  }

  ScratchDir scratch{"common-test"};
  std::string dir, deep, comspec;
  char old[4096];
};

TEST_F(RunCommandTest, StartsComspecWithTheWholeTailAsOneArgument) {
  ASSERT_GT(comspec.size(), 79u);
  setenv("COMSPEC", comspec.c_str(), 1);
  RunCommand("/C DIR a;b $(x) > PROCLAM.DIR");  // its exit status is not looked at
  char real[4096];
  // pwd may print the path with symbolic links resolved, so the expected path is resolved too.
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(ReadFileBytes(dir + "/RECORD"),
            "1|/C DIR a;b $(x) > PROCLAM.DIR|" + std::string(real) + "\n");
}

TEST_F(RunCommandTest, EmptyTailIsStillOneArgument) {
  setenv("COMSPEC", comspec.c_str(), 1);
  RunCommand("");
  // Had the empty tail been dropped, the record would start with "0|".
  EXPECT_EQ(ReadFileBytes(dir + "/RECORD").substr(0, 3), "1||");
}

TEST_F(RunCommandTest, NoOrWrongComspecRunsNothing) {
  unsetenv("COMSPEC");
  RunCommand("/C DIR");
  setenv("COMSPEC", "", 1);
  RunCommand("/C DIR");
  setenv("COMSPEC", (dir + "/no-such-program").c_str(), 1);
  RunCommand("/C DIR");
  WriteFileBytes(dir + "/not-executable", "#!/bin/sh\ntouch RECORD\n");
  setenv("COMSPEC", (dir + "/not-executable").c_str(), 1);
  RunCommand("/C DIR");
  EXPECT_EQ(FileSize(dir + "/RECORD"), -1);
}

}  // namespace

}  // namespace common
