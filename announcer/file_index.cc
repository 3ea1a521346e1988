#include "file_index.h"

#include <cstddef>
#include <deque>
#include <vector>

#include "keyed_hash.h"

using namespace common;

namespace announcer {

namespace {

constexpr std::size_t kFirstSlots = 1024;

// A row and whether it is the first with its Name.
struct TableRow {
  FileEntry Entry;
  bool FirstOfName = false;
};

// Row i (1 to Rows) is FileTable[i - 1]. The table grows in blocks, so that growing
// never holds two copies of it. FileIndex holds the row numbers (0 for an empty slot)
// by which a Name finds the first row that holds it, each with bits of its Name's hash;
// IndexedCount is how many slots are used, Seed the key of the slots' hash.
std::deque<TableRow> FileTable;
std::int32_t Rows = 0;
std::vector<std::uint64_t> FileIndex;
std::size_t IndexedCount = 0;
std::uint64_t Seed[2] = {0, 0};

// The row that the last look-up found; the next look-up tries the row after it first.
std::int32_t LastFoundRow = 0;

std::string_view RowName(std::int32_t row) {
  return FileTable[static_cast<std::size_t>(row - 1)].Entry.Name.View();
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
  LastHash = static_cast<std::uint32_t>(KeyedHash(name, Seed));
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

// Notes row (1 to Rows, already in FileTable) under its Name, unless an earlier row
// holds that Name already; marks the row FirstOfName when it is the first.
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

}  // namespace

void ClearFileTable() {
  std::uint64_t seed[2];
  NewHashKey(seed);
  ClearFileTable(seed);
}

void ClearFileTable(const std::uint64_t (&seed)[2]) {
  FileTable.clear();
  Rows = 0;
  FileIndex.clear();
  IndexedCount = 0;
  LastFoundRow = 0;
  AnyNameHashed = false;
  Seed[0] = seed[0];
  Seed[1] = seed[1];
}

void FileIndexSeed(std::uint64_t (&seed)[2]) {
  seed[0] = Seed[0];
  seed[1] = Seed[1];
}

void AddFileEntry(std::string_view line) {
  TableRow row;
  StoreText(row.Entry.Name, ColumnSlice(line, 1, 12));
  StoreText(row.Entry.Size, ColumnSlice(line, 13, 21));
  StoreText(row.Entry.Date, ColumnSlice(line, 22, 31));
  FileTable.push_back(row);
  ++Rows;
  IndexFileEntry(Rows);
}

std::int32_t EntryCount() { return Rows; }

FileEntry FileRow(std::int32_t row) {
  return FileTable[static_cast<std::size_t>(row - 1)].Entry;
}

std::size_t HeldRows() { return FileTable.size(); }

std::int32_t IndexedRow(std::string_view name) {
  if (LastFoundRow > 0 && LastFoundRow < Rows) {
    const TableRow& next = FileTable[static_cast<std::size_t>(LastFoundRow)];
    if (next.FirstOfName && next.Entry.Name.View() == name) return ++LastFoundRow;
  }
  if (FileIndex.empty()) return 0;
  std::int32_t row = SlotRow(FileIndex[SlotOf(name, NameHash(name))]);
  if (row != 0) LastFoundRow = row;
  return row;
}

}  // namespace announcer
