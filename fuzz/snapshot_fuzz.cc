// The snapshot over a crafted listing (the input as it is): the snapshot's part after
// the listing reads PROCLAM.DIR and writes the new snapshot exactly as the listing rules
// say; LoadPreviousSnapshot reads the same bytes as a previous snapshot into the file
// table, one row for the first line with each name, moves it aside, and FindEntry finds
// the first line with a name.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "announcer_state.h"
#include "changes.h"
#include "file_index.h"
#include "fuzz_failure.h"
#include "fuzz_support.h"
#include "snapshot.h"

using namespace announcer;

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
    SnapshotFromListing();
  } catch (const FuzzFailure&) {
    Require(false, "the snapshot failed on a readable listing");
  }
  Require(!Exists("PROCLAM.DIR"), "the listing is deleted");
  Require(ReadFile("W/.PROCLAM.NEW") == ReferenceSnapshot(TextContent(bytes)),
          "the snapshot's lines");
}

void CheckLoadPreviousSnapshot(const std::string& bytes) {
  WriteFile("W/PROCLAM.DAT", bytes);
  try {
    Require(FindPreviousSnapshot(), "the previous snapshot is found");
    LoadPreviousSnapshot();
  } catch (const FuzzFailure&) {
    Require(false, "LoadPreviousSnapshot failed on a readable snapshot");
  }
  Require(!Exists("W/PROCLAM.DAT"), "the previous snapshot is moved aside");
  Require(ReadFile("W/.PROCLAM.OLD") == bytes, "and kept as it was");
  std::vector<std::string> lines = TextLines(TextContent(bytes));
  // The first line with each name, in file order.
  std::vector<std::string> firsts;
  std::set<std::string> names;
  for (const std::string& line : lines)
    if (names.insert(Slice(line, 1, 12)).second) firsts.push_back(line);
  Require(EntryCount() == static_cast<std::int32_t>(firsts.size()), "one row per name");
  Require(HeldRows() == firsts.size(), "the table's size");
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    FileEntry row = FileRow(static_cast<std::int32_t>(i + 1));
    Require(row.Name.View() == Slice(firsts[i], 1, 12), "Name is columns 1-12");
    Require(row.Size.View() == Slice(firsts[i], 13, 21), "Size is columns 13-21");
    Require(row.Date.View() == Slice(firsts[i], 22, 31), "Date is columns 22-31");
  }
  for (const std::string& line : lines) {
    std::int32_t found = 0;
    Require(FindEntry(line, found), "a loaded line is found");
    Require(found >= 1 && static_cast<std::size_t>(found) <= firsts.size() &&
                Slice(firsts[static_cast<std::size_t>(found - 1)], 1, 12) ==
                    Slice(line, 1, 12),
            "the row of the first line with the name");
  }
  std::int32_t none = 0;
  std::string unknown = "\x01unknown\x02";
  Require(FindEntry(unknown, none) == (names.count(unknown) != 0),
          "a name not loaded is not found");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory("snapshot-fuzz");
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
