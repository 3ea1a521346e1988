/*
 * Compares both free-space functions with a statvfs call of the test's own and checks the inputs
 * that must give -1.
 */
#include "disk.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "term_harness.h"

namespace common {

namespace {

long long FreeOf(const char* path) {
  struct statvfs fs;
  if (statvfs(path, &fs) != 0) return -2;
  return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

// Free space moves while tests run; two figures of one file system stay close.
void ExpectClose(long long actual, long long expected) {
  // This check catches a failed reading: -1 lies within 64 MiB of the -2 that FreeOf gives on
  // failure, so the tolerance alone would accept the pair.
  EXPECT_GE(actual, 0);
  EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected), 64.0 * 1048576);
}

TEST(DiskFree, DriveNumbers) {
  ExpectClose(DiskFree(0), FreeOf("."));
  for (int drive : {1, 3, 26}) ExpectClose(DiskFree(drive), FreeOf("/"));
  for (int drive : {-1, 27, 28, 255}) EXPECT_EQ(DiskFree(drive), -1) << drive;
}

TEST(DiskFreeOfPath, NearestExistingAncestorCounts) {
  ScratchDir scratch("common-test");
  const std::string& dir = scratch.Root;
  ExpectClose(DiskFreeOfPath(dir), FreeOf(dir.c_str()));
  // The lookup strips made, yet and not in turn until it reaches dir.
  ExpectClose(DiskFreeOfPath(dir + "/not/yet/made"), FreeOf(dir.c_str()));
  EXPECT_EQ(DiskFreeOfPath(""), -1);
  // With no slash left to cut at, the search gives up.
  EXPECT_EQ(DiskFreeOfPath("relative-name-that-does-not-exist"), -1);
}

}  // namespace

}  // namespace common
