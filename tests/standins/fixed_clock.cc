// A fixed clock and disk for tests, linked instead of the host's: 7 March 1991 at 9:05,
// and free space figures that tell the queried drive from the others:
//   drive 3 (C)            5 242 880 bytes (5120 K)
//   drive 0 (current)          2 048 bytes (2 K)
//   other drives 1 to 26       1 023 bytes (0 K)
//   any other drive number        -1
//   a host path            7 340 032 bytes (7168 K)
// and a wait of one second for another run in the same directory.

#include "clock.h"
#include "disk.h"

namespace common {

void GetDate(int& year, int& month, int& day) {
  year = 1991;
  month = 3;
  day = 7;
}

void GetTime(int& hour, int& minute) {
  hour = 9;
  minute = 5;
}

long long DiskFree(int drive) {
  if (drive == 3) return 5242880;
  if (drive == 0) return 2048;
  if (drive >= 1 && drive <= 26) return 1023;
  return -1;
}

long long DiskFreeOfPath(std::string_view) { return 7340032; }

int RunLockWaitSeconds() { return 1; }

}  // namespace common
