// The announcer's run sequence: banner, help text, configuration, and the pass that
// takes the snapshot and announces what changed.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "text_file.h"

namespace announcer {

// Clears the screen, switches to high intensity and draws the six banner rows; the
// cursor is left at column 1 of row 7.
void ShowBanner();

// Writes the description of PROCLAM.DEF from the cursor on, one row per line.
void ShowConfigHelp();

// Reads PROCLAM.DEF in the current directory into AnnouncerConfig (all but UtiPrefix).
// A file that ends early gives empty texts, false and 0; a failed file operation ends
// the run (failure rule), a line 5 that is not a whole number with 106.
void ReadConfig();

// Ends the run with a report and status 1, before anything is changed, when line 3
// names no watched directory (empty, or missing from a short PROCLAM.DEF).
void CheckWatchedDirectory();

// Sets UtiPrefix from UtiVersion: "RLY" for 1, "UTI" for every other value.
void ChooseUtiPrefix();

// The number at the file's current position, after skipping every character of code
// 32 or below; 0 at the end of the file. Decimal up to 2147483647 or "$" and up to
// eight hex digits, with an optional sign, kept as a 32-bit value. Anything else ends
// the run with error 106; the character after the number is not consumed.
std::int32_t ReadNumber(common::TextFile& file,
                        std::source_location site = std::source_location::current());

// The command tails of the outside programs.
std::string HighTail();
std::string ImportTail();
inline constexpr const char* kResetTail = "/C RESET";

// Creates FILEMESS.UTI; on a first run takes the snapshot, on a later run asks the HIGH
// program for the highest message number, loads the previous snapshot, takes the new
// one and announces every new or changed file. The new snapshot is put in place here
// when nothing was announced. Failures end the run (failure rule).
void AnnouncementPass();

// Has the IMPRT program post FILEMESS.UTI; once it has ended with status 0 the new
// snapshot is put in place and, for a relayed message file, RESET runs. Any other end
// of the import (through the interpreter's status) ends the run with a report of its
// own and status 1, the previous snapshot kept.
void PostAnnouncements();

}  // namespace announcer
