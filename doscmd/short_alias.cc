#include "short_alias.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "keyed_hash.h"

using namespace common;

namespace doscmd {

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kHashLength = 7;
constexpr std::size_t kExtLength = 3;

constexpr bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The characters of a DOS 8.3 name, one flag per byte value.
constexpr std::array<bool, 256> kDosNameChars = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("!#$%&'()-@^_`{}~")) table[c] = true;
  for (int c = 0; c < 256; ++c)
    if (IsLetterOrDigit(static_cast<char>(c))) table[static_cast<std::size_t>(c)] = true;
  return table;
}();

bool IsDosNameChar(char c) { return kDosNameChars[static_cast<unsigned char>(c)]; }

// AsciiUpper where it must be inline: for every name of a directory, three times.
constexpr char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Where byte i of a word of width bytes (8, or 4) read from memory lies in it.
constexpr unsigned ByteShift(std::size_t i, std::size_t width = 8) {
  return std::endian::native == std::endian::little
             ? 8 * static_cast<unsigned>(i)
             : 8 * static_cast<unsigned>(width - 1 - i);
}

// An alias as words read from memory: its 8 name characters, its extension (0 after
// its end) and the extension's length.
struct AliasWords {
  std::uint64_t Name = 0;
  std::uint32_t Ext = 0;
  std::size_t ExtLength = 0;
};

}  // namespace

std::uint64_t AliasNameOf(std::uint64_t hash) {
  // The characters are the hash's digits in base 36 from the lowest; each is taken
  // from its own quotient (hash / 36^i), so that the divisions do not wait for one
  // another, and put together in a register: a name built a byte at a time in memory
  // and read back as a word waits for its stores.
  constexpr std::array<std::uint64_t, kHashLength + 1> kPowers = [] {
    std::array<std::uint64_t, kHashLength + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i <= kHashLength; ++i) powers[i] = powers[i - 1] * 36;
    return powers;
  }();
  std::uint64_t name = std::uint64_t{'~'} << ByteShift(0);
  std::uint64_t quotients[kHashLength + 1];
  for (std::size_t i = 0; i <= kHashLength; ++i) quotients[i] = hash / kPowers[i];
  for (std::size_t i = 0; i < kHashLength; ++i) {
    std::uint64_t digit = quotients[i] - 36 * quotients[i + 1];
    name |= std::uint64_t{static_cast<unsigned char>(kDigits[digit])} << ByteShift(i + 1);
  }
  return name;
}

namespace {

// The alias of host whose name characters are name (AliasNameOf): those, and up to 3
// letters and digits of the extension upper-cased. A leading '.' marks no extension
// (a hidden name is one word).
AliasWords AliasWordsOf(std::string_view host, std::uint64_t name) {
  AliasWords words;
  words.Name = name;
  std::size_t dot = host.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return words;
  for (std::size_t i = dot + 1; i < host.size() && words.ExtLength < kExtLength; ++i) {
    char c = host[i];
    if (!IsLetterOrDigit(c)) continue;
    std::uint32_t upper = static_cast<unsigned char>(Upper(c));
    words.Ext |= upper << ByteShift(words.ExtLength, 4);
    ++words.ExtLength;
  }
  return words;
}

PackedShortName PackedAlias(std::string_view host, std::uint64_t name) {
  AliasWords words = AliasWordsOf(host, name);
  PackedShortName s;
  s.Aliased = true;
  static_assert(sizeof s.Name.Chars == sizeof words.Name);
  std::memcpy(s.Name.Chars, &words.Name, sizeof words.Name);
  s.Name.Length = kHashLength + 1;
  static_assert(sizeof s.Ext.Chars == kExtLength);
  std::memcpy(s.Ext.Chars, &words.Ext, kExtLength);
  s.Ext.Length = static_cast<std::uint8_t>(words.ExtLength);
  return s;
}

// The alias of host made from NameHash(host, counter).
PackedShortName PackedAliasOf(std::string_view host, std::uint64_t counter) {
  return PackedAlias(host, AliasNameOf(NameHash(host, counter)));
}

}  // namespace

bool IsDosName(std::string_view host_name) {
  // One pass: every name is looked at when its directory is read.
  std::size_t length = host_name.size();
  if (length == 0 || length > 12) return false;
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < length; ++i) {
    char c = host_name[i];
    if (c == '.' && dot == std::string_view::npos) {
      dot = i;
    } else if (!IsDosNameChar(c)) {
      return false;  // a second '.' too
    }
  }
  if (dot == std::string_view::npos) return length <= 8;
  return dot >= 1 && dot <= 8 && length - dot - 1 >= 1 && length - dot - 1 <= 3;
}

namespace {

constexpr std::uint64_t kFnvStart = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a's low bits depend only on the low bits of the bytes; the alias characters are
// taken from the low end, so the bits are mixed first.
std::uint64_t Mixed(std::uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 33;
  return hash;
}

}  // namespace

std::uint64_t NameHash(std::string_view host_name, std::uint64_t counter) {
  std::uint64_t hash = Fnv1a(kFnvStart, host_name);
  // A host name holds no 0 byte, so no name with a counter hashes the bytes of another
  // name without one.
  if (counter > 0)
    hash = Fnv1a(Fnv1a(hash, std::string_view("\0", 1)), std::to_string(counter));
  return Mixed(hash);
}

void NameHashes(const std::string_view* host_names, std::size_t count,
                std::uint64_t* hashes) {
  constexpr std::size_t kLanes = 4;
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const std::string_view* names = host_names + i;
    std::size_t common = names[0].size();
    for (std::size_t lane = 1; lane < kLanes; ++lane)
      common = std::min(common, names[lane].size());
    std::uint64_t lanes[kLanes];
    for (std::uint64_t& hash : lanes) hash = kFnvStart;
    // The lanes' bytes in one loop: each multiplication waits for the one before it in
    // its own lane only.
    for (std::size_t at = 0; at < common; ++at) {
      for (std::size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] =
            (lanes[lane] ^ static_cast<unsigned char>(names[lane][at])) * kFnvPrime;
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane)
      hashes[i + lane] = Mixed(Fnv1a(lanes[lane], names[lane].substr(common)));
  }
  for (; i < count; ++i) hashes[i] = NameHash(host_names[i], 0);
}

ShortName OwnShortName(std::string_view host_name) {
  ShortName s;
  std::size_t dot = host_name.find('.');
  for (char c : host_name.substr(0, dot)) s.Name.push_back(AsciiUpper(c));
  if (dot != std::string_view::npos) {
    for (char c : host_name.substr(dot + 1)) s.Ext.push_back(AsciiUpper(c));
  }
  return s;
}

ShortName Unpacked(const PackedShortName& packed) {
  return {std::string(packed.Name.View()), std::string(packed.Ext.View()),
          packed.Aliased};
}

ShortName AliasOf(std::string_view host_name, std::uint64_t counter) {
  return Unpacked(PackedAliasOf(host_name, counter));
}

namespace {

// Name '.' Ext: the text by which two short names are told apart.
struct KeyText {
  char Chars[12] = {};
  std::uint8_t Length = 0;
  std::string_view View() const { return {Chars, Length}; }
};

KeyText KeyOf(const PackedShortName& s) {
  KeyText key;
  std::string_view name = s.Name.View();
  std::string_view ext = s.Ext.View();
  std::memcpy(key.Chars, name.data(), name.size());
  key.Chars[name.size()] = '.';
  std::memcpy(key.Chars + name.size() + 1, ext.data(), ext.size());
  key.Length = static_cast<std::uint8_t>(name.size() + 1 + ext.size());
  return key;
}

// The first candidate of a row: its own 8.3 name upper-cased, or its alias from the
// name the row keeps (as OwnShortName and AliasOf(name, 0) make them).
PackedShortName FirstShortName(const EntryRow& row) {
  PackedShortName s;
  std::string_view host = row.Name;
  if (!row.HasAlias) {
    // At most 8 characters, '.' and 3: the name is an 8.3 name.
    std::size_t i = 0;
    for (; i < host.size() && host[i] != '.'; ++i) s.Name.Chars[i] = Upper(host[i]);
    s.Name.Length = static_cast<std::uint8_t>(i);
    for (++i; i < host.size(); ++i) s.Ext.Chars[s.Ext.Length++] = Upper(host[i]);
    return s;
  }
  return PackedAlias(host, row.AliasName);
}

// The NameHash counter of a name's candidate by its index (0 its first, then its
// aliases in turn): an 8.3 name's first alias is NameHash(name, 0)'s, an aliased name's
// NameHash(name, 1)'s. Needs candidate > 0.
std::uint64_t AliasCounter(bool has_alias, std::uint64_t candidate) {
  return has_alias ? candidate : candidate - 1;
}

// The name characters of a name's candidate by its index (> 0).
std::uint64_t CandidateAliasName(std::string_view name, bool has_alias,
                                 std::uint64_t candidate) {
  return AliasNameOf(NameHash(name, AliasCounter(has_alias, candidate)));
}

// Those of a row's candidate after its first.
std::uint64_t NextAliasName(const EntryRow& row) {
  return CandidateAliasName(row.Name, row.HasAlias, 1);
}

// That candidate.
PackedShortName NextShortName(const EntryRow& row) {
  return PackedAlias(row.Name, NextAliasName(row));
}

bool SameShortName(const PackedShortName& a, const PackedShortName& b) {
  return a.Aliased == b.Aliased && a.Name.View() == b.Name.View() &&
         a.Ext.View() == b.Ext.View();
}

// A keyed hash of a short name's key from its bytes 0-7 and 8-11 as words read from
// memory (the rest 0) and its length, multiplied under the run's key. Keys that meet in
// it only cost a comparison, so it need not be more.
std::uint64_t KeyWordsHash(std::uint64_t low, std::uint64_t high, std::size_t length,
                           const std::uint64_t hash_key[2]) {
  high |= std::uint64_t{length} << 32;
  unsigned __int128 product =
      static_cast<unsigned __int128>(low ^ hash_key[0]) * (high ^ hash_key[1]);
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t KeyHash(const KeyText& key, const std::uint64_t hash_key[2]) {
  std::uint64_t low = 0, high = 0;
  std::memcpy(&low, key.Chars, 8);
  std::memcpy(&high, key.Chars + 8, 4);
  return KeyWordsHash(low, high, key.Length, hash_key);
}

// Keys are zero after their length.
bool SameKey(const KeyText& a, const KeyText& b) {
  return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, sizeof a.Chars) == 0;
}

// The bits of a word read from memory that hold its first count bytes (all for 8).
constexpr std::uint64_t NameBytesMask(std::size_t count) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < count && i < 8; ++i)
    mask |= std::uint64_t{0xFF} << ByteShift(i);
  return mask;
}

constexpr std::array<std::uint64_t, 9> kNameBytesMasks = [] {
  std::array<std::uint64_t, 9> masks{};
  for (std::size_t count = 0; count <= 8; ++count) masks[count] = NameBytesMask(count);
  return masks;
}();

// An 8.3 name (at most 12 ASCII bytes) upper-cased as two words read from memory, 0
// after its end. The name's bytes are read as two whole words (the store lets
// kNameReadLength bytes be read from a name) and those past the name cleared: a copy of
// the name's own length would be stored a byte at a time and read back as words, which
// the processor cannot pass on from its store queue.
void UpperWords(std::string_view name, std::uint64_t words[2]) {
  constexpr std::uint64_t kEach = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  static_assert(kNameReadLength >= 2 * sizeof(std::uint64_t));
  std::memcpy(words, name.data(), 2 * sizeof(std::uint64_t));
  std::size_t length = name.size();
  words[0] &= kNameBytesMasks[std::min<std::size_t>(length, 8)];
  words[1] &= kNameBytesMasks[length > 8 ? length - 8 : 0];
  for (int i = 0; i < 2; ++i) {
    std::uint64_t& w = words[i];
    std::uint64_t from_a = (w + (0x80 - 'a') * kEach) & kHigh;
    std::uint64_t past_z = (w + (0x80 - 'z' - 1) * kEach) & kHigh;
    w ^= (from_a & ~past_z) >> 2;  // 0x80 >> 2 is the bit of the lower case
  }
}

// The key of an 8.3 name as two words read from memory (UpperWords), with a '.' added
// where it has none (then at most 9 bytes); returns the key's length.
std::size_t OwnKeyWords(std::string_view name, std::uint64_t words[2]) {
  constexpr std::uint64_t kEach = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  UpperWords(name, words);
  std::size_t length = name.size();
  bool dot = false;
  for (int i = 0; i < 2; ++i) {
    std::uint64_t dots = words[i] ^ ('.' * kEach);
    dot = dot || ((dots - kEach) & ~dots & kHigh) != 0;
  }
  if (!dot) {
    words[length / 8] |= std::uint64_t{'.'} << ByteShift(length % 8);
    ++length;
  }
  return length;
}

// Bytes 8-11 of an alias's key, '.' and the extension, as a word read from memory.
std::uint32_t AliasDotExt(const AliasWords& words) {
  if constexpr (std::endian::native == std::endian::little)
    return std::uint32_t{'.'} | words.Ext << 8;
  return std::uint32_t{'.'} << 24 | words.Ext >> 8;
}

// The key of an alias.
KeyText AliasKeyOf(const AliasWords& words) {
  KeyText key;
  std::memcpy(key.Chars, &words.Name, sizeof words.Name);
  std::uint32_t dot_ext = AliasDotExt(words);
  std::memcpy(key.Chars + sizeof words.Name, &dot_ext, sizeof dot_ext);
  key.Length = static_cast<std::uint8_t>(sizeof words.Name + 1 + words.ExtLength);
  return key;
}

// KeyHash(AliasKeyOf(words)), without the key in memory.
std::uint64_t AliasKeyHash(const AliasWords& words, const std::uint64_t hash_key[2]) {
  std::uint64_t high = AliasDotExt(words);
  // As KeyHash reads the 4 bytes into a word.
  if constexpr (std::endian::native != std::endian::little) high <<= 32;
  return KeyWordsHash(words.Name, high, sizeof words.Name + 1 + words.ExtLength,
                      hash_key);
}

// The key of a row's first candidate: for its own 8.3 name the name upper-cased (it has
// at most one '.', and one is added where it has none).
KeyText FirstKeyOf(const EntryRow& row) {
  if (row.HasAlias) return AliasKeyOf(AliasWordsOf(row.Name, row.AliasName));
  std::uint64_t words[2];
  KeyText key;
  key.Length = static_cast<std::uint8_t>(OwnKeyWords(row.Name, words));
  std::memcpy(key.Chars, words, sizeof key.Chars);
  return key;
}

// KeyOf(NextShortName(row)), without the short name in memory.
KeyText NextKeyOf(const EntryRow& row) {
  return AliasKeyOf(AliasWordsOf(row.Name, NextAliasName(row)));
}

// KeyHash(FirstKeyOf(row)), for an 8.3 name without the key in memory.
std::uint64_t KeyHashOf(const EntryRow& row, const std::uint64_t hash_key[2]) {
  if (row.HasAlias) return AliasKeyHash(AliasWordsOf(row.Name, row.AliasName), hash_key);
  std::uint64_t words[2];
  std::size_t length = OwnKeyWords(row.Name, words);
  return KeyWordsHash(words[0], words[1], length, hash_key);
}

// The keyed hashes of some rows taken one after the other, and their offsets.
struct HashedRows {
  static constexpr std::size_t kMost = 32;
  std::uint64_t Hashes[kMost];
  RowOffset Offsets[kMost];
  std::size_t Count = 0;
};

// The hashes of the rows from offset on (up to end) into block; the word of a bitmap of
// bits bits that each picks is fetched meanwhile, so that the bitmap, larger than the
// processor's nearer caches, is not waited for row by row. Returns the offset after the
// last.
RowOffset HashNextRows(const EntryStore& store, RowOffset offset,
                       const std::uint64_t hash_key[2], std::size_t bits,
                       const std::uint64_t* bitmap, HashedRows& block) {
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  block.Count = 0;
  while (block.Count < HashedRows::kMost && offset < end) {
    EntryRow row = RowNamesAt(store, offset);
    std::uint64_t hash = KeyHashOf(row, hash_key);
    __builtin_prefetch(bitmap + (hash & (bits - 1)) / 64);
    block.Hashes[block.Count] = hash;
    block.Offsets[block.Count++] = offset;
    offset = row.Next;
  }
  return offset;
}

// Marks the rows whose first candidate another row has too, and returns how many there
// are. Each row's keyed hash picks a bit: only the rows whose bit another row shares are
// compared by their keys. Where many share their bits, every row counts as meeting,
// unmarked: those go by groups, which look at no mark.
std::size_t MarkMeetingRows(EntryStore& store) {
  std::size_t bits = 1024;
  while (bits < 8 * store.Count) bits *= 2;
  std::uint64_t hash_key[2] = {0, 0};
  NewHashKey(hash_key);
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  std::vector<std::uint64_t> twice(bits / 64, 0);
  {
    std::vector<std::uint64_t> once(bits / 64, 0);
    std::size_t hits = 0;
    HashedRows block;
    for (RowOffset offset = 0; offset < end;) {
      offset = HashNextRows(store, offset, hash_key, bits, once.data(), block);
      for (std::size_t i = 0; i < block.Count; ++i) {
        std::size_t bit = block.Hashes[i] & (bits - 1);
        std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        if ((once[bit / 64] & mask) != 0) {
          twice[bit / 64] |= mask;
          ++hits;
        }
        once[bit / 64] |= mask;
      }
    }
    if (hits == 0) return 0;
    // Where a quarter of the rows meet others in their bit (the keys do not place one
    // in sixteen so by chance), it is no use to tell which: every row counts as
    // meeting, which gives each the same name.
    if (4 * hits > store.Count) return store.Count;
  }
  // The rows whose bit was taken twice: the hash's high half above the row's offset.
  std::vector<std::uint64_t> shared;
  HashedRows block;
  for (RowOffset offset = 0; offset < end;) {
    offset = HashNextRows(store, offset, hash_key, bits, twice.data(), block);
    for (std::size_t i = 0; i < block.Count; ++i) {
      std::uint64_t hash = block.Hashes[i];
      std::size_t bit = hash & (bits - 1);
      if ((twice[bit / 64] & (std::uint64_t{1} << (bit % 64))) != 0)
        shared.push_back((hash >> 32 << 32) | block.Offsets[i]);
    }
  }
  twice = {};
  std::sort(shared.begin(), shared.end());
  // Within a run of equal hashes the keys are sorted, so that no run is compared pair
  // by pair.
  struct KeyedRow {
    KeyText Key;
    RowOffset Offset;
  };
  std::vector<KeyedRow> keys;
  std::size_t meeting = 0;
  for (std::size_t run = 0; run < shared.size();) {
    std::size_t run_end = run + 1;
    while (run_end < shared.size() && shared[run_end] >> 32 == shared[run] >> 32)
      ++run_end;
    if (run_end - run > 1) {
      keys.clear();
      for (std::size_t i = run; i < run_end; ++i) {
        RowOffset offset = static_cast<RowOffset>(shared[i] & 0xFFFFFFFFu);
        keys.push_back({FirstKeyOf(RowNamesAt(store, offset)), offset});
      }
      std::sort(keys.begin(), keys.end(), [](const KeyedRow& a, const KeyedRow& b) {
        return a.Key.View() < b.Key.View();
      });
      for (std::size_t i = 0; i < keys.size(); ++i) {
        bool same_before = i > 0 && SameKey(keys[i].Key, keys[i - 1].Key);
        bool same_after = i + 1 < keys.size() && SameKey(keys[i].Key, keys[i + 1].Key);
        if (!same_before && !same_after) continue;
        MarkMeeting(store, keys[i].Offset);
        ++meeting;
      }
    }
    run = run_end;
  }
  return meeting;
}

constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;

// Keys and the row (by number) that holds each, in a slot table (index + 1) placed by a
// keyed hash, at most half full: it doubles as it fills.
struct KeyTable {
  std::vector<KeyText> Keys;
  std::vector<std::uint32_t> Rows;
  std::vector<std::uint32_t> Slots = std::vector<std::uint32_t>(16, 0);
  std::uint64_t HashKey[2] = {0, 0};
};

std::size_t TableSlot(const KeyTable& table, const KeyText& key) {
  std::size_t mask = table.Slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(KeyHash(key, table.HashKey)) & mask;
  while (table.Slots[slot] != 0 && !SameKey(table.Keys[table.Slots[slot] - 1], key))
    slot = (slot + 1) & mask;
  return slot;
}

// The row that holds key, or kNoRow.
std::uint32_t HolderOf(const KeyTable& table, const KeyText& key) {
  std::uint32_t index = table.Slots[TableSlot(table, key)];
  return index == 0 ? kNoRow : table.Rows[index - 1];
}

// Gives key to row; key must not be in the table yet.
void GiveKey(KeyTable& table, const KeyText& key, std::uint32_t row) {
  if (2 * (table.Keys.size() + 1) > table.Slots.size()) {
    table.Slots.assign(table.Slots.size() * 2, 0);
    for (std::size_t i = 0; i < table.Keys.size(); ++i)
      table.Slots[TableSlot(table, table.Keys[i])] = static_cast<std::uint32_t>(i + 1);
  }
  table.Slots[TableSlot(table, key)] = static_cast<std::uint32_t>(table.Keys.size() + 1);
  table.Keys.push_back(key);
  table.Rows.push_back(row);
}

// A row that has yet to be given its short name, and where it stands among the others:
// the older first; of equal age by host name, then by row. Ages are often equal (the
// file system keeps them in steps of its clock tick), so the name's first 8 bytes are
// kept as a number that orders as they do: most names are told apart by it, without a
// look at the store.
struct WaitingRow {
  EntryAge Age = 0;
  std::uint64_t Prefix = 0;
  std::uint32_t Row = 0;
  RowOffset Offset = 0;
};

// The first 8 bytes of name (0 after its end) as a number whose order is their byte
// order; a name holds no 0 byte, so a name that begins another is the smaller. The name
// is read as a whole word, as a store lets it.
std::uint64_t NamePrefix(std::string_view name) {
  static_assert(kNameReadLength >= sizeof(std::uint64_t));
  std::uint64_t word = 0;
  std::memcpy(&word, name.data(), sizeof word);
  word &= kNameBytesMasks[std::min<std::size_t>(name.size(), 8)];
  if constexpr (std::endian::native == std::endian::little)
    word = __builtin_bswap64(word);
  return word;
}

WaitingRow WaitingRowAt(EntryAge age, std::string_view name, std::uint32_t row,
                        RowOffset offset) {
  return {age, NamePrefix(name), row, offset};
}

inline bool GoesBefore(const EntryStore& store, const WaitingRow& a,
                       const WaitingRow& b) {
  if (a.Age != b.Age) return a.Age < b.Age;
  if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
  std::string_view a_name = NameAt(store, a.Offset);
  std::string_view b_name = NameAt(store, b.Offset);
  if (a_name != b_name) return a_name < b_name;
  return a.Row < b.Row;
}

// Every 64th row's offset and the place of its age, so that any row can be found by its
// number.
constexpr std::uint32_t kIndexStep = 64;

struct RowIndex {
  std::vector<RowOffset> Offsets;
  std::vector<std::size_t> AgePlaces;
};

WaitingRow WaitingRowOf(const EntryStore& store, const RowIndex& index,
                        std::uint32_t row) {
  RowOffset offset = index.Offsets[row / kIndexStep];
  std::size_t age_place = index.AgePlaces[row / kIndexStep];
  EntryAge age = AgeAt(store, age_place);
  for (std::uint32_t i = 0; i < row % kIndexStep; ++i) {
    offset = RowNamesAt(store, offset).Next;
    age = AgeAt(store, age_place);
  }
  return WaitingRowAt(age, NameAt(store, offset), row, offset);
}

// The rows where first candidates meet, and the others by their first candidate, with
// the index that finds a row by its number.
struct MeetingState {
  std::vector<WaitingRow> Meeting;
  KeyTable Firsts;
  RowIndex Index;
};

// With wanted, only the other rows whose first candidate is one of its keys are in the
// table; the table is then sized to them.
MeetingState MeetingStateOf(const EntryStore& store, std::size_t meeting,
                            const KeyTable* wanted) {
  MeetingState state;
  NewHashKey(state.Firsts.HashKey);
  state.Meeting.reserve(meeting);
  if (wanted == nullptr) {
    std::size_t others = store.Count - meeting;
    std::size_t size = 16;
    while (2 * others > size) size *= 2;
    state.Firsts.Slots.assign(size, 0);
    state.Firsts.Keys.reserve(others);
    state.Firsts.Rows.reserve(others);
  }
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  std::size_t age_place = 0;
  std::uint32_t row = 0;
  for (RowOffset offset = 0; offset < end; ++row) {
    if (row % kIndexStep == 0) {
      state.Index.Offsets.push_back(offset);
      state.Index.AgePlaces.push_back(age_place);
    }
    EntryRow entry = RowNamesAt(store, offset);
    EntryAge age = AgeAt(store, age_place);
    if (entry.Meeting) {
      state.Meeting.push_back(WaitingRowAt(age, entry.Name, row, offset));
    } else {
      KeyText key = FirstKeyOf(entry);
      if (wanted == nullptr || HolderOf(*wanted, key) != kNoRow)
        GiveKey(state.Firsts, key, row);
    }
    offset = entry.Next;
  }
  return state;
}

// The keys that the meeting rows' first candidates and next kWantedAlternatives
// alternatives have.
constexpr std::uint64_t kWantedAlternatives = 4;

KeyTable WantedKeys(const EntryStore& store) {
  KeyTable wanted;
  NewHashKey(wanted.HashKey);
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  for (RowOffset offset = 0; offset < end;) {
    EntryRow entry = RowNamesAt(store, offset);
    offset = entry.Next;
    if (!entry.Meeting) continue;
    KeyText key = FirstKeyOf(entry);
    if (HolderOf(wanted, key) == kNoRow) GiveKey(wanted, key, 0);
    std::uint64_t first = entry.HasAlias ? 1 : 0;
    for (std::uint64_t counter = first; counter < first + kWantedAlternatives;
         ++counter) {
      key = KeyOf(PackedAliasOf(entry.Name, counter));
      if (HolderOf(wanted, key) == kNoRow) GiveKey(wanted, key, 0);
    }
  }
  return wanted;
}

// The rows where first candidates meet go, oldest first, through their candidates to the
// first that no row before them holds; a row whose own first candidate one of them takes
// (it came later) then goes through its candidates in its turn. Every other row keeps
// its first candidate: no older row wants it. Returns the rows given another name than
// their first.
//
// With wanted (the keys the meeting rows may look for), the table holds only the other
// rows with one of those keys; should a row look for another, complete turns false and
// the result is to be thrown away.
std::vector<std::pair<RowOffset, PackedShortName>> GiveWhereNamesMeet(
    const EntryStore& store, std::size_t meeting, const KeyTable* wanted,
    bool& complete) {
  complete = true;
  MeetingState state = MeetingStateOf(store, meeting, wanted);
  // The meeting rows in their order, and the few that a meeting row's name moves on
  // from their own in a heap beside them.
  std::vector<WaitingRow>& sorted = state.Meeting;
  std::sort(sorted.begin(), sorted.end(),
            [&store](const WaitingRow& a, const WaitingRow& b) {
              return GoesBefore(store, a, b);
            });
  auto later = [&store](const WaitingRow& a, const WaitingRow& b) {
    return GoesBefore(store, b, a);
  };
  std::vector<WaitingRow> moved;
  KeyTable given;
  NewHashKey(given.HashKey);
  std::size_t size = 16;
  while (size < 2 * sorted.size()) size *= 2;
  given.Slots.assign(size, 0);
  std::vector<std::pair<RowOffset, PackedShortName>> renamed;
  renamed.reserve(sorted.size());
  std::size_t next = 0;
  while (next < sorted.size() || !moved.empty()) {
    WaitingRow x;
    if (moved.empty() ||
        (next < sorted.size() && GoesBefore(store, sorted[next], moved.front()))) {
      x = sorted[next++];
    } else {
      std::pop_heap(moved.begin(), moved.end(), later);
      x = moved.back();
      moved.pop_back();
    }
    std::string_view x_name = NameAt(store, x.Offset);
    PackedShortName first = FirstShortName(RowNamesAt(store, x.Offset));
    PackedShortName candidate = first;
    std::uint64_t counter = candidate.Aliased ? 1 : 0;
    for (;;) {
      KeyText key = KeyOf(candidate);
      if (HolderOf(given, key) == kNoRow) {
        if (wanted != nullptr && HolderOf(*wanted, key) == kNoRow) {
          complete = false;
          return {};
        }
        std::uint32_t holder = HolderOf(state.Firsts, key);
        if (holder == kNoRow || holder == x.Row) {
          GiveKey(given, key, x.Row);
          break;
        }
        WaitingRow y = WaitingRowOf(store, state.Index, holder);
        if (!GoesBefore(store, y, x)) {
          // It came later: it has to look for another.
          GiveKey(given, key, x.Row);
          moved.push_back(y);
          std::push_heap(moved.begin(), moved.end(), later);
          break;
        }
        GiveKey(given, key, holder);
      }
      candidate = PackedAliasOf(x_name, counter++);
    }
    if (!SameShortName(candidate, first)) renamed.emplace_back(x.Offset, candidate);
  }
  return renamed;
}

// A row of the pass by groups: the high half of its first candidate's keyed hash above
// its offset, and its age.
struct HashedRow {
  std::uint64_t HashAndOffset = 0;
  EntryAge Age = 0;
};

RowOffset OffsetOf(std::uint64_t hash_and_offset) {
  return static_cast<RowOffset>(hash_and_offset & 0xFFFFFFFFu);
}

std::uint64_t SortKeyOf(const HashedRow& row) { return row.HashAndOffset; }
std::uint64_t SortKeyOf(std::uint64_t key) { return key; }

// keys (HashedRow or a hash above a place) by the high half of their hashes, stable, 8
// bits at a time; scratch holds as many.
template <typename Key>
void SortByHash(std::vector<Key>& keys, std::vector<Key>& scratch) {
  scratch.resize(keys.size());
  for (unsigned shift = 32; shift < 64; shift += 8) {
    std::size_t counts[256] = {};
    for (const Key& key : keys) ++counts[(SortKeyOf(key) >> shift) & 0xFF];
    std::size_t start = 0;
    for (std::size_t& c : counts) {
      std::size_t n = c;
      c = start;
      start += n;
    }
    for (const Key& key : keys) scratch[counts[(SortKeyOf(key) >> shift) & 0xFF]++] = key;
    keys.swap(scratch);
  }
}

// The work of the pass by groups: the rows by their hashes, the rows that take their
// next candidate and the keyed hashes of those names above their places in ToNext.
struct GroupPass {
  std::uint64_t HashKey[2] = {0, 0};
  std::vector<HashedRow> Rows;
  std::vector<RowOffset> ToNext;
  std::vector<std::uint64_t> Taken;
  std::vector<std::size_t> Losers;  // of a run, where they stand in it
};

// A row of a run of one hash: its first candidate's key, where it stands by age, and
// whether its name is an 8.3 name.
struct KeyedRow {
  KeyText Key;
  bool HasAlias = false;
  WaitingRow Row;
};

// Where the run of rows of one hash that begins at run ends.
std::size_t RunEnd(const std::vector<HashedRow>& rows, std::size_t run) {
  std::size_t end = run + 1;
  while (end < rows.size() &&
         rows[end].HashAndOffset >> 32 == rows[run].HashAndOffset >> 32)
    ++end;
  return end;
}

constexpr std::size_t kGroupLookAhead = 8;

// The rows of keyed at Losers take their next candidates (into ToNext, their keys'
// hashes into Taken); the hashes of the 8.3 names' aliases are made together.
void TakeNextCandidates(const EntryStore& store, GroupPass& pass,
                        const std::vector<KeyedRow>& keyed) {
  constexpr std::size_t kTogether = 32;
  std::string_view names[kTogether];
  std::uint64_t hashes[kTogether];
  for (std::size_t from = 0; from < pass.Losers.size(); from += kTogether) {
    std::size_t count = std::min(kTogether, pass.Losers.size() - from);
    std::size_t own = 0;
    for (std::size_t j = 0; j < count; ++j) {
      const KeyedRow& loser = keyed[pass.Losers[from + j]];
      if (!loser.HasAlias) names[own++] = NameAt(store, loser.Row.Offset);
    }
    NameHashes(names, own, hashes);
    own = 0;
    for (std::size_t j = 0; j < count; ++j) {
      const KeyedRow& loser = keyed[pass.Losers[from + j]];
      std::string_view name = NameAt(store, loser.Row.Offset);
      std::uint64_t hash =
          loser.HasAlias ? NameHash(name, AliasCounter(true, 1)) : hashes[own++];
      std::uint64_t key_hash =
          AliasKeyHash(AliasWordsOf(name, AliasNameOf(hash)), pass.HashKey);
      pass.Taken.push_back((key_hash >> 32 << 32) | pass.ToNext.size());
      pass.ToNext.push_back(loser.Row.Offset);
    }
  }
  pass.Losers.clear();
}

// The rows of the run from run to end in groups of one key; in each, all but the oldest
// take their next candidate. keyed is room for the run's rows.
void GiveInRun(const EntryStore& store, GroupPass& pass, std::size_t run, std::size_t end,
               std::vector<KeyedRow>& keyed) {
  keyed.clear();
  bool one_key = true;
  for (std::size_t i = run; i < end; ++i) {
    // The rows lie anywhere in the store: the next ones are fetched meanwhile.
    if (i + kGroupLookAhead < pass.Rows.size())
      __builtin_prefetch(store.Rows.Data +
                         OffsetOf(pass.Rows[i + kGroupLookAhead].HashAndOffset));
    RowOffset offset = OffsetOf(pass.Rows[i].HashAndOffset);
    EntryRow row = RowNamesAt(store, offset);
    // The offset stands for the row's number in the order of equal names: both grow
    // from row to row.
    keyed.push_back({FirstKeyOf(row), row.HasAlias,
                     WaitingRowAt(pass.Rows[i].Age, row.Name, offset, offset)});
    one_key = one_key && SameKey(keyed.back().Key, keyed.front().Key);
  }
  if (!one_key) {
    std::sort(keyed.begin(), keyed.end(), [](const KeyedRow& a, const KeyedRow& b) {
      return a.Key.View() < b.Key.View();
    });
  }
  for (std::size_t group = 0; group < keyed.size();) {
    std::size_t group_end = group + 1;
    while (group_end < keyed.size() && SameKey(keyed[group_end].Key, keyed[group].Key))
      ++group_end;
    std::size_t oldest = group;
    for (std::size_t i = group + 1; i < group_end; ++i)
      if (GoesBefore(store, keyed[i].Row, keyed[oldest].Row)) oldest = i;
    for (std::size_t i = group; i < group_end; ++i)
      if (i != oldest) pass.Losers.push_back(i);
    group = group_end;
  }
  TakeNextCandidates(store, pass, keyed);
}

// The offset of the row that took the name an entry of Taken stands for.
RowOffset TakerOf(const GroupPass& pass, std::uint64_t taken) {
  return pass.ToNext[taken & 0xFFFFFFFFu];
}

// The key of that name.
KeyText TakenKey(const EntryStore& store, const GroupPass& pass, std::uint64_t taken) {
  return NextKeyOf(RowNamesAt(store, TakerOf(pass, taken)));
}

// A row whose candidate the settling of clashes may change: where it stands by age,
// whether it is an 8.3 name, and the index of the candidate it holds or looks at (0 its
// first, then its aliases in turn: for an 8.3 name 1 is NameHash(name, 0)'s).
struct MovingRow {
  WaitingRow Row;
  bool HasAlias = false;
  std::uint64_t Candidate = 0;
};

// Clashes of the pass by groups (a name taken so that is another's too), settled as the
// rule settles them: the rows taking part, found by offset; the keys whose holder the
// settling has decided (Held, by index into Rows), which no longer go by the groups; and
// the rows that look for their next candidate.
struct Clashes {
  std::vector<MovingRow> Rows;
  std::unordered_map<RowOffset, std::uint32_t> ByOffset;
  KeyTable Held;
  std::vector<std::uint32_t> Waiting;
};

// Gives key to the row at index in the table, whether another held it or none.
void SetHolder(KeyTable& table, const KeyText& key, std::uint32_t index) {
  std::uint32_t slot_index = table.Slots[TableSlot(table, key)];
  if (slot_index != 0) {
    table.Rows[slot_index - 1] = index;
  } else {
    GiveKey(table, key, index);
  }
}

// The key of a moving row's candidate.
KeyText CandidateKey(const EntryStore& store, const MovingRow& row) {
  if (row.Candidate == 0) return FirstKeyOf(RowNamesAt(store, row.Row.Offset));
  std::string_view name = NameAt(store, row.Row.Offset);
  return AliasKeyOf(
      AliasWordsOf(name, CandidateAliasName(name, row.HasAlias, row.Candidate)));
}

// The first entry of sorted (Rows or Taken, by the high halves of their hashes) whose
// high half is high.
template <typename Key>
std::size_t FirstOfHash(const std::vector<Key>& sorted, std::uint64_t high) {
  return static_cast<std::size_t>(
      std::partition_point(sorted.begin(), sorted.end(),
                           [high](const Key& k) { return SortKeyOf(k) >> 32 < high; }) -
      sorted.begin());
}

// The row of Rows at offset, whose first candidate's hash has the high half high.
const HashedRow& RowOfHash(const GroupPass& pass, std::uint64_t high, RowOffset offset) {
  std::size_t i = FirstOfHash(pass.Rows, high);
  while (OffsetOf(pass.Rows[i].HashAndOffset) != offset) ++i;
  return pass.Rows[i];
}

// The index in clashes of the row at offset (its candidate then candidate where it is
// new there).
std::uint32_t MovingIndex(const EntryStore& store, const GroupPass& pass,
                          Clashes& clashes, RowOffset offset, std::uint64_t candidate) {
  auto [at, added] = clashes.ByOffset.try_emplace(
      offset, static_cast<std::uint32_t>(clashes.Rows.size()));
  if (!added) return at->second;
  EntryRow row = RowNamesAt(store, offset);
  std::uint64_t high = KeyHashOf(row, pass.HashKey) >> 32;
  EntryAge age = RowOfHash(pass, high, offset).Age;
  clashes.Rows.push_back(
      {WaitingRowAt(age, row.Name, offset, offset), row.HasAlias, candidate});
  return at->second;
}

// The oldest of the rows whose first candidate key is (by index in clashes), or kNoRow.
std::uint32_t KeeperIndex(const EntryStore& store, const GroupPass& pass,
                          Clashes& clashes, const KeyText& key, std::uint64_t high) {
  const HashedRow* oldest = nullptr;
  WaitingRow oldest_row;
  for (std::size_t r = FirstOfHash(pass.Rows, high);
       r < pass.Rows.size() && pass.Rows[r].HashAndOffset >> 32 == high; ++r) {
    RowOffset offset = OffsetOf(pass.Rows[r].HashAndOffset);
    EntryRow row = RowNamesAt(store, offset);
    if (!SameKey(key, FirstKeyOf(row))) continue;
    WaitingRow waiting = WaitingRowAt(pass.Rows[r].Age, row.Name, offset, offset);
    if (oldest == nullptr || GoesBefore(store, waiting, oldest_row)) {
      oldest = &pass.Rows[r];
      oldest_row = waiting;
    }
  }
  if (oldest == nullptr) return kNoRow;
  return MovingIndex(store, pass, clashes, OffsetOf(oldest->HashAndOffset), 0);
}

// The row that holds key (by index in clashes), or kNoRow: where the settling decided
// it, that one; else a row that took it as its next candidate, else the oldest of the
// rows whose first candidate it is.
std::uint32_t HolderIndex(const EntryStore& store, const GroupPass& pass,
                          Clashes& clashes, const KeyText& key) {
  std::uint32_t held = HolderOf(clashes.Held, key);
  if (held != kNoRow) return held;
  std::uint64_t high = KeyHash(key, pass.HashKey) >> 32;
  for (std::size_t t = FirstOfHash(pass.Taken, high);
       t < pass.Taken.size() && pass.Taken[t] >> 32 == high; ++t)
    if (SameKey(key, TakenKey(store, pass, pass.Taken[t])))
      return MovingIndex(store, pass, clashes, TakerOf(pass, pass.Taken[t]), 1);
  return KeeperIndex(store, pass, clashes, key, high);
}

// The rows that look for another candidate go through theirs: each takes the first that
// no older row holds, and a younger one that held it looks on in its turn.
void SettleWaiting(const EntryStore& store, const GroupPass& pass, Clashes& clashes) {
  while (!clashes.Waiting.empty()) {
    std::uint32_t x = clashes.Waiting.back();
    clashes.Waiting.pop_back();
    KeyText key = CandidateKey(store, clashes.Rows[x]);
    std::uint32_t holder = HolderIndex(store, pass, clashes, key);
    if (holder == kNoRow) {
      SetHolder(clashes.Held, key, x);
      continue;
    }
    std::uint32_t later = x;
    if (GoesBefore(store, clashes.Rows[x].Row, clashes.Rows[holder].Row)) {
      SetHolder(clashes.Held, key, x);
      later = holder;
    }
    ++clashes.Rows[later].Candidate;
    clashes.Waiting.push_back(later);
  }
}

// The names taken so that are another's too: each goes to the oldest of the rows that
// take it (the oldest of those whose first candidate it is among them), the others look
// on. Taken is sorted here, as Rows is, so that only names of one hash are compared.
void FindClashes(const EntryStore& store, GroupPass& pass, Clashes& clashes) {
  std::vector<std::uint64_t> scratch;
  SortByHash(pass.Taken, scratch);
  scratch = {};
  const std::vector<std::uint64_t>& taken = pass.Taken;
  const std::vector<HashedRow>& rows = pass.Rows;
  std::size_t f = 0;
  for (std::size_t t = 0; t < taken.size(); ++t) {
    std::uint64_t high = taken[t] >> 32;
    while (f < rows.size() && rows[f].HashAndOffset >> 32 < high) ++f;
    bool alone = (t + 1 == taken.size() || taken[t + 1] >> 32 != high) &&
                 (f == rows.size() || rows[f].HashAndOffset >> 32 != high);
    if (alone) continue;  // as nearly every one: its hash is no other's
    KeyText key = TakenKey(store, pass, taken[t]);
    if (HolderOf(clashes.Held, key) != kNoRow) continue;  // settled with an earlier one
    // The rows that take it: this one, the others of its hash that took it, and the
    // oldest whose first candidate it is.
    std::vector<std::uint32_t> takers = {
        MovingIndex(store, pass, clashes, TakerOf(pass, taken[t]), 1)};
    for (std::size_t u = t + 1; u < taken.size() && taken[u] >> 32 == high; ++u)
      if (SameKey(key, TakenKey(store, pass, taken[u])))
        takers.push_back(MovingIndex(store, pass, clashes, TakerOf(pass, taken[u]), 1));
    std::uint32_t keeper = KeeperIndex(store, pass, clashes, key, high);
    if (keeper != kNoRow) takers.push_back(keeper);
    if (takers.size() == 1) continue;
    std::uint32_t oldest = takers[0];
    for (std::uint32_t i : takers)
      if (GoesBefore(store, clashes.Rows[i].Row, clashes.Rows[oldest].Row)) oldest = i;
    SetHolder(clashes.Held, key, oldest);
    for (std::uint32_t i : takers) {
      if (i == oldest) continue;
      ++clashes.Rows[i].Candidate;
      clashes.Waiting.push_back(i);
    }
  }
}

// What the pass by groups gives: the rows renamed to their next candidate, and the few
// that clashes moved further, with their short names.
struct GroupNames {
  std::vector<RowOffset> ToNext;
  std::vector<std::pair<RowOffset, PackedShortName>> Renamed;
};

// Where many rows meet, mostly because names fold to one 8.3 name (README.TXT,
// readme.txt, ...): the rows are put in groups by their first candidate (sorted by its
// keyed hash, then by the key within a run of one hash), the oldest of a group keeps
// it and each of the others takes its next candidate. That is what the rule gives where
// every name taken so differs from all first candidates and from each other: each
// row's older ones then hold nothing it looks for but its first. The names taken so
// that do not (rare by chance: a pair in some 400 000 aliases) are settled as the rule
// settles them, by age, with the rows they move. Takes 16 bytes a row twice, then 12
// bytes for each row that takes its next candidate (meeting at most).
GroupNames GiveByGroups(const EntryStore& store, std::size_t meeting) {
  GroupPass pass;
  NewHashKey(pass.HashKey);
  pass.Rows.reserve(store.Count);
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  std::size_t age_place = 0;
  for (RowOffset offset = 0; offset < end;) {
    EntryRow row = RowNamesAt(store, offset);
    std::uint64_t hash = KeyHashOf(row, pass.HashKey);
    pass.Rows.push_back({(hash >> 32 << 32) | offset, AgeAt(store, age_place)});
    offset = row.Next;
  }
  {
    std::vector<HashedRow> scratch;
    SortByHash(pass.Rows, scratch);
  }
  pass.ToNext.reserve(meeting);
  pass.Taken.reserve(meeting);
  std::vector<KeyedRow> keyed;
  for (std::size_t run = 0; run < pass.Rows.size();) {
    std::size_t run_end = RunEnd(pass.Rows, run);
    if (run_end - run > 1) GiveInRun(store, pass, run, run_end, keyed);
    run = run_end;
  }
  Clashes clashes;
  NewHashKey(clashes.Held.HashKey);
  FindClashes(store, pass, clashes);
  SettleWaiting(store, pass, clashes);
  GroupNames names;
  if (clashes.Rows.empty()) {
    names.ToNext = std::move(pass.ToNext);
    return names;
  }
  // The moved rows in place of what the groups gave them.
  names.ToNext.reserve(pass.ToNext.size());
  for (RowOffset offset : pass.ToNext)
    if (!clashes.ByOffset.contains(offset)) names.ToNext.push_back(offset);
  for (const MovingRow& row : clashes.Rows) {
    RowOffset offset = row.Row.Offset;
    if (row.Candidate == 1) {
      names.ToNext.push_back(offset);
    } else if (row.Candidate > 1) {
      std::string_view name = NameAt(store, offset);
      names.Renamed.emplace_back(
          offset,
          PackedAlias(name, CandidateAliasName(name, row.HasAlias, row.Candidate)));
    }
  }
  return names;
}

// Where the search for a renamed row's offset in given's table begins.
std::size_t FirstRenamedSlot(const GivenShortNames& given, RowOffset offset) {
  std::size_t mask = given.Slots.size() - 1;
  return static_cast<std::size_t>((offset * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

// The slot of a renamed row's offset in given's table (index + 1, 0 for an empty slot).
std::size_t RenamedSlot(const GivenShortNames& given, RowOffset offset) {
  std::size_t mask = given.Slots.size() - 1;
  std::size_t slot = FirstRenamedSlot(given, offset);
  while (given.Slots[slot] != 0 && given.Rows[given.Slots[slot] - 1] != offset)
    slot = (slot + 1) & mask;
  return slot;
}

}  // namespace

GivenShortNames AssignStoreShortNames(EntryStore& store) {
  GivenShortNames result;
  std::size_t meeting = MarkMeetingRows(store);
  // Where no two first candidates are equal, each name keeps its own: no name is older
  // than another one that wants the same short name.
  if (meeting == 0) {
    DropAges(store);
    return result;
  }
  // Where few rows meet, the other rows are looked at only where they have a name that
  // those may want: the table stays small. Where many do, they go by groups.
  bool complete = false;
  std::vector<std::pair<RowOffset, PackedShortName>> renamed;
  if (8 * meeting > store.Count) {
    GroupNames names = GiveByGroups(store, meeting);
    DropAges(store);
    for (RowOffset offset : names.ToNext) MarkRenamedToNext(store, offset);
    renamed = std::move(names.Renamed);
    complete = true;
  } else {
    KeyTable wanted = WantedKeys(store);
    renamed = GiveWhereNamesMeet(store, meeting, &wanted, complete);
  }
  if (!complete) renamed = GiveWhereNamesMeet(store, meeting, nullptr, complete);
  DropAges(store);
  for (const auto& [offset, name] : renamed) {
    MarkRenamed(store, offset);
    result.Rows.push_back(offset);
    result.Names.push_back(name);
  }
  std::size_t size = 16;
  while (size < 2 * result.Rows.size()) size *= 2;
  result.Slots.assign(size, 0);
  for (std::size_t i = 0; i < result.Rows.size(); ++i)
    result.Slots[RenamedSlot(result, result.Rows[i])] = static_cast<std::uint32_t>(i + 1);
  return result;
}

void PutOwnNameColumns(const EntryRow& row, char* columns) {
  std::uint64_t words[2];
  UpperWords(row.Name, words);
  char upper[sizeof words];
  std::memcpy(upper, words, sizeof words);
  std::size_t length = row.Name.size();
  std::size_t dot = 0;
  while (dot < length && upper[dot] != '.') ++dot;
  std::memset(columns, ' ', kNameColumns);
  // IsDosName: at most 8 before the '.', at most 3 after it.
  std::memcpy(columns, upper, std::min<std::size_t>(dot, 8));
  if (dot < length)
    std::memcpy(columns + 9, upper + dot + 1, std::min<std::size_t>(length - dot - 1, 3));
}

void PutAliasColumns(const EntryRow& row, char* columns) {
  AliasWords words =
      AliasWordsOf(row.Name, row.RenamedToNext ? NextAliasName(row) : row.AliasName);
  std::memcpy(columns, &words.Name, sizeof words.Name);
  // The extension's bytes past its end are 0: blanks there.
  std::uint32_t ext = words.Ext;
  for (std::size_t i = words.ExtLength; i < kExtLength; ++i)
    ext |= std::uint32_t{' '} << ByteShift(i, 4);
  if constexpr (std::endian::native == std::endian::little) {
    ext = ext << 8 | ' ';
  } else {
    ext = ext >> 8 | std::uint32_t{' '} << 24;
  }
  std::memcpy(columns + sizeof words.Name, &ext, sizeof ext);
}

void FetchShortNameSlot(RowOffset offset, const GivenShortNames& given) {
  if (given.Rows.empty()) return;
  __builtin_prefetch(given.Slots.data() + FirstRenamedSlot(given, offset));
}

void FetchShortName(RowOffset offset, const GivenShortNames& given) {
  if (given.Rows.empty()) return;
  std::uint32_t index = given.Slots[FirstRenamedSlot(given, offset)];
  if (index == 0) return;
  __builtin_prefetch(given.Rows.data() + index - 1);
  __builtin_prefetch(given.Names.data() + index - 1);
}

PackedShortName ShortNameOf(const EntryRow& row, RowOffset offset,
                            const GivenShortNames& given) {
  if (!row.Renamed) return FirstShortName(row);
  if (row.RenamedToNext) return NextShortName(row);
  return given.Names[given.Slots[RenamedSlot(given, offset)] - 1];
}

std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names,
                                        const std::vector<EntryAge>& ages) {
  EntryStore store;
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    const std::string& host = host_names[i];
    bool own = IsDosName(host);
    AddEntry(store, host, false, 0, 0, ages.empty() ? 0 : ages[i], !own,
             own ? 0 : AliasNameOf(NameHash(host, 0)));
  }
  GivenShortNames given = AssignStoreShortNames(store);
  std::vector<ShortName> names;
  names.reserve(host_names.size());
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  for (RowOffset offset = 0; offset < end;) {
    EntryRow row = RowAt(store, offset);
    names.push_back(Unpacked(ShortNameOf(row, offset, given)));
    offset = row.Next;
  }
  return names;
}

}  // namespace doscmd
