#include "short_alias.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kHashLength = 7;
constexpr std::size_t kExtLength = 3;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsDosNameChar(char c) {
  if (IsLetterOrDigit(c)) return true;
  for (char p : std::string_view("!#$%&'()-@^_`{}~")) {
    if (c == p) return true;
  }
  return false;
}

// Up to max letters and digits of text, upper-cased.
std::string AliasChars(std::string_view text, std::size_t max) {
  std::string out;
  for (char c : text) {
    if (out.size() == max) break;
    if (IsLetterOrDigit(c)) out.push_back(Upper(c));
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

std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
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
  if (counter > 0) hash = Fnv1a(hash, std::string(1, '\0') + std::to_string(counter));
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
  for (char c : host_name.substr(0, dot)) s.Name.push_back(Upper(c));
  if (dot != std::string_view::npos) {
    for (char c : host_name.substr(dot + 1)) s.Ext.push_back(Upper(c));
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

// The valid 8.3 names by their own short name: a slot table of row + 1 (0 for an empty
// slot), one slot per distinct short name, holding the first row that has it;
// kSharedName marks a short name that a second row has too. A row that has been given
// an alias no longer answers to its slot.
constexpr std::uint32_t kSharedName = 0x80000000u;

std::size_t OwnSlot(const std::vector<std::uint32_t>& own,
                    const std::vector<PackedShortName>& names, std::string_view key) {
  std::size_t mask = own.size() - 1;
  std::size_t slot = static_cast<std::size_t>(Fnv1a(14695981039346656037ull, key)) & mask;
  for (;; slot = (slot + 1) & mask) {
    if (own[slot] == 0) return slot;
    const PackedShortName& holder = names[(own[slot] & ~kSharedName) - 1];
    if (!holder.Aliased && KeyOf(holder).View() == key) return slot;
  }
}

// One aliased row with the short name it had once every alias was first given.
struct AliasRow {
  KeyText Key;
  std::uint32_t Row = 0;
};

}  // namespace

std::vector<PackedShortName> AssignPackedShortNames(
    const std::vector<std::string_view>& host_names) {
  std::size_t n = host_names.size();
  std::vector<PackedShortName> names(n);

  // Valid 8.3 names keep their own unless another name folds to the same one.
  std::size_t slots = 1024;
  while (slots < 2 * n) slots *= 2;
  std::vector<std::uint32_t> own(slots, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsDosName(host_names[i])) continue;
    names[i] = Packed(OwnShortName(host_names[i]));
    std::uint32_t& slot = own[OwnSlot(own, names, KeyOf(names[i]).View())];
    slot = slot == 0 ? static_cast<std::uint32_t>(i + 1) : slot | kSharedName;
  }
  std::vector<std::uint32_t> aliased;
  for (std::size_t i = 0; i < n; ++i) {
    if (names[i].Name.Length == 0 ||
        (own[OwnSlot(own, names, KeyOf(names[i]).View())] & kSharedName) != 0)
      aliased.push_back(static_cast<std::uint32_t>(i));
  }
  for (std::uint32_t i : aliased) names[i] = Packed(AliasOf(host_names[i], 0));
  // An 8.3 name equal to an alias gives way, so that an upload under some other file's
  // alias cannot change that file's line. Its own alias may meet another 8.3 name.
  for (std::size_t next = 0; next < aliased.size(); ++next) {
    std::uint32_t slot = own[OwnSlot(own, names, KeyOf(names[aliased[next]]).View())];
    if (slot == 0) continue;
    std::uint32_t i = (slot & ~kSharedName) - 1;
    names[i] = Packed(AliasOf(host_names[i], 0));
    aliased.push_back(i);
  }

  // Equal aliases: only a full collision of 7 hash characters and the extension. Of
  // each group, in the order of the short names, the first host name in byte order
  // keeps the alias.
  std::vector<AliasRow> rows;
  rows.reserve(aliased.size());
  for (std::uint32_t i : aliased) rows.push_back({KeyOf(names[i]), i});
  aliased = {};
  std::sort(rows.begin(), rows.end(), [&](const AliasRow& a, const AliasRow& b) {
    if (a.Key.View() != b.Key.View()) return a.Key.View() < b.Key.View();
    if (host_names[a.Row] != host_names[b.Row])
      return host_names[a.Row] < host_names[b.Row];
    return a.Row < b.Row;
  });
  std::set<std::string> alternatives;  // the short names given to later group members
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first + 1;
    while (end < rows.size() && rows[end].Key.View() == rows[first].Key.View()) ++end;
    for (std::size_t m = first + 1; m < end; ++m) {
      std::uint32_t i = rows[m].Row;
      for (std::uint64_t counter = 1;; ++counter) {
        PackedShortName candidate = Packed(AliasOf(host_names[i], counter));
        KeyText key = KeyOf(candidate);
        bool held = own[OwnSlot(own, names, key.View())] != 0 ||
                    std::binary_search(rows.begin(), rows.end(), AliasRow{key, 0},
                                       [](const AliasRow& a, const AliasRow& b) {
                                         return a.Key.View() < b.Key.View();
                                       });
        if (held || !alternatives.insert(std::string(key.View())).second) continue;
        names[i] = candidate;
        break;
      }
    }
    first = end;
  }
  return names;
}

std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names) {
  std::vector<std::string_view> views(host_names.begin(), host_names.end());
  std::vector<PackedShortName> packed = AssignPackedShortNames(views);
  std::vector<ShortName> names;
  names.reserve(packed.size());
  for (const PackedShortName& p : packed) names.push_back(Unpacked(p));
  return names;
}
