#include "file_index.h"

#include <cstddef>
#include <vector>

#include "announcer_state.h"

namespace {

constexpr std::size_t kFirstSlots = 1024;

// FNV-1a: a Name has at most 12 bytes.
std::size_t NameHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

std::string_view RowName(std::int32_t row) {
  return FileTable[static_cast<std::size_t>(row - 1)].Name.View();
}

// The slot that holds name's row, or the empty slot where it would go.
std::size_t SlotOf(std::string_view name) {
  std::size_t mask = FileIndex.size() - 1;
  std::size_t slot = NameHash(name) & mask;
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
  ++IndexedCount;
}

std::int32_t IndexedRow(std::string_view name) {
  if (FileIndex.empty()) return 0;
  return FileIndex[SlotOf(name)];
}

void ClearFileIndex() {
  FileIndex.clear();
  IndexedCount = 0;
}
