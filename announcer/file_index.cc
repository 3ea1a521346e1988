#include "file_index.h"

#include <cstddef>
#include <vector>

#include "announcer_state.h"
#include "keyed_hash.h"

using namespace common;

namespace announcer {

namespace {

constexpr std::size_t kFirstSlots = 1024;

// The row that the last look-up found; the next look-up tries the row after it first.
std::int32_t LastFoundRow = 0;

std::string_view RowName(std::int32_t row) {
  return FileTable[static_cast<std::size_t>(row - 1)].Name.View();
}

// A slot holds a row number in its low 32 bits (0: empty) and the low 32 bits of its
// name's hash in its high ones, so that a probe looks at a row only where the hashes
// agree, and growing places the rows without looking at them.
std::int32_t SlotRow(std::uint64_t slot) {
  return static_cast<std::int32_t>(slot & 0xFFFFFFFFu);
}

std::uint32_t SlotHash(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot >> 32);
}

// The name looked up last with its hash: a row is often noted right after its name was
// looked up and not found.
bool AnyNameHashed = false;
BoundedText<12> LastHashedName;
std::uint32_t LastHash = 0;

std::uint32_t NameHash(std::string_view name) {
  if (AnyNameHashed && LastHashedName.View() == name) return LastHash;
  LastHash = static_cast<std::uint32_t>(KeyedHash(name, FileIndexSeed));
  AnyNameHashed = name.size() <= 12;
  StoreText(LastHashedName, name);
  return LastHash;
}

// The slot that holds name's row, or the empty slot where it would go.
std::size_t SlotOf(std::string_view name, std::uint32_t hash) {
  std::size_t mask = FileIndex.size() - 1;
  std::size_t slot = hash & mask;
  while (FileIndex[slot] != 0 &&
         (SlotHash(FileIndex[slot]) != hash || RowName(SlotRow(FileIndex[slot])) != name))
    slot = (slot + 1) & mask;
  return slot;
}

// Doubles the slots and puts every indexed row back; each name has one row in the
// index, so the order of putting back does not matter. The table stays below 2^32 slots
// (rows are 32-bit numbers), so the kept hash bits place a row.
void Grow() {
  std::vector<std::uint64_t> old;
  old.swap(FileIndex);
  FileIndex.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
  std::size_t mask = FileIndex.size() - 1;
  for (std::uint64_t entry : old) {
    if (entry == 0) continue;
    std::size_t slot = SlotHash(entry) & mask;
    while (FileIndex[slot] != 0) slot = (slot + 1) & mask;
    FileIndex[slot] = entry;
  }
}

}  // namespace

void IndexFileEntry(std::int32_t row) {
  if ((IndexedCount + 1) * 2 > FileIndex.size()) Grow();
  std::string_view name = RowName(row);
  std::uint32_t hash = NameHash(name);
  std::size_t slot = SlotOf(name, hash);
  if (FileIndex[slot] != 0) return;  // the first row with a name keeps it
  FileIndex[slot] =
      (static_cast<std::uint64_t>(hash) << 32) | static_cast<std::uint32_t>(row);
  FileTable[static_cast<std::size_t>(row - 1)].FirstOfName = true;
  ++IndexedCount;
}

std::int32_t IndexedRow(std::string_view name) {
  if (LastFoundRow > 0 && LastFoundRow < EntryCount) {
    const FileEntry& next = FileTable[static_cast<std::size_t>(LastFoundRow)];
    if (next.FirstOfName && next.Name.View() == name) return ++LastFoundRow;
  }
  if (FileIndex.empty()) return 0;
  std::int32_t row = SlotRow(FileIndex[SlotOf(name, NameHash(name))]);
  if (row != 0) LastFoundRow = row;
  return row;
}

void ClearFileIndex() {
  FileIndex.clear();
  IndexedCount = 0;
  LastFoundRow = 0;
  AnyNameHashed = false;
  NewHashKey(FileIndexSeed);
}

}  // namespace announcer
