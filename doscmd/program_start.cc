#include "program_start.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bounded_text.h"
#include "dos_path.h"

using namespace common;

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX asks for it

namespace doscmd {

namespace {

bool IsProgramFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

bool IsPathWord(std::string_view word) {
  if (word.find('/') != std::string_view::npos) return true;
  if (word.find('\\') != std::string_view::npos) return true;
  return word.size() >= 2 && word[1] == ':' &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

// The program file named exactly name in directory dir, or "".
std::string FindExact(const std::string& dir, std::string_view name) {
  std::string exact = dir + '/' + std::string(name);
  return IsProgramFile(exact) ? exact : "";
}

// The first program file in byte order in directory dir whose name equals name
// ignoring case (but not exactly), or "".
std::string FindIgnoringCase(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (!SameIgnoringCase(entry, name) || entry == name) continue;
    if (!best.empty() && entry >= best) continue;
    if (IsProgramFile(dir + '/' + std::string(entry))) best = entry;
  }
  closedir(d);
  return best.empty() ? "" : dir + '/' + best;
}

// The non-empty entries of PATH, in order. An empty entry would mean the current
// directory, which is never searched implicitly.
std::vector<std::string> PathDirectories() {
  std::vector<std::string> dirs;
  const char* path_list = std::getenv("PATH");
  if (path_list == nullptr) return dirs;
  std::string_view rest(path_list);
  while (true) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) dirs.emplace_back(dir);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return dirs;
}

}  // namespace

std::string FindProgram(std::string_view word) {
  if (word.empty()) return "";
  if (IsPathWord(word)) {
    std::string path = ResolvePath(word);
    return IsProgramFile(path) ? path : "";
  }
  // The exact name in every directory of PATH before any name that only equals it
  // ignoring case: RESET on PATH is found even when a directory before it holds the
  // system's own reset.
  std::vector<std::string> dirs = PathDirectories();
  for (const std::string& dir : dirs)
    if (std::string found = FindExact(dir, word); !found.empty()) return found;
  for (const std::string& dir : dirs)
    if (std::string found = FindIgnoringCase(dir, word); !found.empty()) return found;
  return "";
}

std::string WhyNotFound(std::string_view word) {
  if (IsPathWord(word)) {
    std::string path = ResolvePath(word);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path + ": " + std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
    if (access(path.c_str(), X_OK) != 0) return path + ": " + std::strerror(errno);
    return path + ": cannot be started";
  }
  // A file of the exact name that is there but cannot be run tells more than its absence.
  std::vector<std::string> dirs = PathDirectories();
  for (const std::string& dir : dirs) {
    std::string exact = dir + '/' + std::string(word);
    struct stat st;
    if (stat(exact.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) return exact + ": " + std::strerror(EISDIR);
    if (access(exact.c_str(), X_OK) != 0) return exact + ": " + std::strerror(errno);
  }
  const char* path_list = std::getenv("PATH");
  std::string name(word);
  if (dirs.empty()) return name + ": not found (PATH names no directory)";
  return name + ": not found in PATH (" + path_list + ")";
}

void ExecProgram(const std::string& host_path, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execve(host_path.c_str(), args.data(), environ);
}

}  // namespace doscmd
