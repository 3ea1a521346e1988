#include "short_alias.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Up to max letters and digits of text, upper-cased.
std::string AliasChars(std::string_view text, std::size_t max) {
  std::string out;
  for (char c : text) {
    if (out.size() == max) break;
    if (IsLetterOrDigit(c)) out.push_back(AsciiUpper(c));
  }
  return out;
}

std::string HashChars(std::uint64_t hash, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[hash % 36]);
    hash /= 36;
  }
  return out;
}

}  // namespace

bool IsDosName(std::string_view host_name) {
  std::size_t dot = host_name.find('.');
  std::string_view name = host_name.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
  if (name.empty() || name.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(name.begin(), name.end(), IsDosNameChar) &&
         std::all_of(ext.begin(), ext.end(), IsDosNameChar);
}

std::uint64_t NameHash(std::string_view host_name, std::uint64_t counter) {
  std::uint64_t hash = Fnv1a(14695981039346656037ull, host_name);
  // A host name holds no 0 byte, so no name with a counter hashes the bytes of another
  // name without one.
  if (counter > 0)
    hash = Fnv1a(Fnv1a(hash, std::string_view("\0", 1)), std::to_string(counter));
  // FNV-1a's low bits depend only on the low bits of the bytes; the alias characters
  // are taken from the low end, so the bits are mixed first.
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 33;
  return hash;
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

ShortName AliasOf(std::string_view host_name, std::uint64_t counter) {
  ShortName s;
  s.Aliased = true;
  // A leading '.' marks no extension (a hidden name is one word).
  std::size_t dot = host_name.rfind('.');
  std::string_view ext = dot == std::string_view::npos || dot == 0
                             ? std::string_view()
                             : host_name.substr(dot + 1);
  s.Name = '~' + HashChars(NameHash(host_name, counter), kHashLength);
  s.Ext = AliasChars(ext, kExtLength);
  return s;
}

ShortName Unpacked(const PackedShortName& packed) {
  return {std::string(packed.Name.View()), std::string(packed.Ext.View()),
          packed.Aliased};
}

namespace {

PackedShortName Packed(const ShortName& s) {
  PackedShortName packed;
  StoreText(packed.Name, s.Name);
  StoreText(packed.Ext, s.Ext);
  packed.Aliased = s.Aliased;
  return packed;
}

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
// hash the row keeps (as OwnShortName and AliasOf(name, 0) make them).
PackedShortName FirstShortName(const EntryRow& row) {
  PackedShortName s;
  std::string_view host = row.Name;
  if (!row.HasAliasHash) {
    std::size_t dot = host.find('.');
    StoreText(s.Name, host.substr(0, dot));
    UpperCase(s.Name);
    if (dot != std::string_view::npos) {
      StoreText(s.Ext, host.substr(dot + 1));
      UpperCase(s.Ext);
    }
    return s;
  }
  s.Aliased = true;
  std::uint64_t hash = row.AliasHash;
  s.Name.Chars[0] = '~';
  for (std::size_t i = 1; i <= kHashLength; ++i) {
    s.Name.Chars[i] = kDigits[hash % 36];
    hash /= 36;
  }
  s.Name.Length = kHashLength + 1;
  std::size_t dot = host.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return s;
  for (char c : host.substr(dot + 1)) {
    if (s.Ext.Length == kExtLength) break;
    if (IsLetterOrDigit(c)) s.Ext.Chars[s.Ext.Length++] = AsciiUpper(c);
  }
  return s;
}

bool SameShortName(const PackedShortName& a, const PackedShortName& b) {
  return a.Aliased == b.Aliased && a.Name.View() == b.Name.View() &&
         a.Ext.View() == b.Ext.View();
}

// A keyed hash of a short name's key: its 12 bytes and its length in two words,
// multiplied under the run's key. Keys that meet in it only cost a comparison, so it
// need not be more.
std::uint64_t KeyHash(const KeyText& key, const std::uint64_t hash_key[2]) {
  std::uint64_t low = 0, high = 0;
  std::memcpy(&low, key.Chars, 8);
  std::memcpy(&high, key.Chars + 8, 4);
  high |= std::uint64_t{key.Length} << 32;
  unsigned __int128 product =
      static_cast<unsigned __int128>(low ^ hash_key[0]) * (high ^ hash_key[1]);
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Keys are zero after their length.
bool SameKey(const KeyText& a, const KeyText& b) {
  return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, sizeof a.Chars) == 0;
}

std::uint64_t KeyHashOf(const EntryRow& row, const std::uint64_t hash_key[2]) {
  return KeyHash(KeyOf(FirstShortName(row)), hash_key);
}

// True when two rows of the store have equal first candidates. Each row's keyed hash
// picks a bit: the rows whose bit another row shares are compared by their keys.
bool FirstCandidatesMeet(const EntryStore& store) {
  std::size_t bits = 1024;
  while (bits < 8 * store.Count) bits *= 2;
  std::uint64_t hash_key[2] = {0, 0};
  NewHashKey(hash_key);
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  std::vector<std::uint64_t> twice(bits / 64, 0);
  {
    std::vector<std::uint64_t> once(bits / 64, 0);
    for (RowOffset offset = 0; offset < end;) {
      EntryRow row = RowAt(store, offset);
      std::size_t bit = KeyHashOf(row, hash_key) & (bits - 1);
      std::uint64_t mask = std::uint64_t{1} << (bit % 64);
      if ((once[bit / 64] & mask) != 0) twice[bit / 64] |= mask;
      once[bit / 64] |= mask;
      offset = row.Next;
    }
  }
  // The rows whose bit was taken twice: the hash's high half above the row's offset.
  std::vector<std::uint64_t> shared;
  for (RowOffset offset = 0; offset < end;) {
    EntryRow row = RowAt(store, offset);
    std::uint64_t hash = KeyHashOf(row, hash_key);
    std::size_t bit = hash & (bits - 1);
    if ((twice[bit / 64] & (std::uint64_t{1} << (bit % 64))) != 0)
      shared.push_back((hash >> 32 << 32) | offset);
    offset = row.Next;
  }
  twice = {};
  std::sort(shared.begin(), shared.end());
  // Within a run of equal hashes the keys are sorted, so that no run is compared pair
  // by pair.
  std::vector<KeyText> keys;
  for (std::size_t run = 0; run < shared.size();) {
    std::size_t run_end = run + 1;
    while (run_end < shared.size() && shared[run_end] >> 32 == shared[run] >> 32)
      ++run_end;
    if (run_end - run > 1) {
      keys.clear();
      for (std::size_t i = run; i < run_end; ++i) {
        RowOffset offset = static_cast<RowOffset>(shared[i] & 0xFFFFFFFFu);
        keys.push_back(KeyOf(FirstShortName(RowAt(store, offset))));
      }
      std::sort(keys.begin(), keys.end(),
                [](const KeyText& a, const KeyText& b) { return a.View() < b.View(); });
      for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].View() == keys[i - 1].View()) return true;
    }
    run = run_end;
  }
  return false;
}

// The short names given so far, by their key: a slot table of row + 1 (0 for an empty
// slot), the table twice the rows at least.
std::size_t KeySlot(const std::vector<std::uint32_t>& slots,
                    const std::vector<PackedShortName>& names, const KeyText& key,
                    const std::uint64_t hash_key[2]) {
  std::size_t mask = slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(KeyHash(key, hash_key)) & mask;
  while (slots[slot] != 0 && !SameKey(KeyOf(names[slots[slot] - 1]), key))
    slot = (slot + 1) & mask;
  return slot;
}

// The rows of a store where first candidates meet: their offsets and first candidates
// in row order, the short names given so far and the slot table that finds them by
// their key.
struct GivenNames {
  std::vector<RowOffset> Offsets;
  std::vector<PackedShortName> Firsts;
  std::vector<PackedShortName> Names;
  std::vector<std::uint32_t> Slots;
  std::uint64_t HashKey[2] = {0, 0};
};

// Every row's offset and first candidate, none given yet; the slot table twice as many
// slots at least, a power of two.
GivenNames EmptyGivenNames(const EntryStore& store) {
  GivenNames given;
  given.Offsets.reserve(store.Count);
  given.Firsts.reserve(store.Count);
  RowOffset end = static_cast<RowOffset>(store.Rows.Size);
  for (RowOffset offset = 0; offset < end;) {
    EntryRow row = RowAt(store, offset);
    given.Offsets.push_back(offset);
    given.Firsts.push_back(FirstShortName(row));
    offset = row.Next;
  }
  given.Names.resize(store.Count);
  std::size_t size = 1024;
  while (size < 2 * store.Count) size *= 2;
  given.Slots.assign(size, 0);
  NewHashKey(given.HashKey);
  return given;
}

// The rows oldest first; of equal age by host name, then by row.
std::vector<std::uint32_t> OldestFirst(const EntryStore& store, const GivenNames& given) {
  struct AgedRow {
    EntryAge Age;
    std::uint32_t Row;
  };
  std::vector<AgedRow> aged;
  {
    std::vector<EntryAge> ages = AgesOf(store);
    aged.resize(ages.size());
    for (std::size_t i = 0; i < ages.size(); ++i)
      aged[i] = {ages[i], static_cast<std::uint32_t>(i)};
  }
  std::sort(aged.begin(), aged.end(), [&](const AgedRow& a, const AgedRow& b) {
    if (a.Age != b.Age) return a.Age < b.Age;
    std::string_view name_a = NameAt(store, given.Offsets[a.Row]);
    std::string_view name_b = NameAt(store, given.Offsets[b.Row]);
    if (name_a != name_b) return name_a < name_b;
    return a.Row < b.Row;
  });
  std::vector<std::uint32_t> order(aged.size());
  for (std::size_t i = 0; i < aged.size(); ++i) order[i] = aged[i].Row;
  return order;
}

// Gives each row of order in turn the first of its candidates that no row before it
// holds.
void GiveInOrder(const EntryStore& store, const std::vector<std::uint32_t>& order,
                 GivenNames& given) {
  for (std::uint32_t row : order) {
    PackedShortName candidate = given.Firsts[row];
    std::string_view host = NameAt(store, given.Offsets[row]);
    std::uint64_t counter = candidate.Aliased ? 1 : 0;
    std::size_t slot = KeySlot(given.Slots, given.Names, KeyOf(candidate), given.HashKey);
    while (given.Slots[slot] != 0) {
      candidate = Packed(AliasOf(host, counter++));
      slot = KeySlot(given.Slots, given.Names, KeyOf(candidate), given.HashKey);
    }
    given.Names[row] = candidate;
    given.Slots[slot] = row + 1;
  }
}

// The slot of a renamed row's offset in given's table (index + 1, 0 for an empty slot).
std::size_t RenamedSlot(const GivenShortNames& given, RowOffset offset) {
  std::size_t mask = given.Slots.size() - 1;
  std::size_t slot =
      static_cast<std::size_t>((offset * 0x9E3779B97F4A7C15ull) >> 40) & mask;
  while (given.Slots[slot] != 0 && given.Rows[given.Slots[slot] - 1] != offset)
    slot = (slot + 1) & mask;
  return slot;
}

}  // namespace

GivenShortNames AssignStoreShortNames(EntryStore& store) {
  GivenShortNames result;
  // Where no two first candidates are equal, each name keeps its own: no name is older
  // than another one that wants the same short name.
  if (!FirstCandidatesMeet(store)) {
    DropAges(store);
    return result;
  }
  GivenNames given = EmptyGivenNames(store);
  std::vector<std::uint32_t> order = OldestFirst(store, given);
  DropAges(store);
  GiveInOrder(store, order, given);
  for (std::size_t row = 0; row < given.Names.size(); ++row) {
    if (SameShortName(given.Names[row], given.Firsts[row])) continue;
    MarkRenamed(store, given.Offsets[row]);
    result.Rows.push_back(given.Offsets[row]);
    result.Names.push_back(given.Names[row]);
  }
  std::size_t size = 16;
  while (size < 2 * result.Rows.size()) size *= 2;
  result.Slots.assign(size, 0);
  for (std::size_t i = 0; i < result.Rows.size(); ++i)
    result.Slots[RenamedSlot(result, result.Rows[i])] = static_cast<std::uint32_t>(i + 1);
  return result;
}

PackedShortName ShortNameOf(const EntryRow& row, RowOffset offset,
                            const GivenShortNames& given) {
  if (!row.Renamed) return FirstShortName(row);
  return given.Names[given.Slots[RenamedSlot(given, offset)] - 1];
}

std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names,
                                        const std::vector<EntryAge>& ages) {
  EntryStore store;
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    const std::string& host = host_names[i];
    bool own = IsDosName(host);
    AddEntry(store, host, false, 0, 0, ages.empty() ? 0 : ages[i], !own,
             own ? 0 : NameHash(host, 0));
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
