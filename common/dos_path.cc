#include "dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace {

constexpr std::size_t kMaxNameLength = 79;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of directory dir whose name equals component ignoring case, in byte order
// of the names so that the choice is the same on every run; component when none does.
std::string MatchComponent(const std::string& dir, std::string_view component) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::string(component);
  std::string best;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (SameIgnoringCase(name, component) && (!found || name < best)) {
      best = name;
      found = true;
    }
  }
  closedir(d);
  return found ? best : std::string(component);
}

}  // namespace

std::string ResolvePath(std::string_view dos_name) {
  std::string name(dos_name.substr(0, kMaxNameLength));
  for (char& c : name)
    if (c == '\\') c = '/';

  std::string out;
  std::size_t pos = 0;
  bool letter = name.size() >= 2 && ((name[0] >= 'A' && name[0] <= 'Z') ||
                                     (name[0] >= 'a' && name[0] <= 'z'));
  if (letter && name[1] == ':') {
    out = "/";
    pos = 2;
  } else if (!name.empty() && name[0] == '/') {
    out = "/";
  }
  while (pos < name.size() && name[pos] == '/') ++pos;

  while (pos < name.size()) {
    std::size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    std::string_view component(name.data() + pos, end - pos);
    if (!component.empty()) {
      std::string dir = out;
      std::string candidate = out + std::string(component);
      if (component != "." && component != ".." && !Exists(candidate)) {
        if (!dir.empty() && dir.size() > 1) dir.pop_back();
        candidate = out + MatchComponent(dir, component);
      }
      out = candidate;
      if (end < name.size()) out += '/';
    }
    pos = end + 1;
    while (pos < name.size() && name[pos] == '/') ++pos;
  }
  if (out.empty() && !name.empty()) out = ".";
  return out;
}
