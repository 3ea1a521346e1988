// Announcement messages: one message in FILEMESS.UTI and one log line per file.
#pragma once

#include <string>

#include "announcer_state.h"
#include "bounded_text.h"
#include "text_file.h"

namespace announcer {

// The free-space figure of the watched directory in K-bytes, or "-1" when its drive
// names none or cannot be read. A FilerPath that begins with "/" is a host path: the
// figure is that of the file system holding it. Otherwise the first character,
// upper-cased, minus 64 is the drive number (1 to 26 for A to Z); an empty FilerPath
// names no drive.
std::string FreeSpaceFigure();

// The two date and time lines of a message for the given clock values:
// "MM/DD/YY" and "HH:MM".
std::string DateLine(int year, int month, int day);
std::string TimeLine(int hour, int minute);

// Appends one complete message for the snapshot line to the open message file, with
// the next message number, and writes its log line on the next log row (8 to 24, then
// 8 again). A failed write ends the run (failure rule).
void WriteAnnouncement(common::TextFile& message_file, ChangeKind kind,
                       const common::BoundedText<80>& line);

}  // namespace announcer
