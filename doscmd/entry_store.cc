#include "entry_store.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace doscmd {

namespace {

constexpr unsigned kDirectoryFlag = 1;
constexpr unsigned kRenamedFlag = 2;
constexpr unsigned kAliasFlag = 4;
constexpr unsigned kMeetingFlag = 8;
constexpr unsigned kNextFlag = 16;
constexpr unsigned kFlagBits = 5;
constexpr unsigned kMore = 0x80;
constexpr std::size_t kLargestStore = 0xFFFFFFFFu;

// Room for more bytes at the end; the store at least doubles, so that appending stays
// linear.
char* Extend(GrowingBytes& bytes, std::size_t more) {
  if (bytes.Size + more > bytes.Capacity) {
    std::size_t capacity =
        std::max({bytes.Capacity * 2, bytes.Size + more, std::size_t{4096}});
    void* grown = std::realloc(bytes.Data, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    bytes.Data = static_cast<char*>(grown);
    bytes.Capacity = capacity;
  }
  char* at = bytes.Data + bytes.Size;
  bytes.Size += more;
  return at;
}

// value in 7-bit groups after the first first_bits bits, which the caller has put into
// *first with first_flags; returns the bytes written (at most 10).
std::size_t PutNumber(char* at, std::uint64_t value, unsigned first_flags,
                      unsigned first_bits) {
  unsigned first_room = 7 - first_bits;
  std::uint64_t low = value & ((1u << first_room) - 1);
  value >>= first_room;
  std::size_t n = 0;
  at[n++] =
      static_cast<char>(first_flags | (low << first_bits) | (value != 0 ? kMore : 0));
  while (value != 0) {
    unsigned group = value & 0x7F;
    value >>= 7;
    at[n++] = static_cast<char>(group | (value != 0 ? kMore : 0));
  }
  return n;
}

// The number at *pos (after first_bits bits of flags in its first byte, which go to
// *flags); pos moves past it.
std::uint64_t GetNumber(const char* data, std::size_t& pos, unsigned first_bits,
                        unsigned* flags) {
  unsigned char b = static_cast<unsigned char>(data[pos++]);
  if (flags != nullptr) *flags = b & ((1u << first_bits) - 1);
  unsigned first_room = 7 - first_bits;
  std::uint64_t value = (b & 0x7F) >> first_bits;
  unsigned shift = first_room;
  while ((b & kMore) != 0) {
    b = static_cast<unsigned char>(data[pos++]);
    value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    shift += 7;
  }
  return value;
}

// A signed difference with its sign in the lowest bit; from - base wraps, so that every
// pair of 64-bit values comes back.
std::uint64_t Zigzag(std::int64_t value, std::int64_t base) {
  std::uint64_t d = static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(base);
  return (d << 1) ^ (0 - (d >> 63));
}

std::int64_t Unzigzag(std::uint64_t z, std::int64_t base) {
  std::uint64_t d = (z >> 1) ^ (0 - (z & 1));
  return static_cast<std::int64_t>(d + static_cast<std::uint64_t>(base));
}

std::string_view NameAt(const char* data, RowOffset offset) {
  return {data + offset + 1, static_cast<unsigned char>(data[offset])};
}

// How the sort keys of a group of rows are made: bytes of the names (from some depth on,
// 0 after the end, the first in the highest bits) above the key's place in the group,
// which finds its row in offsets. The fewer the rows, the fewer bits their places take
// and the more bytes of the names a key holds.
struct GroupKeys {
  const char* Data = nullptr;
  const RowOffset* Offsets = nullptr;
  std::size_t Bytes = 4;
  unsigned PlaceBits = 32;
};

GroupKeys GroupKeysOf(const char* data, const RowOffset* offsets, std::size_t count) {
  unsigned place_bits = static_cast<unsigned>(std::bit_width(count - 1));
  std::size_t bytes = (64 - place_bits) / 8;
  return {data, offsets, bytes, static_cast<unsigned>(64 - 8 * bytes)};
}

std::string_view NameOfKey(const GroupKeys& group, std::uint64_t key) {
  return NameAt(group.Data,
                group.Offsets[key & ((std::uint64_t{1} << group.PlaceBits) - 1)]);
}

// group.Bytes bytes of name from depth on, the first in the highest bits (0 after the
// end).
std::uint64_t Chunk(const GroupKeys& group, std::string_view name, std::size_t depth) {
  std::size_t left = name.size() > depth ? name.size() - depth : 0;
  std::uint64_t word = 0;
  if (depth + 8 <= kNameReadLength) {
    // One word read whole (the store lets kNameReadLength bytes be read from a name),
    // in the order of its bytes, the bytes past the name cleared.
    std::memcpy(&word, name.data() + depth, 8);
    if constexpr (std::endian::native == std::endian::little)
      word = __builtin_bswap64(word);
    if (left < 8) word = left == 0 ? 0 : word & ~(~std::uint64_t{0} >> (8 * left));
  } else {
    for (std::size_t i = 0; i < 8; ++i) {
      unsigned char c = i < left ? static_cast<unsigned char>(name[depth + i]) : 0u;
      word |= std::uint64_t{c} << (56 - 8 * i);
    }
  }
  return word >> (64 - 8 * group.Bytes);
}

std::uint64_t KeyOf(const GroupKeys& group, std::string_view name, std::size_t depth,
                    std::uint64_t place) {
  return (Chunk(group, name, depth) << group.PlaceBits) | place;
}

constexpr std::size_t kLookAhead = 8;

constexpr std::size_t kRadixFrom = 64;

// keys by their bits from the lowest byte above shift up, a byte at a time from the
// lowest (stable, so that each pass keeps the order of the one before); scratch holds as
// many keys. A byte that all keys share takes no pass.
void RadixSort(std::uint64_t* keys, std::size_t count, std::uint64_t* scratch,
               unsigned shift) {
  std::uint64_t* from = keys;
  std::uint64_t* to = scratch;
  for (; shift < 64; shift += 8) {
    std::size_t counts[256] = {};
    for (std::size_t i = 0; i < count; ++i) ++counts[(from[i] >> shift) & 0xFF];
    if (counts[(from[0] >> shift) & 0xFF] == count) continue;
    std::size_t start = 0;
    for (std::size_t& c : counts) {
      std::size_t n = c;
      c = start;
      start += n;
    }
    for (std::size_t i = 0; i < count; ++i)
      to[counts[(from[i] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + count, keys);
}

void SortRun(const GroupKeys& group, std::uint64_t* keys, std::size_t count,
             std::size_t depth, std::uint64_t* scratch);

// keys (the names' bytes from depth on above their places) in name order: by those
// bytes, then runs of equal ones by what follows.
void SortByChunks(const GroupKeys& group, std::uint64_t* keys, std::size_t count,
                  std::size_t depth, std::uint64_t* scratch) {
  if (count >= kRadixFrom) {
    RadixSort(keys, count, scratch, group.PlaceBits);
  } else {
    std::sort(keys, keys + count);
  }
  for (std::size_t run = 0; run < count;) {
    std::size_t end = run + 1;
    std::uint64_t chunk = keys[run] >> group.PlaceBits;
    while (end < count && keys[end] >> group.PlaceBits == chunk) ++end;
    // A chunk that ends in 0 holds the end of the names: they are equal (a host name
    // holds no 0 byte), and their order does not matter.
    if (end - run > 1 && (chunk & 0xFF) != 0)
      SortRun(group, keys + run, end - run, depth + group.Bytes, scratch);
    run = end;
  }
}

// How many of the first limit bytes of a and b are equal: 8 at a time, then one by one.
std::size_t SameLength(const char* a, const char* b, std::size_t limit) {
  std::size_t same = 0;
  for (; same + sizeof(std::uint64_t) <= limit; same += sizeof(std::uint64_t)) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a + same, sizeof x);
    std::memcpy(&y, b + same, sizeof y);
    if (x == y) continue;
    // The first byte that differs, in memory order.
    unsigned bit = std::endian::native == std::endian::little
                       ? static_cast<unsigned>(std::countr_zero(x ^ y))
                       : static_cast<unsigned>(std::countl_zero(x ^ y));
    return same + bit / 8;
  }
  while (same < limit && a[same] == b[same]) ++same;
  return same;
}

// keys of names that are equal before depth, in name order: the bytes they all share
// after depth are skipped, so that a long common prefix costs one pass.
void SortRun(const GroupKeys& group, std::uint64_t* keys, std::size_t count,
             std::size_t depth, std::uint64_t* scratch) {
  std::string_view first = NameOfKey(group, keys[0]);
  std::size_t common = first.size() > depth ? first.size() - depth : 0;
  for (std::size_t i = 1; i < count && common > 0; ++i) {
    std::string_view name = NameOfKey(group, keys[i]);
    std::size_t limit = std::min(common, name.size() > depth ? name.size() - depth : 0);
    std::size_t same = SameLength(name.data() + depth, first.data() + depth, limit);
    common = same;
  }
  depth += common;
  std::uint64_t places = (std::uint64_t{1} << group.PlaceBits) - 1;
  for (std::size_t i = 0; i < count; ++i)
    keys[i] = KeyOf(group, NameOfKey(group, keys[i]), depth, keys[i] & places);
  SortByChunks(group, keys, count, depth, scratch);
}

// Fewer rows than this are sorted without the first pass by groups.
constexpr std::size_t kGroupsFrom = 16384;

// The rows at offsets (count of them, whose names are equal before depth) in name order;
// keys and scratch hold count keys.
void SortGroup(const char* data, RowOffset* offsets, std::size_t count, std::size_t depth,
               std::uint64_t* keys, std::uint64_t* scratch) {
  if (count < 2) return;
  GroupKeys group = GroupKeysOf(data, offsets, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kLookAhead < count) __builtin_prefetch(data + offsets[i + kLookAhead]);
    keys[i] = KeyOf(group, NameAt(data, offsets[i]), depth, i);
  }
  SortByChunks(group, keys, count, depth, scratch);
  std::uint64_t places = (std::uint64_t{1} << group.PlaceBits) - 1;
  for (std::size_t i = 0; i < count; ++i) keys[i] = offsets[keys[i] & places];
  for (std::size_t i = 0; i < count; ++i) offsets[i] = static_cast<RowOffset>(keys[i]);
}

// The group of a name for the first pass of the sort: its first two bytes.
std::size_t GroupOf(std::string_view name) {
  return (static_cast<std::size_t>(static_cast<unsigned char>(name[0])) << 8) |
         (name.size() > 1 ? static_cast<unsigned char>(name[1]) : 0u);
}

}  // namespace

GrowingBytes::~GrowingBytes() { std::free(Data); }

void AddEntry(EntryStore& store, std::string_view name, bool is_directory, long long size,
              std::time_t mtime, EntryAge age, bool has_alias, std::uint64_t alias_name) {
  if (store.Count == 0) {
    store.FirstMtime = mtime;
    store.FirstAge = age;
  }
  std::size_t length = 1 + name.size() + 10 + 10 + (has_alias ? 8 : 0);
  if (store.Rows.Size + length > kLargestStore)
    throw std::length_error("more than 4 GiB of directory entries");
  std::size_t start = store.Rows.Size;
  char* at = Extend(store.Rows, length + kNameReadLength);
  std::size_t n = 0;
  at[n++] = static_cast<char>(name.size());
  std::memcpy(at + n, name.data(), name.size());
  n += name.size();
  unsigned flags = (is_directory ? kDirectoryFlag : 0) | (has_alias ? kAliasFlag : 0);
  n += PutNumber(at + n, static_cast<std::uint64_t>(size), flags, kFlagBits);
  n += PutNumber(at + n, Zigzag(mtime, store.FirstMtime), 0, 0);
  if (has_alias) {
    std::memcpy(at + n, &alias_name, 8);
    n += 8;
  }
  // The bytes after the last row, so that its name can be read whole (kNameReadLength).
  std::memset(at + n, 0, kNameReadLength);
  store.Rows.Size = start + n;
  char* age_at = Extend(store.Ages, 10);
  store.Ages.Size -= 10 - PutNumber(age_at, Zigzag(age, store.FirstAge), 0, 0);
  ++store.Count;
}

namespace {

// The row's flags, and after its numbers (pos) its alias's name and the next row's
// offset.
void TakeFlags(const char* data, std::size_t pos, unsigned flags, EntryRow& row) {
  row.IsDirectory = (flags & kDirectoryFlag) != 0;
  row.Renamed = (flags & kRenamedFlag) != 0;
  row.HasAlias = (flags & kAliasFlag) != 0;
  row.Meeting = (flags & kMeetingFlag) != 0;
  row.RenamedToNext = (flags & kNextFlag) != 0;
  if (row.HasAlias) {
    std::memcpy(&row.AliasName, data + pos, 8);
    pos += 8;
  }
  row.Next = static_cast<RowOffset>(pos);
}

}  // namespace

EntryRow RowAt(const EntryStore& store, RowOffset offset) {
  const char* data = store.Rows.Data;
  EntryRow row;
  row.Name = NameAt(data, offset);
  std::size_t pos = offset + 1 + row.Name.size();
  unsigned flags = 0;
  row.Size = static_cast<long long>(GetNumber(data, pos, kFlagBits, &flags));
  row.Mtime = static_cast<std::time_t>(
      Unzigzag(GetNumber(data, pos, 0, nullptr), store.FirstMtime));
  TakeFlags(data, pos, flags, row);
  return row;
}

namespace {

void SetFlag(EntryStore& store, RowOffset offset, unsigned flag) {
  char& first =
      store.Rows.Data[offset + 1 + static_cast<unsigned char>(store.Rows.Data[offset])];
  first = static_cast<char>(first | flag);
}

}  // namespace

EntryRow RowNamesAt(const EntryStore& store, RowOffset offset) {
  const char* data = store.Rows.Data;
  EntryRow row;
  row.Name = NameAt(data, offset);
  std::size_t pos = offset + 1 + row.Name.size();
  unsigned flags = static_cast<unsigned char>(data[pos]) & ((1u << kFlagBits) - 1);
  // The two numbers are skipped at once where they end within 8 bytes, as they nearly
  // always do: the bytes without kMore end them. The 8 bytes can be read, past the row
  // too: the next row or the kNameReadLength bytes after the last follow it.
  static_assert(kNameReadLength >= sizeof(std::uint64_t));
  std::uint64_t word = 0;
  std::memcpy(&word, data + pos, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::uint64_t ends = ~word & 0x8080808080808080ull;
  std::uint64_t second = ends & (ends - 1);
  if (second != 0) {
    pos += static_cast<std::size_t>(std::countr_zero(second)) / 8 + 1;
  } else {
    for (int number = 0; number < 2; ++number)
      while ((static_cast<unsigned char>(data[pos++]) & kMore) != 0) {
      }
  }
  TakeFlags(data, pos, flags, row);
  return row;
}

void MarkRenamed(EntryStore& store, RowOffset offset) {
  SetFlag(store, offset, kRenamedFlag);
}

void MarkRenamedToNext(EntryStore& store, RowOffset offset) {
  SetFlag(store, offset, kRenamedFlag | kNextFlag);
}

void MarkMeeting(EntryStore& store, RowOffset offset) {
  SetFlag(store, offset, kMeetingFlag);
}

EntryAge AgeAt(const EntryStore& store, std::size_t& place) {
  return Unzigzag(GetNumber(store.Ages.Data, place, 0, nullptr), store.FirstAge);
}

void DropAges(EntryStore& store) {
  std::free(store.Ages.Data);
  store.Ages.Data = nullptr;
  store.Ages.Size = store.Ages.Capacity = 0;
}

std::vector<RowOffset> RowsInNameOrder(const EntryStore& store) {
  const char* data = store.Rows.Data;
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  // A directory of fewer rows than there are groups is sorted by its chunks at once: the
  // two tables of the groups (256 KiB each, written and read whole) would cost more than
  // its sort (some 0.3 ms at 1 000 rows, most of it in page faults).
  if (store.Count < kGroupsFrom) {
    std::vector<RowOffset> order;
    order.reserve(store.Count);
    for (RowOffset offset = 0; offset < end; offset = RowNamesAt(store, offset).Next)
      order.push_back(offset);
    std::vector<std::uint64_t> keys(order.size());
    std::vector<std::uint64_t> scratch(order.size() >= kRadixFrom ? order.size() : 0);
    SortGroup(data, order.data(), order.size(), 0, keys.data(), scratch.data());
    return order;
  }
  // First by the first two bytes, in two passes over the rows as they lie.
  std::vector<std::uint32_t> starts(65536 + 1, 0);
  for (RowOffset offset = 0; offset < end; offset = RowNamesAt(store, offset).Next)
    ++starts[GroupOf(NameAt(data, offset)) + 1];
  std::size_t largest = 0;
  for (std::size_t g = 0; g < 65536; ++g) {
    largest = std::max<std::size_t>(largest, starts[g + 1]);
    starts[g + 1] += starts[g];
  }
  std::vector<RowOffset> order(store.Count);
  {
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (RowOffset offset = 0; offset < end; offset = RowNamesAt(store, offset).Next)
      order[next[GroupOf(NameAt(data, offset))]++] = offset;
  }
  // Then each group by the rest of its names.
  std::vector<std::uint64_t> keys(largest);
  std::vector<std::uint64_t> scratch(largest >= kRadixFrom ? largest : 0);
  for (std::size_t g = 0; g < 65536; ++g) {
    std::size_t first = starts[g], count = starts[g + 1] - starts[g];
    if (count < 2 || (g & 0xFF) == 0) continue;  // one name, or names of one byte
    SortGroup(data, order.data() + first, count, 2, keys.data(), scratch.data());
  }
  return order;
}

}  // namespace doscmd
