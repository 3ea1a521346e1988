#include "file_index.h"

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <exception>
#include <random>
#include <vector>

#include "announcer_state.h"

namespace {

constexpr std::size_t kFirstSlots = 1024;

// The row that the last look-up found; the next look-up tries the row after it first.
std::int32_t LastFoundRow = 0;

std::uint64_t RotateLeft(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

void SipRound(std::uint64_t v[4]) {
  v[0] += v[1];
  v[1] = RotateLeft(v[1], 13) ^ v[0];
  v[0] = RotateLeft(v[0], 32);
  v[2] += v[3];
  v[3] = RotateLeft(v[3], 16) ^ v[2];
  v[0] += v[3];
  v[3] = RotateLeft(v[3], 21) ^ v[0];
  v[2] += v[1];
  v[1] = RotateLeft(v[1], 17) ^ v[2];
  v[2] = RotateLeft(v[2], 32);
}

std::string_view RowName(std::int32_t row) {
  return FileTable[static_cast<std::size_t>(row - 1)].Name.View();
}

std::size_t SlotHash(std::string_view name) {
  return static_cast<std::size_t>(KeyedNameHash(name, FileIndexSeed));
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

std::uint64_t KeyedNameHash(std::string_view name, const std::uint64_t seed[2]) {
  std::uint64_t v[4] = {seed[0] ^ 0x736f6d6570736575ull, seed[1] ^ 0x646f72616e646f6dull,
                        seed[0] ^ 0x6c7967656e657261ull, seed[1] ^ 0x7465646279746573ull};
  std::size_t whole = name.size() - name.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (int k = 7; k >= 0; --k) m = (m << 8) | static_cast<unsigned char>(name[i + k]);
    v[3] ^= m;
    SipRound(v);
    v[0] ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(name.size() & 0xFF) << 56;
  for (std::size_t k = whole; k < name.size(); ++k)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[k]))
            << (8 * (k - whole));
  v[3] ^= last;
  SipRound(v);
  v[0] ^= last;
  v[2] ^= 0xFF;
  SipRound(v);
  SipRound(v);
  SipRound(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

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
  try {
    std::random_device random;
    for (std::uint64_t& half : FileIndexSeed)
      half = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  } catch (const std::exception&) {
    // No source of randomness: the clock and the process still differ from run to run.
    FileIndexSeed[0] ^= static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    FileIndexSeed[1] ^= static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull;
  }
}
