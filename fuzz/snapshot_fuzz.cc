// The snapshot over a crafted listing (the input as it is): TakeSnapshot reads
// PROCLAM.DIR (no command interpreter runs, COMSPEC being unset) and writes PROCLAM.DAT
// exactly as the listing rules say; LoadPreviousSnapshot reads the same bytes as a
// previous snapshot into the file table, one row per line, and FindEntry finds the first
// row with a name.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "announcer_state.h"
#include "changes.h"
#include "fuzz_failure.h"
#include "fuzz_support.h"
#include "snapshot.h"

namespace {

void WriteFile(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(out.good(), "writing a scratch file");
}

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Exists(const char* name) { return access(name, F_OK) == 0; }

// The listing rules, written out: the first line dropped, header lines skipped while
// the last non-empty line began with a blank or a full stop, then every line copied up
// to the first that begins with a blank, unless it holds "<DIR>" or is the last.
std::string ReferenceSnapshot(std::string_view content) {
  std::size_t pos = 0;
  char lead = ' ';
  std::string line;
  auto read = [&] {
    line = NextTextLine(content, pos);
    if (!line.empty()) lead = line[0];
  };
  auto at_end = [&] { return pos >= content.size(); };
  read();
  read();
  while ((lead == ' ' || lead == '.') && !at_end()) read();
  std::string out;
  for (;;) {
    if (lead == ' ' || at_end()) break;
    if (line.find("<DIR>") == std::string::npos) out += line + "\r\n";
    read();
  }
  return out;
}

std::string Slice(const std::string& line, std::size_t a, std::size_t b) {
  if (line.size() < a) return "";
  return line.substr(a - 1, b - a + 1);
}

void CheckTakeSnapshot(const std::string& bytes) {
  WriteFile("PROCLAM.DIR", bytes);
  LeadChar = ' ';
  try {
    TakeSnapshot();
  } catch (const FuzzFailure&) {
    Require(false, "TakeSnapshot failed on a readable listing");
  }
  Require(!Exists("PROCLAM.DIR"), "the listing is deleted");
  Require(ReadFile("W/PROCLAM.DAT") == ReferenceSnapshot(TextContent(bytes)),
          "the snapshot's lines");
}

void CheckLoadPreviousSnapshot(const std::string& bytes) {
  WriteFile("W/PROCLAM.DAT", bytes);
  try {
    LoadPreviousSnapshot();
  } catch (const FuzzFailure&) {
    Require(false, "LoadPreviousSnapshot failed on a readable snapshot");
  }
  Require(!Exists("W/PROCLAM.DAT"), "the previous snapshot is deleted");
  std::vector<std::string> lines = TextLines(TextContent(bytes));
  Require(EntryCount == static_cast<std::int32_t>(lines.size()), "one row per line");
  Require(FileTable.size() == lines.size(), "the table's size");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FileEntry& row = FileTable[i];
    Require(row.Name.View() == Slice(lines[i], 1, 12), "Name is columns 1-12");
    Require(row.Size.View() == Slice(lines[i], 13, 21), "Size is columns 13-21");
    Require(row.Date.View() == Slice(lines[i], 22, 31), "Date is columns 22-31");
    std::int32_t found = 0;
    Require(FindEntry(lines[i], found), "a loaded line is found");
    std::size_t first = 0;
    while (FileTable[first].Name.View() != row.Name.View()) ++first;
    Require(found == static_cast<std::int32_t>(first + 1), "the first row with the name");
  }
  std::int32_t none = 0;
  std::string unknown = "\x01unknown\x02";
  bool listed = false;
  for (const std::string& line : lines) listed |= Slice(line, 1, 12) == unknown;
  Require(FindEntry(unknown, none) == listed, "a name not loaded is not found");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory("snapshot-fuzz");
  unsetenv("COMSPEC");
  StoreText(AnnouncerConfig.FilerPath, "W");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Not widened: the reader's buffer edge is the text_file target's, and a listing of
  // 65 000 lines would take most of the time here.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckTakeSnapshot(bytes);
  CheckLoadPreviousSnapshot(bytes);
  return 0;
}
