#include "short_alias.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kPrefixLength[] = {4, 2, 0};
constexpr std::size_t kHashLength[] = {3, 5, 7};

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

std::uint64_t NameHash(std::string_view host_name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char b : host_name) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

ShortName ShortNameAt(std::string_view host_name, int level) {
  ShortName s;
  if (level == kLevelOwnName) {
    std::size_t dot = host_name.find('.');
    for (char c : host_name.substr(0, dot)) s.Name.push_back(Upper(c));
    if (dot != std::string_view::npos) {
      for (char c : host_name.substr(dot + 1)) s.Ext.push_back(Upper(c));
    }
    return s;
  }
  s.Aliased = true;
  // A leading '.' marks no extension (a hidden name is one word).
  std::size_t dot = host_name.rfind('.');
  if (dot == 0) dot = std::string_view::npos;
  std::string_view base = host_name.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
  int l = std::clamp(level, 0, kTopAliasLevel);
  s.Name = AliasChars(base, kPrefixLength[l]) + '~' +
           HashChars(NameHash(host_name), kHashLength[l]);
  s.Ext = AliasChars(ext, 3);
  return s;
}

std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names) {
  std::size_t n = host_names.size();
  std::vector<int> level(n);
  std::vector<ShortName> names(n);
  for (std::size_t i = 0; i < n; ++i) {
    level[i] = IsDosName(host_names[i]) ? kLevelOwnName : 0;
    names[i] = ShortNameAt(host_names[i], level[i]);
  }
  std::unordered_map<std::string, std::size_t> count;
  count.reserve(n * 2);
  for (bool moved = true; moved;) {
    moved = false;
    count.clear();
    for (const ShortName& s : names) ++count[Key(s)];
    for (std::size_t i = 0; i < n; ++i) {
      if (level[i] < kTopAliasLevel && count[Key(names[i])] > 1) {
        names[i] = ShortNameAt(host_names[i], ++level[i]);
        moved = true;
      }
    }
  }

  // What is still equal sits at the top level, where only a full collision of the
  // hash characters and the extension can bring two names together.
  std::unordered_map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < n; ++i) {
    if (count[Key(names[i])] > 1) groups[Key(names[i])].push_back(i);
  }
  if (groups.empty()) return names;
  std::unordered_set<std::string> used;
  for (const ShortName& s : names) used.insert(Key(s));
  std::vector<std::string> keys;
  for (const auto& g : groups) keys.push_back(g.first);
  std::sort(keys.begin(), keys.end());
  for (const std::string& key : keys) {
    std::vector<std::size_t>& members = groups[key];
    std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      return host_names[a] < host_names[b];
    });
    for (std::size_t m = 1; m < members.size(); ++m) {
      ShortName& s = names[members[m]];
      std::uint64_t hash = NameHash(host_names[members[m]]);
      for (std::uint64_t k = 1;; ++k) {
        s.Name = '~' + HashChars(hash + k, kHashLength[kTopAliasLevel]);
        if (used.insert(Key(s)).second) break;
      }
    }
  }
  return names;
}
