// The index of the file table: for each Name, the first row that holds it, so that a
// look-up gives what a search from row 1 gives, in time that does not grow with the
// table and for any names. Open addressing over row numbers, 8 bytes a slot, at most
// half of them used, placed by KeyedHash under FileIndexSeed, a new key for every table
// (keyed_hash.h). Results never depend on the key.
#pragma once

#include <cstdint>
#include <string_view>

namespace announcer {

// Notes row (1 to EntryCount, already in FileTable) under its Name, unless an earlier
// row holds that Name already; marks the row FirstOfName when it is the first. Never
// fails; the index grows as needed.
void IndexFileEntry(std::int32_t row);

// The first row whose Name equals name (text equality), or 0 when none does. A look-up
// that follows the row found last (the snapshots list their names in one order) finds
// the next row without the index.
std::int32_t IndexedRow(std::string_view name);

// Forgets every row (the table is being loaded anew) and takes a new FileIndexSeed.
void ClearFileIndex();

}  // namespace announcer
