// The module graph of the programs' sources: which module uses which, derived from the
// #include lines, is the list in README.md's "Which module uses which", has no cycle,
// and the shared layer uses no program's module nor a program another program's.
//
// A module is a header and the source file of the same name (a source file without a
// header of its own belongs to the header its name begins with, as clock_posix.cc to
// clock.h, or else is a module alone, as a program's main). The programs' sources are
// every .cc file of common/, announcer/, setup/, doscmd/ and msgbase/ that is not a
// test, and every header they include; a header that only tests include is test code.
// The symbols the built libraries' objects take from each other (read with nm) show the
// same: a module uses only what its includes reach, and no two need each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_programs.h"

namespace {

const std::vector<std::string> kProductDirs = {"common", "announcer", "setup", "doscmd",
                                               "msgbase"};

// A module: its directory and its name ("common", "console").
using Module = std::pair<std::string, std::string>;
using Graph = std::map<Module, std::set<Module>>;

std::string Name(const Module& module) { return module.first + "/" + module.second; }

bool Exists(const std::string& dir, const std::string& file) {
  return std::filesystem::is_regular_file(SourceDir() + "/" + dir + "/" + file);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Module ModuleOf(const std::string& dir, const std::string& file) {
  std::string base = file.substr(0, file.rfind('.'));
  if (EndsWith(file, ".cc") && !Exists(dir, base + ".h")) {
    for (std::size_t cut = base.rfind('_'); cut != std::string::npos && cut > 0;
         cut = base.rfind('_', cut - 1)) {
      if (Exists(dir, base.substr(0, cut) + ".h")) return {dir, base.substr(0, cut)};
    }
  }
  return {dir, base};
}

// The names in the quoted #include lines of a file.
std::vector<std::string> QuotedIncludes(const std::string& path) {
  std::vector<std::string> names;
  std::istringstream in(ReadFileBytes(path));
  std::string line;
  while (std::getline(in, line)) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    std::size_t open = line.find('"', at + 7);
    std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos)
      names.push_back(line.substr(open + 1, close - open - 1));
  }
  return names;
}

// Where the compiler finds a quoted include of a file in dir: beside the file, else in
// common/ (the include path of every program); relative to the source tree, empty when
// in neither.
std::filesystem::path Resolve(const std::string& dir, const std::string& name) {
  for (const std::string& where : {dir, std::string("common")})
    if (Exists(where, name))
      return (std::filesystem::path(where) / name).lexically_normal();
  return {};
}

// What the derivation found: the graph, and the includes it could not place.
struct Derived {
  Graph Uses;
  std::vector<std::string> Unresolved;
};

Derived DeriveGraph() {
  Derived derived;
  std::vector<std::pair<std::string, std::string>> todo;  // directory, file
  for (const std::string& dir : kProductDirs)
    for (const auto& entry :
         std::filesystem::directory_iterator(SourceDir() + "/" + dir)) {
      std::string file = entry.path().filename().string();
      if (entry.is_regular_file() && EndsWith(file, ".cc") && !EndsWith(file, "_test.cc"))
        todo.emplace_back(dir, file);
    }
  std::set<std::pair<std::string, std::string>> seen;
  while (!todo.empty()) {
    auto [dir, file] = todo.back();
    todo.pop_back();
    if (!seen.insert({dir, file}).second) continue;
    Module module = ModuleOf(dir, file);
    derived.Uses[module];
    for (const std::string& name : QuotedIncludes(SourceDir() + "/" + dir + "/" + file)) {
      std::filesystem::path found = Resolve(dir, name);
      std::string where = found.parent_path().string();
      if (std::find(kProductDirs.begin(), kProductDirs.end(), where) ==
          kProductDirs.end()) {
        derived.Unresolved.push_back(dir + "/" + file + ": \"" + name + "\"" +
                                     (found.empty() ? " found nowhere" : " in " + where));
        continue;
      }
      std::string header = found.filename().string();
      todo.emplace_back(where, header);
      Module used = ModuleOf(where, header);
      if (used != module) derived.Uses[module].insert(used);
    }
  }
  return derived;
}

// The list in README.md: below the heading, in the first fenced block, a line per
// directory ("common/ ...") and below it a line per module ("  name: a, b"), "nothing"
// or "(common only)" when it uses no module of its directory.
struct Listed {
  Graph Uses;
  std::vector<std::string> Faults;
};

std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

Listed ReadReadmeGraph() {
  Listed listed;
  std::istringstream in(ReadFileBytes(SourceDir() + "/README.md"));
  std::string line;
  bool heading = false;
  while (!heading && std::getline(in, line))
    heading = line == "### Which module uses which";
  if (!heading) listed.Faults.push_back("no heading \"### Which module uses which\"");
  while (std::getline(in, line) && line.rfind("```", 0) != 0) {
  }
  std::string dir;
  while (std::getline(in, line) && line.rfind("```", 0) != 0) {
    if (Trim(line).empty()) continue;
    if (line[0] != ' ') {
      dir = line.substr(0, line.find(' '));
      if (!EndsWith(dir, "/")) listed.Faults.push_back("not a directory line: " + line);
      dir.pop_back();
      if (std::find(kProductDirs.begin(), kProductDirs.end(), dir) == kProductDirs.end())
        listed.Faults.push_back("not a directory of the programs: " + line);
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || dir.empty()) {
      listed.Faults.push_back("not a module line: " + line);
      continue;
    }
    Module module = {dir, Trim(line.substr(0, colon))};
    if (listed.Uses.count(module) != 0) listed.Faults.push_back("listed twice: " + line);
    std::set<Module>& uses = listed.Uses[module];
    std::string list = Trim(line.substr(colon + 1));
    if (list == "nothing" || list == "(common only)") continue;
    std::istringstream names(list);
    std::string name;
    while (std::getline(names, name, ','))
      if (!uses.insert({dir, Trim(name)}).second)
        listed.Faults.push_back("named twice: " + line);
  }
  return listed;
}

// The uses of a graph within each directory, which is what the README lists.
Graph WithinDirectories(const Graph& graph) {
  Graph within;
  for (const auto& [module, uses] : graph) {
    std::set<Module>& kept = within[module];
    for (const Module& used : uses)
      if (used.first == module.first) kept.insert(used);
  }
  return within;
}

// A graph within directories as README.md writes it, each directory's modules in the
// order of their names.
std::string Describe(const Graph& graph) {
  std::string text;
  for (const std::string& dir : kProductDirs) {
    text += dir + "/\n";
    for (const auto& [module, uses] : graph) {
      if (module.first != dir) continue;
      std::string list;
      for (const Module& used : uses) list += (list.empty() ? "" : ", ") + used.second;
      if (list.empty()) list = dir == "common" ? "nothing" : "(common only)";
      text += "  " + module.second + ": " + list + "\n";
    }
  }
  return text;
}

// The first cycle found, as the modules along it ("a -> b -> a"); empty when none.
std::string FindCycle(const Graph& graph) {
  std::map<Module, int> state;  // 1 on the path being walked, 2 done
  std::vector<Module> path;
  std::string cycle;
  auto walk = [&](auto& self, const Module& module) -> void {
    state[module] = 1;
    path.push_back(module);
    auto found = graph.find(module);
    if (found != graph.end())
      for (const Module& used : found->second) {
        if (!cycle.empty()) break;
        if (state[used] == 1) {
          for (auto at = std::find(path.begin(), path.end(), used); at != path.end();
               ++at)
            cycle += Name(*at) + " -> ";
          cycle += Name(used);
        } else if (state[used] == 0) {
          self(self, used);
        }
      }
    path.pop_back();
    state[module] = 2;
  };
  for (const auto& entry : graph)
    if (cycle.empty() && state[entry.first] == 0) walk(walk, entry.first);
  return cycle;
}

// The modules whose symbols each module of the built libraries takes from another
// (PRODUCT_LIBRARIES: "dir=archive" items, comma-separated), by nm's POSIX lines
// "archive[member.cc.o]: symbol type ...": an undefined symbol (U) of one member that
// another member defines (T, D, B or R; not the weak copies of inline code).
struct SymbolUses {
  Graph Uses;
  std::vector<std::string> Faults;
};

SymbolUses ReadSymbolUses() {
  SymbolUses result;
  std::map<std::string, Module> defined_by;
  std::map<Module, std::set<std::string>> undefined;
  std::istringstream items(PRODUCT_LIBRARIES);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::string dir = item.substr(0, item.find('='));
    std::string archive = item.substr(item.find('=') + 1);
    std::string command = "nm -A -g -P '" + archive + "' 2>&1";
    FILE* nm = popen(command.c_str(), "r");
    if (nm == nullptr) {
      result.Faults.push_back("cannot run " + command);
      continue;
    }
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, nm)) > 0;)
      output.append(buffer, n);
    if (pclose(nm) != 0) result.Faults.push_back(command + " failed: " + output);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      std::size_t open = line.find('[');
      std::size_t close = line.find("]: ", open);
      if (open == std::string::npos || close == std::string::npos) continue;
      std::string member = line.substr(open + 1, close - open - 1);
      if (EndsWith(member, ".o")) member.resize(member.size() - 2);
      std::istringstream fields(line.substr(close + 3));
      std::string symbol;
      std::string type;
      fields >> symbol >> type;
      Module module = ModuleOf(dir, member);
      if (type == "U")
        undefined[module].insert(symbol);
      else if (type == "T" || type == "D" || type == "B" || type == "R")
        defined_by[symbol] = module;
    }
  }
  if (defined_by.empty())
    result.Faults.push_back("nm found no symbol in PRODUCT_LIBRARIES");
  for (const auto& [module, symbols] : undefined) {
    std::set<Module>& uses = result.Uses[module];
    for (const std::string& symbol : symbols)
      if (auto found = defined_by.find(symbol);
          found != defined_by.end() && found->second != module)
        uses.insert(found->second);
  }
  return result;
}

// The modules that module reaches in graph, itself not counted unless through a cycle.
std::set<Module> Reached(const Graph& graph, const Module& module) {
  std::set<Module> reached;
  std::vector<Module> todo = {module};
  while (!todo.empty()) {
    Module next = todo.back();
    todo.pop_back();
    auto found = graph.find(next);
    if (found == graph.end()) continue;
    for (const Module& used : found->second)
      if (reached.insert(used).second) todo.push_back(used);
  }
  return reached;
}

TEST(ModuleGraph, EveryIncludeIsOfTheProgramsDirectories) {
  Derived derived = DeriveGraph();
  EXPECT_GT(derived.Uses.size(), 40U) << "the programs' sources were not found";
  for (const std::string& include : derived.Unresolved) ADD_FAILURE() << include;
}

TEST(ModuleGraph, ReadmeListsTheGraphOfTheIncludes) {
  Listed listed = ReadReadmeGraph();
  for (const std::string& fault : listed.Faults) ADD_FAILURE() << "README.md: " << fault;
  Graph derived = WithinDirectories(DeriveGraph().Uses);
  EXPECT_EQ(Describe(listed.Uses), Describe(derived))
      << "README.md's \"Which module uses which\" (first) differs from what the "
         "#include lines of the programs' sources say (second). As the sources have it:\n"
      << Describe(derived);
}

TEST(ModuleGraph, NoCycle) {
  Graph graph = DeriveGraph().Uses;
  EXPECT_EQ(FindCycle(graph), "") << "these modules need each other";
}

TEST(ModuleGraph, SharedLayerUsesNoProgramAndNoProgramAnother) {
  for (const auto& [module, uses] : DeriveGraph().Uses)
    for (const Module& used : uses)
      EXPECT_TRUE(used.first == module.first || used.first == "common")
          << Name(module) << " uses " << Name(used);
}

TEST(ModuleGraph, SymbolsAreTakenOnlyWhereTheIncludesReach) {
  SymbolUses symbols = ReadSymbolUses();
  for (const std::string& fault : symbols.Faults) ADD_FAILURE() << fault;
  Graph includes = DeriveGraph().Uses;
  for (const auto& [module, uses] : symbols.Uses) {
    std::set<Module> reached = Reached(includes, module);
    for (const Module& used : uses)
      EXPECT_TRUE(reached.count(used) != 0)
          << Name(module) << " takes symbols of " << Name(used)
          << " without including its header (directly or through another)";
  }
}

TEST(ModuleGraph, NoCycleOfSymbolsAndIncludes) {
  Graph both = DeriveGraph().Uses;
  for (const auto& [module, uses] : ReadSymbolUses().Uses)
    both[module].insert(uses.begin(), uses.end());
  EXPECT_EQ(FindCycle(both), "") << "these modules need each other";
}

}  // namespace
