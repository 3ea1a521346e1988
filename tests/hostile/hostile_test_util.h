// Helpers for the hostile-input tests: runs of the real announcer with the real command
// interpreter, and a strict reader of FILEMESS.UTI and PROCLAM.DAT that says what is
// wrong with them. Test-only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "proclam_runs.h"

namespace hostile {

using proclam_test::HasShape;
using proclam_test::MakeWorkspace;
using proclam_test::RunReal;

// A byte no line of the snapshot or of a message may hold: control bytes (the line end
// CR LF is taken apart before), Ctrl-Z, DEL and 0xFF.
inline bool ForbiddenInLine(unsigned char b) {
  return b < 0x20 || b == 0x7F || b == 0xFF;
}

// Splits a file into its CR LF lines; "" when that works, else what is wrong: a last
// line without CR LF, a CR or LF inside a line, a forbidden byte.
inline std::string SplitStrictly(std::string_view file, std::vector<std::string>& lines,
                                 bool end_lines_allowed) {
  lines.clear();
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find("\r\n", start);
    if (end == std::string_view::npos) return "last line without CR LF";
    std::string line(file.substr(start, end - start));
    if (!(end_lines_allowed && line == "\xFF")) {
      for (unsigned char b : line)
        if (ForbiddenInLine(b))
          return "byte " + std::to_string(b) + " in line " +
                 std::to_string(lines.size() + 1);
    }
    lines.push_back(line);
    start = end + 2;
  }
  return "";
}

// Checks PROCLAM.DAT: one CR LF line per file, each a file line of the listing (at most
// 80 characters, beginning with neither a blank nor a full stop, no "<DIR>"), keys
// distinct. Returns what is wrong, or ""; lines gets the snapshot's lines.
inline std::string SnapshotProblem(std::string_view file,
                                   std::vector<std::string>& lines) {
  if (std::string e = SplitStrictly(file, lines, false); !e.empty()) return e;
  std::set<std::string> keys;
  for (const std::string& line : lines) {
    if (line.size() > 80) return "longer than 80: " + line;
    if (line.size() < 31) return "shorter than 31: " + line;
    if (line[0] == ' ' || line[0] == '.') return "not a file line: " + line;
    if (line.find("<DIR>") != std::string::npos) return "a subdirectory: " + line;
    if (!keys.insert(line.substr(0, 12)).second) return "key twice: " + line;
  }
  return "";
}

// What a strict reading of FILEMESS.UTI found: the messages' keys, kinds and numbers.
struct Announced {
  std::string Key;
  std::string Line;  // the whole snapshot line of the body
  int Kind = 0;      // 1 new, 2 size changed, 3 date changed
  long long Number = 0;
};

// Reads FILEMESS.UTI strictly: messages one after the other and nothing else, each the
// eight header lines and TEXT: (version 2), the body of its kind, the end line 0xFF. The
// body's snapshot line must be a line of snapshot and the key its first 12 characters;
// numbers follow on each other. Returns what is wrong, or "".
inline std::string MessageFileProblem(std::string_view file, const std::string& watched,
                                      const std::vector<std::string>& snapshot,
                                      std::vector<Announced>& out) {
  out.clear();
  std::vector<std::string> lines;
  if (std::string e = SplitStrictly(file, lines, true); !e.empty()) return e;
  std::set<std::string> snapshot_lines(snapshot.begin(), snapshot.end());
  std::size_t i = 0;
  auto at = [&](std::size_t k) -> const std::string& {
    static const std::string kNone = "\x01(missing)";
    return i + k < lines.size() ? lines[i + k] : kNone;
  };
  while (i < lines.size()) {
    std::string where = "message " + std::to_string(out.size() + 1) + ": ";
    Announced a;
    if (at(0) != "SYSOP" || at(1) != "PROCLAM V1.1") return where + "header lines 1-2";
    a.Key = at(2);
    if (a.Key.size() > 12) return where + "key longer than 12";
    if (!HasShape(at(3), "+") && !HasShape(at(3), "-+")) return where + "number";
    a.Number = std::stoll(at(3));
    if (!out.empty() && a.Number != out.back().Number + 1) return where + "numbering";
    if (at(4) != "0") return where + "header line 5";
    if (!HasShape(at(5), "99/99/99") || !HasShape(at(6), "99:99"))
      return where + "date or time";
    if (at(7) != "PRIVATE" || at(8) != "TEXT:") return where + "header lines 8-9";
    i += 9;
    if (at(0) == "There is a NEW File in the " + watched + " Directory") {
      if (at(1) != "" || at(2) != "The File is :") return where + "new-file body";
      a.Line = at(3);
      if (!HasShape(at(4), "Space Available in K-Bytes : +") &&
          at(4) != "Space Available in K-Bytes : -1")
        return where + "free space";
      if (at(5) != "") return where + "new-file body end";
      a.Kind = 1;
      i += 6;
    } else if (at(0) == "The Size of the Following File has Changed:" ||
               at(0) == "The Date of the Following File has Changed:") {
      a.Kind = at(0)[4] == 'S' ? 2 : 3;
      if (at(1) != "" || at(3) != "") return where + "changed-file body";
      a.Line = at(2);
      i += 4;
    } else {
      return where + "body: " + at(0);
    }
    if (at(0) != "\xFF") return where + "no end line";
    ++i;
    if (snapshot_lines.count(a.Line) == 0)
      return where + "not a snapshot line: " + a.Line;
    if (a.Line.substr(0, 12) != a.Key) return where + "key not the line's";
    out.push_back(a);
  }
  return "";
}

}  // namespace hostile
