// The file table: the previous snapshot, one row per line in file order, and its index,
// by which a Name finds the first row that holds it, so that a look-up gives what a
// search from row 1 gives, in time that does not grow with the table and for any names.
// Everything about the table is here: loading it anew, adding a row, reading a row and
// looking a Name up. A row of a listing's file line takes 16 bytes, any other row more.
// The index is open addressing over row numbers, 4 bytes a slot, at most four slots in
// five used, placed by KeyedHash under a key taken anew for every table
// (keyed_hash.h). Results never depend on the key.
#pragma once

#include <cstdint>
#include <string_view>

#include "bounded_text.h"

namespace announcer {

// One remembered file of the previous snapshot: columns 1-12, 22-31 and 13-21.
struct FileEntry {
  common::BoundedText<12> Name;
  common::BoundedText<10> Date;
  common::BoundedText<9> Size;
};

// Forgets every row (the table is being loaded anew) and takes a new key for the index;
// the second form takes the key given instead, for the tests.
void ClearFileTable();
void ClearFileTable(const std::uint64_t (&seed)[2]);

// The key of the index of the current table.
void FileIndexSeed(std::uint64_t (&seed)[2]);

// Sizes the index of the empty table for about rows rows, so that loading them does not
// grow it. Only a guess: more rows still fit, fewer waste some slots.
void ExpectFileEntries(std::int64_t rows);

// Adds one snapshot line as the next row: Name columns 1-12, Size columns 13-21, Date
// columns 22-31. Never fails; the table and its index grow as needed.
void AddFileEntry(std::string_view line);

// The same, only when no row has the line's Name yet; whether the row was added.
bool AddFirstFileEntry(std::string_view line);

// AddFirstFileEntry of line, one line later, for a load: the line is held back and its
// Name hashed and the part of the index that adding it reads sent for, so that the
// memory works while the line before is added and the next one read. It is added at
// the next call of any function here (ClearFileTable drops it).
void QueueFirstFileEntry(std::string_view line);

// The number of rows, and row (1 to EntryCount()).
std::int32_t EntryCount();
FileEntry FileRow(std::int32_t row);

// Whether the Date, the Size of row (1 to EntryCount()) equals date, size (text
// equality), without putting the row's texts together.
bool DateIs(std::int32_t row, std::string_view date);
bool SizeIs(std::int32_t row, std::string_view size);

// The rows the table holds in memory (EntryCount() of them).
std::size_t HeldRows();

// The first row whose Name equals name (text equality), or 0 when none does. A look-up
// that follows the row found last (the snapshots list their names in one order) finds
// the next row without the index.
std::int32_t IndexedRow(std::string_view name);

}  // namespace announcer
