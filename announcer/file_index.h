// The index of the file table: for each Name, the first row that holds it, so that a
// look-up gives what a search from row 1 gives, in time that does not grow with the
// table. Open addressing over row numbers, 4 bytes a slot, at most half of them used.
#pragma once

#include <cstdint>
#include <string_view>

// Notes row (1 to EntryCount, already in FileTable) under its Name, unless an earlier
// row holds that Name already. Never fails; the index grows as needed.
void IndexFileEntry(std::int32_t row);

// The first row whose Name equals name (text equality), or 0 when none does.
std::int32_t IndexedRow(std::string_view name);

// Forgets every row (the table is being loaded anew).
void ClearFileIndex();
