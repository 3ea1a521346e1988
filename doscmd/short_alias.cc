#include "short_alias.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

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

std::string Key(const ShortName& s) { return s.Name + '.' + s.Ext; }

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

std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names) {
  std::size_t n = host_names.size();
  std::vector<ShortName> names(n);
  std::vector<std::string> keys(n);

  // Valid 8.3 names keep their own unless another name folds to the same one.
  std::unordered_map<std::string, std::size_t> own_count;
  own_count.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsDosName(host_names[i])) continue;
    names[i] = OwnShortName(host_names[i]);
    keys[i] = Key(names[i]);
    ++own_count[keys[i]];
  }
  std::unordered_map<std::string, std::size_t> own;  // 8.3 name listed as itself
  own.reserve(n);
  std::vector<std::size_t> aliased;
  for (std::size_t i = 0; i < n; ++i) {
    if (!keys[i].empty() && own_count[keys[i]] == 1) {
      own.emplace(keys[i], i);
    } else {
      names[i] = AliasOf(host_names[i], 0);
      keys[i] = Key(names[i]);
      aliased.push_back(i);
    }
  }
  // An 8.3 name equal to an alias gives way, so that an upload under some other file's
  // alias cannot change that file's line. Its own alias may meet another 8.3 name.
  for (std::size_t next = 0; next < aliased.size(); ++next) {
    auto hit = own.find(keys[aliased[next]]);
    if (hit == own.end()) continue;
    std::size_t i = hit->second;
    own.erase(hit);
    names[i] = AliasOf(host_names[i], 0);
    keys[i] = Key(names[i]);
    aliased.push_back(i);
  }

  // Equal aliases: only a full collision of 7 hash characters and the extension.
  std::map<std::string, std::vector<std::size_t>> groups;
  {
    std::unordered_map<std::string, std::size_t> first;
    first.reserve(aliased.size());
    for (std::size_t i : aliased) {
      auto [it, fresh] = first.emplace(keys[i], i);
      if (fresh) continue;
      std::vector<std::size_t>& members = groups[keys[i]];
      if (members.empty()) members.push_back(it->second);
      members.push_back(i);
    }
  }
  if (groups.empty()) return names;
  std::unordered_set<std::string> used(keys.begin(), keys.end());
  for (auto& [key, members] : groups) {
    std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      return host_names[a] < host_names[b];
    });
    for (std::size_t m = 1; m < members.size(); ++m) {
      std::size_t i = members[m];
      for (std::uint64_t counter = 1;; ++counter) {
        names[i] = AliasOf(host_names[i], counter);
        if (used.insert(Key(names[i])).second) break;
      }
    }
  }
  return names;
}
