/*
 * Checks the errno table row by row, then the refinement of ENOENT against paths on the real file
 * system.
 */
#include "dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace common {

namespace {

struct ErrnoCase {
  int HostErrno;
  int Dos;
};

class ErrnoTable : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoTable, MapsToDosNumber) {
  EXPECT_EQ(DosErrorFromErrno(GetParam().HostErrno), GetParam().Dos);
}

// The numbers are written out instead of taken from DosError, so a changed enum value fails here.
// EPROTO has no table row and stands for the unknown values.
INSTANTIATE_TEST_SUITE_P(Cases, ErrnoTable,
                         testing::Values(ErrnoCase{ENOENT, 2}, ErrnoCase{ENOTDIR, 3},
                                         ErrnoCase{EMFILE, 4}, ErrnoCase{ENFILE, 4},
                                         ErrnoCase{EACCES, 5}, ErrnoCase{EPERM, 5},
                                         ErrnoCase{EISDIR, 5}, ErrnoCase{EROFS, 5},
                                         ErrnoCase{ENOSPC, 101}, ErrnoCase{EDQUOT, 101},
                                         ErrnoCase{EIO, 162}, ErrnoCase{EPROTO, 162}));

TEST(DosErrorForPath, MissingDirectoryOnTheWayIsPathNotFound) {
  // Relies on a host that has /tmp but not /no-such-dir-here.
  EXPECT_EQ(DosErrorForPath(ENOENT, "/no-such-dir-here/FILE.TXT"), 3);
  EXPECT_EQ(DosErrorForPath(ENOENT, "/tmp/no-such-file-here.txt"), 2);
  EXPECT_EQ(DosErrorForPath(ENOENT, "no-such-file-here.txt"), 2);
  // The parent is missing here too, but only ENOENT makes the function look at it.
  EXPECT_EQ(DosErrorForPath(EACCES, "/no-such-dir-here/FILE.TXT"), 5);
}

}  // namespace

}  // namespace common
