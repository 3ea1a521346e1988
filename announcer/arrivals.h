// Uploads still arriving: a changed file of the new snapshot that a process still
// writes (common/upload_state.h tells) is not announced yet. The new snapshot keeps the
// previous snapshot's name, size and date for it, or leaves it out when it is new, so
// that the first pass after it has been closed announces it once, as it ended up; a
// file that is gone before it stopped arriving is never announced. A run whose pass
// left files arriving watches the directory and looks again before it ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "announcer_state.h"
#include "bounded_text.h"

namespace announcer {

// How long a run goes on looking for the files its passes left arriving, in seconds
// from its start; what is still arriving then is left to the next run.
inline constexpr int kLookAgainSeconds = 60;

// Starts watching the watched directory (FilerPath) for the changes that start a run
// from proclam@.path, so that none that comes during a pass is missed. Never fails.
void WatchUploads();

// Forgets the files the last pass left arriving; a later run's pass calls it before
// the change detection.
void ClearArrivals();

// Whether the file of the changed snapshot line, line number number of the new
// snapshot, is left for a later pass: true when it is still being written (then shown
// on the next log row as "Arriving : " and the line) or gone. The new snapshot then
// holds, once KeepArrivalsAsBefore has run, the previous snapshot's columns 1-31 of a
// file still arriving that it held, and no line for a new one or one gone. A file that
// cannot be found by its listed name counts as arrived. Failures end the run (failure
// rule).
bool LeftArriving(const common::BoundedText<80>& line, ChangeKind kind,
                  std::int64_t number);

// Rewrites the new snapshot with the lines of the files left for later as LeftArriving
// says; nothing to do when there are none. When the pass's last log line is an
// arriving file's, the cursor goes to its end, as after an announcement. Failures end
// the run (failure rule).
void KeepArrivalsAsBefore();

// After a pass: whether another pass is due, waiting for it. While the pass left files
// arriving (a later run only), and at most until kLookAgainSeconds from the run's
// start, it waits until one of them is no longer arriving or a change in the directory
// that is not the announcer's own, then lets the directory settle, clears row 7 and
// the rows below the last log line for the next pass and returns true. False at once
// when nothing is left arriving, and when the wait ran out.
bool AwaitArrivals();

}  // namespace announcer
