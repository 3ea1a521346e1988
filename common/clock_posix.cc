#include <ctime>

#include "clock.h"

namespace common {

namespace {

// The local time of the second asked for last: the announcer asks for the date and the
// time of every message, many in one second.
std::time_t LastSecond = -1;
std::tm LastLocal = {};

const std::tm& LocalNow() {
  std::time_t now = std::time(nullptr);
  if (now != LastSecond) {
    localtime_r(&now, &LastLocal);
    LastSecond = now;
  }
  return LastLocal;
}

}  // namespace

void GetDate(int& year, int& month, int& day) {
  const std::tm& local = LocalNow();
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

void GetTime(int& hour, int& minute) {
  const std::tm& local = LocalNow();
  hour = local.tm_hour;
  minute = local.tm_min;
}

int RunLockWaitSeconds() { return 600; }

}  // namespace common
