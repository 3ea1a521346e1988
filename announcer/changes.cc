/*
 * Looks each new snapshot line up by name in the previous run's file table, compares date and
 * size, and either leaves a changed file for a later pass or announces it.
 */
#include "changes.h"

#include <string>

#include "announcement.h"
#include "announcer_state.h"
#include "arrivals.h"
#include "console.h"
#include "file_index.h"
#include "runtime_error.h"

using namespace common;

namespace announcer {

bool FindEntry(std::string_view line, std::int32_t& index) {
  std::int32_t row = IndexedRow(ColumnSlice(line, 1, 12));
  if (row == 0) return false;
  index = row;
  return true;
}

bool ClassifyLine(std::string_view line, ChangeKind& kind) {
  std::int32_t index = 0;
  if (!FindEntry(line, index)) {
    kind = NewFile;
    return true;
  }
  if (!DateIs(index, ColumnSlice(line, 22, 31))) {
    kind = DateChanged;
    return true;
  }
  if (!SizeIs(index, ColumnSlice(line, 13, 21))) {
    kind = SizeChanged;
    return true;
  }
  return false;
}

void DetectChanges(TextFile& message_file, TextFile& snapshot) {
  BoundedText<80> line;
  ClearArrivals();
  // Unchanged lines are counted too, because KeepArrivalsAsBefore finds the lines left for later
  // by their position in the snapshot.
  for (std::int64_t number = 1;; ++number) {
    bool end = false;
    Check(AtEnd(snapshot, end));
    if (end) break;
    Check(ReadLine(snapshot, line));
    ShowListedName(19, line.View());
    ChangeKind kind = NewFile;
    if (ClassifyLine(line.View(), kind) && !LeftArriving(line, kind, number))
      WriteAnnouncement(message_file, kind, line);
  }
  // Must follow the loop: it rewrites the snapshot from the complete list of left lines.
  KeepArrivalsAsBefore();
}

}  // namespace announcer
