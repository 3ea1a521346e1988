// The directory snapshot: the watched directory's DIR listing turned into PROCLAM.DAT,
// and the previous PROCLAM.DAT loaded into the file table.
//
// The previous snapshot stays the baseline until the run has posted what it found: a
// later run moves PROCLAM.DAT aside (KeptSnapshotPath) before the listing, writes the
// new snapshot under NewSnapshotPath, and only KeepNewSnapshot puts it in place. A run
// that stops anywhere before leaves the previous snapshot for the next run.
#pragma once

namespace announcer {

// Whether there is a previous snapshot: PROCLAM.DAT, or the one moved aside by a run
// that did not end. False only when neither exists ("no such file"); any other error
// testing for them ends the run (failure rule).
bool FindPreviousSnapshot();

// Lists FilerPath through the command interpreter into PROCLAM.DIR, copies its file
// lines (not those of subdirectories) into the new snapshot (NewSnapshotPath, written
// to the disk), shows each listed name on row 7 and deletes PROCLAM.DIR. A failed file
// operation ends the run (failure rule), a missing listing or interpreter with 2, a
// missing watched directory with 3; an interpreter that ends with another status than
// 0 ends it with a report of its own and status 1.
void TakeSnapshot();

// The part of TakeSnapshot after the listing: PROCLAM.DIR copied into the new
// snapshot, shown on row 7 and deleted.
void SnapshotFromListing();

// Loads every line of the previous snapshot (FindPreviousSnapshot) into the file table
// (file_index.h), then moves PROCLAM.DAT aside so that the listing does not
// show it. A line whose Name an earlier row holds adds no row: the look-up finds the
// first one only, and so memory stays within a few tens of bytes a line. Failures end
// the run (failure rule).
void LoadPreviousSnapshot();

// Puts the new snapshot in place as PROCLAM.DAT and drops the previous one. Failures
// end the run (failure rule).
void KeepNewSnapshot();

}  // namespace announcer
