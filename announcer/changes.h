// Change detection: each line of the new snapshot against the previous one.
#pragma once

#include <cstdint>
#include <string_view>

#include "announcer_state.h"
#include "text_file.h"

namespace announcer {

// The first row of the file table (1 to EntryCount(), file_index.h) whose Name equals
// columns 1-12 of line, in index; false when no row has it. Reads the file table only.
bool FindEntry(std::string_view line, std::int32_t& index);

// The kind of the snapshot line against the file table; false when it is unchanged.
bool ClassifyLine(std::string_view line, ChangeKind& kind);

// Reads the open new snapshot to its end, shows each name on row 7 from column 19 and
// hands every new or changed file to WriteAnnouncement with the open message file,
// but for the files still arriving (arrivals.h), for which it then rewrites the new
// snapshot. Neither file is opened or closed here; a failed read ends the run (failure
// rule).
void DetectChanges(common::TextFile& message_file, common::TextFile& snapshot);

}  // namespace announcer
