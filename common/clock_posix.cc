#include <ctime>

#include "clock.h"

namespace common {

void GetDate(int& year, int& month, int& day) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

void GetTime(int& hour, int& minute) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  hour = local.tm_hour;
  minute = local.tm_min;
}

int RunLockWaitSeconds() { return 600; }

}  // namespace common
