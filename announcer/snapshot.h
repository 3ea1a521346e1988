// The directory snapshot: the watched directory's DIR listing turned into PROCLAM.DAT,
// and the previous PROCLAM.DAT loaded into the file table.
#pragma once

#include <string_view>

// Lists FilerPath through the command interpreter into PROCLAM.DIR, copies its file
// lines (not those of subdirectories) into a new PROCLAM.DAT in the watched directory,
// shows each listed name on row 7 and deletes PROCLAM.DIR. A failed file operation ends
// the run (failure rule), a missing listing with 2, a missing watched directory with 3.
void TakeSnapshot();

// Loads every line of PROCLAM.DAT in the watched directory into FileTable, EntryCount
// and FileIndex, then deletes the file. Failures end the run (failure rule).
void LoadPreviousSnapshot();

// Adds one snapshot line as the next row of the file table.
void AddFileEntry(std::string_view line);
