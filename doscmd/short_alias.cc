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

// The short names given so far, by their key: a slot table of row + 1 (0 for an empty
// slot), the table twice the rows at least.
std::size_t KeySlot(const std::vector<std::uint32_t>& slots,
                    const std::vector<PackedShortName>& names, std::string_view key,
                    const std::uint64_t hash_key[2]) {
  std::size_t mask = slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(KeyedHash(key, hash_key)) & mask;
  while (slots[slot] != 0 && KeyOf(names[slots[slot] - 1]).View() != key)
    slot = (slot + 1) & mask;
  return slot;
}

PackedShortName FirstCandidate(std::string_view host) {
  return Packed(IsDosName(host) ? OwnShortName(host) : AliasOf(host, 0));
}

// The short names given so far and the slot table that finds them by their key.
struct GivenNames {
  std::vector<PackedShortName> Names;
  std::vector<std::uint32_t> Slots;
  std::uint64_t HashKey[2] = {0, 0};
};

// Room for n names, none given yet: twice as many slots at least, a power of two.
GivenNames EmptyGivenNames(std::size_t n) {
  GivenNames given;
  given.Names.resize(n);
  std::size_t size = 1024;
  while (size < 2 * n) size *= 2;
  given.Slots.assign(size, 0);
  NewHashKey(given.HashKey);
  return given;
}

// Gives every row its first candidate, in row order; false as soon as one of them is
// already given to an earlier row (the rest are then not given).
bool GiveFirstCandidates(std::string_view name_store,
                         const std::vector<HostEntry>& entries, GivenNames& given) {
  for (std::size_t row = 0; row < entries.size(); ++row) {
    given.Names[row] = FirstCandidate(NameOf(entries[row], name_store));
    std::size_t slot =
        KeySlot(given.Slots, given.Names, KeyOf(given.Names[row]).View(), given.HashKey);
    if (given.Slots[slot] != 0) return false;
    given.Slots[slot] = static_cast<std::uint32_t>(row + 1);
  }
  return true;
}

// The rows oldest first; of equal age by host name, then by row.
std::vector<std::uint32_t> OldestFirst(std::string_view name_store,
                                       const std::vector<HostEntry>& entries) {
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (entries[a].Age != entries[b].Age) return entries[a].Age < entries[b].Age;
    std::string_view name_a = NameOf(entries[a], name_store);
    std::string_view name_b = NameOf(entries[b], name_store);
    if (name_a != name_b) return name_a < name_b;
    return a < b;
  });
  return order;
}

// Gives each row of order in turn the first of its candidates that no row before it
// holds; the slot table starts empty.
void GiveInOrder(std::string_view name_store, const std::vector<HostEntry>& entries,
                 const std::vector<std::uint32_t>& order, GivenNames& given) {
  std::fill(given.Slots.begin(), given.Slots.end(), 0);
  for (std::uint32_t row : order) {
    std::string_view host = NameOf(entries[row], name_store);
    PackedShortName candidate = FirstCandidate(host);
    std::uint64_t counter = IsDosName(host) ? 0 : 1;
    std::size_t slot =
        KeySlot(given.Slots, given.Names, KeyOf(candidate).View(), given.HashKey);
    while (given.Slots[slot] != 0) {
      candidate = Packed(AliasOf(host, counter++));
      slot = KeySlot(given.Slots, given.Names, KeyOf(candidate).View(), given.HashKey);
    }
    given.Names[row] = candidate;
    given.Slots[slot] = row + 1;
  }
}

}  // namespace

std::vector<PackedShortName> AssignPackedShortNames(
    std::string_view name_store, const std::vector<HostEntry>& entries) {
  GivenNames given = EmptyGivenNames(entries.size());
  // Where no two first candidates are equal, each name keeps its own: no name is older
  // than another one that wants the same short name.
  if (GiveFirstCandidates(name_store, entries, given)) return std::move(given.Names);
  GiveInOrder(name_store, entries, OldestFirst(name_store, entries), given);
  return std::move(given.Names);
}

std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names,
                                        const std::vector<EntryAge>& ages) {
  std::string name_store;
  std::vector<HostEntry> entries(host_names.size());
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    entries[i].NameStart = static_cast<std::uint32_t>(name_store.size());
    entries[i].NameLength = static_cast<std::uint8_t>(host_names[i].size());
    entries[i].Age = ages.empty() ? 0 : ages[i];
    name_store += host_names[i];
  }
  std::vector<PackedShortName> packed = AssignPackedShortNames(name_store, entries);
  std::vector<ShortName> names;
  names.reserve(packed.size());
  for (const PackedShortName& p : packed) names.push_back(Unpacked(p));
  return names;
}

}  // namespace doscmd
