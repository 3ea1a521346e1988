// Change detection: each line of the new snapshot against the previous one.
#pragma once

#include <cstdint>
#include <string_view>

#include "text_file.h"

// What changed about a file; an unchanged file has no kind.
enum ChangeKind : std::int16_t {
  NewFile = 1,      // no row of the file table has the line's name
  SizeChanged = 2,  // same date, other size
  DateChanged = 3,  // other date (the size is then not looked at)
};

// The first row (1 to EntryCount) whose Name equals columns 1-12 of line, in index;
// false when no row has it. Reads the file table only.
bool FindEntry(std::string_view line, std::int32_t& index);

// The kind of the snapshot line against the file table; false when it is unchanged.
bool ClassifyLine(std::string_view line, ChangeKind& kind);

// Reads the open new snapshot to its end, shows each name on row 7 from column 19 and
// hands every new or changed file to WriteAnnouncement with the open message file.
// Neither file is opened or closed here; a failed read ends the run (failure rule).
void DetectChanges(TextFile& message_file, TextFile& snapshot);
