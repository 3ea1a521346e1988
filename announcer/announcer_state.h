// The announcer's global state for one run: the configuration read from PROCLAM.DEF
// and the run state shared by the run sequence and the message writer. The file table
// of the previous snapshot is file_index's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bounded_text.h"

namespace announcer {

// What changed about a file; an unchanged file has no kind.
enum ChangeKind : std::int16_t {
  NewFile = 1,      // no row of the file table has the line's name
  SizeChanged = 2,  // same date, other size
  DateChanged = 3,  // other date (the size is then not looked at)
};

// The five values of PROCLAM.DEF and the prefix derived from the version.
struct AnnouncerConfigValues {
  common::BoundedText<80> MessageFile;  // line 1: the message file, for HIGH and IMPRT
  bool Relayed = false;                 // line 2: first character Y or y
  common::BoundedText<80> FilerPath;    // line 3: the watched directory
  common::BoundedText<80> UtiPath;      // line 4: the directory of the UTI programs
  std::int32_t UtiVersion = 0;          // line 5: 1 or 2, kept as read
  common::BoundedText<3> UtiPrefix;     // "RLY" for version 1, "UTI" otherwise
};

extern AnnouncerConfigValues AnnouncerConfig;

// Run state. LogRow is the row of the most recent log line (7 before the first);
// MessageNumber the number of the last message written (from HIGHNUM.TXT on); both
// are kept as 32-bit values, so numbers past 32767 go on counting.
extern std::int32_t LogRow;
extern std::int32_t MessageNumber;
extern bool AnyMessageWritten;

// The first character of the most recent listing line that had one. Before the
// listing has given such a line it is a blank, so leading empty lines count as
// header lines.
extern char LeadChar;

// Shows columns 1-12 of a snapshot line on row 7 from column on, as a field of 12.
void ShowListedName(int column, std::string_view line);

// The snapshot of the watched directory: FilerPath followed by "\PROCLAM.DAT".
std::string SnapshotName();

// The host paths of the announcer's own files in the watched directory, the directory
// of SnapshotName() resolved as every DOS name is and the file's name taken exactly, so
// that an upload whose name only folds to one of them is never taken for it:
// PROCLAM.DAT; the previous snapshot while a later run is under way; the new snapshot
// until the run has posted what it found. A name that begins with a full stop is never
// listed.
std::string SnapshotPath();
std::string KeptSnapshotPath();
std::string NewSnapshotPath();

// RunCommand for the announcer: when COMSPEC is not set or cannot be started, the first
// time in a run one line says so on standard error ("proclam: COMSPEC is not set: ..."),
// below the screen when standard error is the terminal, as the children's messages.
int RunOutsideCommand(std::string_view tail);

}  // namespace announcer
