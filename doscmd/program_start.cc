#include "program_start.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dos_path.h"

extern char** environ;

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

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The program file named name in directory dir: the exact name first, then the first
// program file in byte order whose name equals it ignoring case.
std::string FindInDirectory(const std::string& dir, std::string_view name) {
  std::string exact = dir + '/' + std::string(name);
  if (IsProgramFile(exact)) return exact;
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

}  // namespace

std::string FindProgram(std::string_view word) {
  if (word.empty()) return "";
  if (IsPathWord(word)) {
    std::string path = ResolvePath(word);
    return IsProgramFile(path) ? path : "";
  }
  const char* path_list = std::getenv("PATH");
  if (path_list == nullptr) return "";
  std::string_view rest(path_list);
  while (true) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty entry would mean the current directory, which is never searched
    // implicitly.
    if (!dir.empty()) {
      std::string found = FindInDirectory(std::string(dir), word);
      if (!found.empty()) return found;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return "";
}

int StartProgram(const std::string& host_path, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, host_path.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
    return -1;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
