#include "dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "bounded_text.h"
#include "cp437.h"

namespace common {

namespace {

constexpr std::size_t kMaxDosPathLength = 79;

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool HasUpperHalf(std::string_view text) {
  for (unsigned char b : text)
    if (b >= 0x80) return true;
  return false;
}

// A code page 437 text with its letters capitalised as DOS does for file names.
std::string Capitalised(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) c = static_cast<char>(Cp437Capital(static_cast<unsigned char>(c)));
  return out;
}

// The UTF-8 spelling of a code page 437 component, or "" when it holds a byte that no
// host name converts back to (a control byte or DEL).
std::string HostSpelling(std::string_view component) {
  for (unsigned char b : component)
    if (b < 0x20 || b == 0x7F) return "";
  return Cp437ToUtf8(component);
}

// The entry of directory dir that component names, in one pass over the directory:
// the first in byte order whose name equals component ignoring the case of ASCII
// letters; else, for a component with letters of the code page's upper half, the
// first whose UTF-8 name shows the same code page 437 text, capitals and small letters
// alike; component itself when none does.
std::string MatchComponent(const std::string& dir, std::string_view component) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::string(component);
  bool cp437 = HasUpperHalf(component);
  std::string wanted = cp437 ? Capitalised(component) : "";
  std::string best, shown_alike, text;
  bool found = false, alike = false;
  while (dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (SameIgnoringCase(name, component)) {
      if (!found || name < best) best = name;
      found = true;
    } else if (cp437 && !found && HasUpperHalf(name) && (!alike || name < shown_alike) &&
               Utf8ToCp437(name, text) && Capitalised(text) == wanted) {
      shown_alike = name;
      alike = true;
    }
  }
  closedir(d);
  if (found) return best;
  return alike ? shown_alike : std::string(component);
}

// ResolvePath, the last component (the one no separator follows) looked for only when
// resolve_last is set.
std::string Resolve(std::string_view dos_name, bool resolve_last) {
  std::string name(dos_name.substr(0, kMaxDosPathLength));
  for (char& c : name)
    if (c == '\\') c = '/';

  std::string out;
  std::size_t pos = 0;
  bool letter = name.size() >= 2 && ((name[0] >= 'A' && name[0] <= 'Z') ||
                                     (name[0] >= 'a' && name[0] <= 'z'));
  if (letter && name[1] == ':') {
    out.push_back('/');
    pos = 2;
  } else if (!name.empty() && name[0] == '/') {
    out.push_back('/');
  }
  while (pos < name.size() && name[pos] == '/') ++pos;

  while (pos < name.size()) {
    std::size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    std::string_view component(name.data() + pos, end - pos);
    if (!component.empty()) {
      std::string dir = out;
      std::string candidate = out + std::string(component);
      bool looked_for = resolve_last || end < name.size();
      if (looked_for && component != "." && component != ".." && !Exists(candidate)) {
        // The name as the host spells it in UTF-8 before a pass over the directory.
        std::string spelled = HasUpperHalf(component) ? HostSpelling(component) : "";
        if (!spelled.empty() && Exists(out + spelled)) {
          candidate = out + spelled;
        } else {
          if (!dir.empty() && dir.size() > 1) dir.pop_back();
          candidate = out + MatchComponent(dir, component);
        }
      }
      out = candidate;
      if (end < name.size()) out += '/';
    }
    pos = end + 1;
    while (pos < name.size() && name[pos] == '/') ++pos;
  }
  if (out.empty() && !name.empty()) out.push_back('.');
  return out;
}

}  // namespace

std::string ResolvePath(std::string_view dos_name) { return Resolve(dos_name, true); }

std::string ResolveDirectories(std::string_view dos_name) {
  return Resolve(dos_name, false);
}

}  // namespace common
