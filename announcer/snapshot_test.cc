// Loading a previous snapshot: one row for the first line with each name, so that a
// crafted snapshot of nothing but line ends costs one row, not one a line.

#include "snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "announcer_state.h"
#include "changes.h"
#include "file_index.h"
#include "term_harness.h"

namespace announcer {

namespace {

TEST(LoadPreviousSnapshot, OneRowForEachName) {
  ScratchDir scratch("snapshot-load");
  const std::string& dir = scratch.Root;
  StoreText(AnnouncerConfig.FilerPath, dir);
  std::string line_ends;
  for (int i = 0; i < 1000000; ++i) line_ends += "\r\n";
  std::string previous = "A        TXT        1   3-06-91\r\n" + line_ends +
                         "A        TXT        2   3-07-91\r\nB\r\n";
  WriteFileBytes(dir + "/PROCLAM.DAT", previous);
  ASSERT_TRUE(FindPreviousSnapshot());
  LoadPreviousSnapshot();
  EXPECT_EQ(EntryCount(), 3);
  EXPECT_EQ(HeldRows(), 3u);
  std::int32_t row = 0;
  ASSERT_TRUE(FindEntry("A        TXT        9", row));
  EXPECT_EQ(FileRow(row).Size.View(), "        1");
  ASSERT_TRUE(FindEntry("", row));
  EXPECT_EQ(row, 2);
  // Moved aside, whole, until the run has posted what it found.
  EXPECT_NE(access((dir + "/PROCLAM.DAT").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFileBytes(dir + "/.PROCLAM.OLD"), previous);
}

}  // namespace

}  // namespace announcer
