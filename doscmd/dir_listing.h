// The DIR listing: fixed columns, CR LF line ends, code page 437.
//
//   line 1 empty, " Volume in drive C has no label", " Directory of <host path>", an
//   empty line, "." and ".." for a directory that is not the root, one line per entry
//   (columns 1-8 name, 10-12 extension, 13-21 size or "<DIR>", 22-31 date M-DD-YY
//   right-aligned, 32-39 time "  h:mma"; for an alias then two blanks and the real name),
//   then the summary " <files> File(s) <free> bytes free".
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "short_alias.h"

namespace doscmd {

// Columns 13-21 for a file of size bytes: right-aligned decimal up to 999999999; a larger
// size is '#' and 8 base-62 digits (0-9 A-Z a-z) of size modulo 62^8, distinct for every
// size below 62^8 (about 218 TB). Never fails.
std::string SizeField(long long size);

// Columns 22-39 for a modification time, in local time: the date "M-DD-YY" right-aligned
// in 10 columns, two blanks, the time "h:mma" / "h:mmp" right-aligned in 6. A time that
// local time cannot represent gives " 0-00-00   0:00a" in the same columns.
std::string DateTimeField(std::time_t mtime);

// One entry line without its line end; real_name is shown after the time when the
// short name is an alias.
std::string EntryLine(const ShortName& short_name, bool is_directory, long long size,
                      std::time_t mtime, std::string_view real_name);

// What ListDirectory returns when reading the directory failed part-way: the listing
// holds the entries read before and no summary, so that it cannot pass for a whole one.
inline constexpr int kListingIncomplete = 2;

// Appends the listing of the directory that dos_path names (resolved like every DOS
// name; empty is the current directory) to out. Returns 0; 1 when it is not a directory
// that can be read, and the listing then ends with "File not found" after the header;
// kListingIncomplete when a read of its entries failed. Only a listing of status 0 has
// the summary line, and it is the last line.
int ListDirectory(std::string_view dos_path, std::string& out);

// The same listing written to fd as it is made, in chunks of 64 KiB, so that a large
// directory is never held whole; with as_utf8 in UTF-8 for a terminal (TerminalText).
// Returns what ListDirectory returns; -1 with errno set
// when a write to fd failed (a full disk), and then nothing more is written: the
// summary, written last, is missing or cut.
int WriteDirectoryListing(std::string_view dos_path, int fd, bool as_utf8 = false);

}  // namespace doscmd
