// Local date and time of day, asked for separately, the date first.
#pragma once

namespace common {

void GetDate(int& year, int& month, int& day);
void GetTime(int& hour, int& minute);

// How long a run waits for another run in the same directory to end, in seconds.
int RunLockWaitSeconds();

}  // namespace common
