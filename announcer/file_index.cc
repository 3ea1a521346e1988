#include "file_index.h"

#include <cstddef>
#include <vector>

#include "announcer_state.h"
#include "keyed_hash.h"

namespace {

constexpr std::size_t kFirstSlots = 1024;

// The row that the last look-up found; the next look-up tries the row after it first.
std::int32_t LastFoundRow = 0;

std::string_view RowName(std::int32_t row) {
  return FileTable[static_cast<std::size_t>(row - 1)].Name.View();
}

std::size_t SlotHash(std::string_view name) {
  return static_cast<std::size_t>(KeyedHash(name, FileIndexSeed));
}

// The slot that holds name's row, or the empty slot where it would go.
std::size_t SlotOf(std::string_view name) {
  std::size_t mask = FileIndex.size() - 1;
  std::size_t slot = SlotHash(name) & mask;
  while (FileIndex[slot] != 0 && RowName(FileIndex[slot]) != name)
    slot = (slot + 1) & mask;
  return slot;
}

// Doubles the slots and puts every indexed row back; each name has one row in the
// index, so the order of putting back does not matter.
void Grow() {
  std::vector<std::int32_t> old;
  old.swap(FileIndex);
  FileIndex.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
  for (std::int32_t row : old)
    if (row != 0) FileIndex[SlotOf(RowName(row))] = row;
}

}  // namespace

void IndexFileEntry(std::int32_t row) {
  if ((IndexedCount + 1) * 2 > FileIndex.size()) Grow();
  std::size_t slot = SlotOf(RowName(row));
  if (FileIndex[slot] != 0) return;  // the first row with a name keeps it
  FileIndex[slot] = row;
  FileTable[static_cast<std::size_t>(row - 1)].FirstOfName = true;
  ++IndexedCount;
}

std::int32_t IndexedRow(std::string_view name) {
  if (LastFoundRow > 0 && LastFoundRow < EntryCount) {
    const FileEntry& next = FileTable[static_cast<std::size_t>(LastFoundRow)];
    if (next.FirstOfName && next.Name.View() == name) return ++LastFoundRow;
  }
  if (FileIndex.empty()) return 0;
  std::int32_t row = FileIndex[SlotOf(name)];
  if (row != 0) LastFoundRow = row;
  return row;
}

void ClearFileIndex() {
  FileIndex.clear();
  IndexedCount = 0;
  LastFoundRow = 0;
  NewHashKey(FileIndexSeed);
}
