// The free-space figure and the date and time lines of a message. The tests link the
// fixed disk: drive C has 5 242 880 free bytes, drive 0 2 048, the other drives 1 023,
// any host path 7 340 032; a number that names no drive gives -1.

#include "announcement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "announcer_state.h"
#include "test_rows.h"

namespace announcer {

namespace {

struct FigureCase {
  const char* Name;
  std::string FilerPath;
  std::string Figure;
};

using test_rows::PrintTo;

class FreeSpace : public ::testing::TestWithParam<FigureCase> {};

TEST_P(FreeSpace, Figure) {
  // The configuration is global, so every case stores its own path before asking for the figure.
  StoreText(AnnouncerConfig.FilerPath, GetParam().FilerPath);
  EXPECT_EQ(FreeSpaceFigure(), GetParam().Figure);
}

// The figures are whole K-bytes, rounded down: 5 242 880 / 1024 is 5120 and 1 023 / 1024 is 0. The
// refused characters lie around the letters: '[' is 91 and gives 27, one past Z, and the grave
// accent is 96 and gives 32. '@' gives 0, which is still asked of the disk.
INSTANTIATE_TEST_SUITE_P(
    Paths, FreeSpace,
    ::testing::Values(
        FigureCase{"DriveC", "C:\\RELAY\\DWNLDS", "5120"},
        FigureCase{"LowerDriveC", "c:\\relay\\dwnlds", "5120"},
        FigureCase{"RelativeNameFromC", "cfiles", "5120"},
        FigureCase{"OtherDriveBelow1K", "Z:\\FILES", "0"}, FigureCase{"LowerZ", "z", "0"},
        FigureCase{"DriveA", "A:", "0"}, FigureCase{"AtSignIsCurrentDrive", "@", "2"},
        FigureCase{"Backslash", "\\RELAY\\DWNLDS", "-1"},
        FigureCase{"Digit", "1FILES", "-1"}, FigureCase{"BracketAfterZ", "[x", "-1"},
        FigureCase{"GraveBeforeLowerA", "`x", "-1"},
        FigureCase{"HighCodePage", "\x80x", "-1"}, FigureCase{"Empty", "", "-1"},
        FigureCase{"HostPath", "/srv/bbs/dwnlds", "7168"}),
    test_rows::ByRowName());

struct ClockCase {
  int Year, Month, Day, Hour, Minute;
  const char* Date;
  const char* Time;
};

// GoogleTest finds this overload by the argument's type and prints the two expected texts when a
// case fails, in place of the raw bytes of the struct.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.Date << ' ' << c.Time; }

class ClockLines : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockLines, TwoDigitFields) {
  const ClockCase& c = GetParam();
  EXPECT_EQ(DateLine(c.Year, c.Month, c.Day), c.Date);
  EXPECT_EQ(TimeLine(c.Hour, c.Minute), c.Time);
}

// The cases cover padding of one-digit values, midnight, and years cut to two digits: 2005 % 100
// is 5 and becomes "05", 2000 becomes "00".
INSTANTIATE_TEST_SUITE_P(
    Dates, ClockLines,
    ::testing::Values(ClockCase{1991, 3, 7, 9, 5, "03/07/91", "09:05"},
                      ClockCase{1999, 12, 31, 23, 59, "12/31/99", "23:59"},
                      ClockCase{2005, 1, 1, 0, 0, "01/01/05", "00:00"},
                      ClockCase{2000, 10, 10, 10, 10, "10/10/00", "10:10"}));

}  // namespace

}  // namespace announcer
