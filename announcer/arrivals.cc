#include "arrivals.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "announcer_state.h"
#include "console.h"
#include "cp437.h"
#include "dos_path.h"
#include "file_index.h"
#include "runtime_error.h"
#include "text_file.h"
#include "upload_state.h"

using namespace common;

namespace announcer {

namespace {

// The log rows, as the messages' log lines take them.
constexpr int kFirstLogRow = 8;
constexpr int kLastLogRow = 24;

// Where the real name of an aliased file begins in its listing line (after the time
// and two blanks), and the most of it a line of 80 characters holds.
constexpr std::size_t kRealNameAt = 41;
constexpr std::size_t kRealNameRoom = 80 - kRealNameAt;

// How long the directory must be quiet before the next pass (a transfer program sets
// the sender's date right after closing the file), and the most that waits.
constexpr int kQuietMilliseconds = 250;
constexpr int kMostSettleMilliseconds = 2000;

// A line the pass left for later: its number in the new snapshot, and what the new
// snapshot holds instead (Keep false: nothing).
struct LeftLine {
  std::int64_t Number = 0;
  bool Keep = false;
  std::string Text;
};

std::vector<LeftLine> LeftLines;
std::vector<std::string> ArrivingPaths;
bool LaterPass = false;
// Whether the last pass was made for changes during the one before alone.
bool LookedForChangesAlone = false;

// The watched directory on the host, resolved once a pass, and its entries' names by
// the keys a listing line gives (HostFilesOf), read once a pass when first needed.
std::string WatchedDirectory;
// When the pass began, before its listing (FILEMESS.UTI is made empty first, and
// written to only after the listing): a file changed since then may not be as its line
// shows it.
timespec PassBegan = {0, 0};
bool NamesRead = false;
// The names of the watched changes that a pass took before the wait after it (kept for
// that wait), and the upper-cased names of every change the run has seen.
std::vector<std::string> PendingChanges;
std::vector<std::string> ChangedNames;
std::unordered_map<std::string, std::vector<std::string>> NamesByKey;

timespec RunStart = {0, 0};

double SecondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// The characters that a listing shows as '_' in a real name besides those outside
// printable ASCII.
bool ShownAsUnderscore(char32_t c) {
  if (c < 0x20 || c > 0x7E) return true;
  for (char other : std::string_view("<>|\"/\\:*?+,;=[]"))
    if (c == static_cast<unsigned char>(other)) return true;
  return false;
}

// A real name as a key that a host name and the listing's code page 437 text of it
// both give: printable ASCII as itself, every other character (and every character the
// listing shows as '_') as '_'.
std::string HostNameKey(std::string_view host_name) {
  std::string key;
  for (std::size_t pos = 0; pos < host_name.size();) {
    Utf8Sequence seq = ReadUtf8(host_name, pos);
    key += seq.Code >= 0 && !ShownAsUnderscore(static_cast<char32_t>(seq.Code))
               ? static_cast<char>(seq.Code)
               : '_';
    pos += seq.Length;
  }
  return key;
}

std::string ShownNameKey(std::string_view shown) {
  std::string key;
  for (char c : shown) key += ShownAsUnderscore(static_cast<unsigned char>(c)) ? '_' : c;
  return key;
}

std::string UpperName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += AsciiUpper(c);
  return upper;
}

void ReadNames() {
  NamesRead = true;
  DIR* dir = opendir(WatchedDirectory.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    NamesByKey["U" + UpperName(name)].push_back(name);
    std::string key = HostNameKey(name);
    NamesByKey["A" + key].push_back(name);
    if (key.size() >= kRealNameRoom)
      NamesByKey["P" + key.substr(0, kRealNameRoom)].push_back(name);
  }
  closedir(dir);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Whether the file at path changed after the pass began, before its listing: a writer
// that wrote and closed it between the listing and this look left a line of a size or
// date it no longer has (a change during the HIGH program, which the listing saw, only
// costs another pass). A time in the future (of a clock set back) does not count.
bool ChangedSinceListed(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Later(st.st_ctim, PassBegan) && !Later(st.st_ctim, now);
}

// The host files that a listing line may name: the file of its real name (an alias's
// line) or of its 8.3 name when one has exactly that name, else every entry whose name
// gives the line's key (a real name the listing cut or showed with '_', a name in
// other letter case).
std::vector<std::string> HostFilesOf(std::string_view line, std::string& exact) {
  std::vector<std::string> keys;
  exact.clear();
  if (line.size() > kRealNameAt && line.substr(kRealNameAt - 2, 2) == "  ") {
    std::string_view shown = line.substr(kRealNameAt);
    exact = Cp437ToUtf8(shown);
    keys.push_back("A" + ShownNameKey(shown));
    if (shown.size() == kRealNameRoom) keys.push_back("P" + ShownNameKey(shown));
  } else {
    exact = Trimmed(ColumnSlice(line, 1, 8));
    std::string_view ext = Trimmed(ColumnSlice(line, 10, 12));
    if (!ext.empty()) exact += "." + std::string(ext);
    keys.push_back("U" + UpperName(exact));
  }
  std::vector<std::string> files;
  if (!exact.empty() && exact.find('/') == std::string::npos &&
      Exists(WatchedDirectory + "/" + exact)) {
    files.push_back(WatchedDirectory + "/" + exact);
    return files;
  }
  if (!NamesRead) ReadNames();
  for (const std::string& key : keys) {
    auto found = NamesByKey.find(key);
    if (found == NamesByKey.end()) continue;
    for (const std::string& name : found->second) {
      std::string path = WatchedDirectory;
      path += '/';
      path += name;
      if (std::find(files.begin(), files.end(), path) == files.end())
        files.push_back(path);
    }
  }
  return files;
}

// The log row of the last "Arriving : " line of the pass (0 for none) and where the
// cursor stood after it.
int ArrivingRow = 0;
int ArrivingEndColumn = 1;
int ArrivingEndRow = 1;

void ShowArriving(const BoundedText<80>& line) {
  ++LogRow;
  if (LogRow > kLastLogRow) LogRow = kFirstLogRow;
  GotoXY(1, LogRow);
  ConsoleWrite("Arriving : " + std::string(line.View()));
  ArrivingRow = LogRow;
  ArrivingEndColumn = WhereX();
  ArrivingEndRow = WhereY();
}

// After the pass, what follows goes below its last log line, as after an announcement,
// when that line was an arriving file's.
void CursorAfterArrivals() {
  if (ArrivingRow != 0 && ArrivingRow == LogRow && WhereY() == 7)
    GotoXY(ArrivingEndColumn, ArrivingEndRow);
}

// Before another pass: row 7 and the rows below the last log line (the previous pass's
// closing line) are cleared, so that the pass writes on empty rows.
void ClearForAnotherPass() {
  for (int row = 7; row <= 25; row = row == 7 ? LogRow + 1 : row + 1) {
    GotoXY(1, row);
    ClearToEndOfRow();
  }
}

// TakeDirectoryChanges with the changes a pass took first (then without waiting), each
// name noted as changed in the run.
void TakeChanges(int timeout_ms, std::vector<std::string>& names) {
  std::size_t from = names.size();
  if (!PendingChanges.empty()) {
    names.insert(names.end(), PendingChanges.begin(), PendingChanges.end());
    PendingChanges.clear();
    timeout_ms = 0;
  }
  TakeDirectoryChanges(timeout_ms, names);
  for (std::size_t i = from; i < names.size(); ++i)
    ChangedNames.push_back(UpperName(names[i]));
}

// Whether the run saw a change of the entry name (any letter case) and it is no longer
// there: it was removed or renamed away.
bool WentAway(const std::string& name) {
  if (name.empty()) return false;
  std::vector<std::string> names;
  TakeDirectoryChanges(0, names);
  for (const std::string& taken : names) ChangedNames.push_back(UpperName(taken));
  PendingChanges.insert(PendingChanges.end(), names.begin(), names.end());
  return std::find(ChangedNames.begin(), ChangedNames.end(), UpperName(name)) !=
         ChangedNames.end();
}

// Whether a change names an entry that is not the announcer's own: its snapshot, the
// hidden names (never listed) and, when the watched directory is the current one, the
// files of the run.
bool AnyUpload(const std::vector<std::string>& names) {
  static const std::vector<std::string> kOwn = {"PROCLAM.DAT", "FILEMESS.UTI",
                                                "HIGHNUM.TXT", "PROCLAM.DIR"};
  for (const std::string& name : names) {
    if (name.empty()) return true;
    if (name[0] == '.') continue;
    if (std::find(kOwn.begin(), kOwn.end(), name) == kOwn.end()) return true;
  }
  return false;
}

// Waits until the directory has been quiet for kQuietMilliseconds, at most
// kMostSettleMilliseconds.
void Settle() {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::vector<std::string> names;
  while (SecondsSince(start) * 1000 < kMostSettleMilliseconds) {
    names.clear();
    TakeChanges(kQuietMilliseconds, names);
    CheckBreak();
    if (!AnyUpload(names)) return;
  }
}

}  // namespace

void WatchUploads() {
  clock_gettime(CLOCK_MONOTONIC, &RunStart);
  WatchDirectory(ResolvePath(AnnouncerConfig.FilerPath.View()));
}

void ClearArrivals() {
  ArrivingRow = 0;
  LeftLines.clear();
  ArrivingPaths.clear();
  LaterPass = true;
  WatchedDirectory = ResolvePath(AnnouncerConfig.FilerPath.View());
  struct stat st;
  // FILEMESS.UTI as the pass made it, else the new snapshot, made after the listing.
  if (stat(ResolvePath("FILEMESS.UTI").c_str(), &st) == 0)
    PassBegan = st.st_mtim;
  else
    PassBegan = stat(NewSnapshotPath().c_str(), &st) == 0 ? st.st_mtim : timespec{};
  NamesRead = false;
  NamesByKey.clear();
}

bool LeftArriving(const BoundedText<80>& line, ChangeKind kind, std::int64_t number) {
  std::string exact;
  std::vector<std::string> files = HostFilesOf(line.View(), exact);
  // No entry gives the line's name: a file removed after the listing (the run saw a
  // change of it) is gone; else the name is one the look-up cannot find, and the file
  // is announced as before.
  if (files.empty() && !WentAway(exact)) return false;
  bool arriving = false, gone = true;
  for (const std::string& path : files) {
    Arrival state = ArrivalOf(path);
    if (state == Arrival::Arrived && ChangedSinceListed(path)) state = Arrival::Arriving;
    if (state == Arrival::Arriving) {
      arriving = true;
      ArrivingPaths.push_back(path);
    }
    if (state != Arrival::Gone) gone = false;
  }
  if (!arriving && !gone) return false;
  LeftLine left;
  left.Number = number;
  if (arriving) {
    ShowArriving(line);
    std::int32_t row = kind == NewFile ? 0 : IndexedRow(ColumnSlice(line.View(), 1, 12));
    if (row != 0) {
      FileEntry entry = FileRow(row);
      left.Keep = true;
      left.Text = std::string(entry.Name.View()) + std::string(entry.Size.View()) +
                  std::string(entry.Date.View());
    }
  }
  LeftLines.push_back(left);
  return true;
}

void KeepArrivalsAsBefore() {
  CursorAfterArrivals();
  if (LeftLines.empty()) return;
  static TextFile written, rewritten;
  std::string rewritten_path = NewSnapshotPath() + ".ARR";
  Check(OpenOwnRead(written, NewSnapshotPath()));
  Check(CreateOwn(rewritten, rewritten_path));
  BoundedText<80> line;
  std::size_t next = 0;
  for (std::int64_t number = 1;; ++number) {
    bool end = false;
    Check(AtEnd(written, end));
    if (end) break;
    Check(ReadLine(written, line));
    if (next < LeftLines.size() && LeftLines[next].Number == number) {
      if (LeftLines[next].Keep) Check(WriteLine(rewritten, LeftLines[next].Text));
      ++next;
      continue;
    }
    Check(WriteLine(rewritten, line.View()));
  }
  Check(CloseSynced(rewritten));
  Check(Close(written));
  Check(RenameOwn(rewritten_path, NewSnapshotPath()));
}

bool AwaitArrivals() {
  std::vector<std::string> names;
  if (ArrivingPaths.empty()) {
    // A change during a later pass that it may not have seen: the path unit was not
    // watching either. Once only, so that programs writing into the watched directory
    // while a pass runs (a message base there) cannot keep the run going.
    TakeChanges(0, names);
    if (!LaterPass || LookedForChangesAlone || !AnyUpload(names) ||
        SecondsSince(RunStart) >= kLookAgainSeconds)
      return false;
    LookedForChangesAlone = true;
    Settle();
    ClearForAnotherPass();
    return true;
  }
  LookedForChangesAlone = false;
  // The screen stands as the pass left it while the run waits.
  ConsoleDraw();
  for (;;) {
    double left = kLookAgainSeconds - SecondsSince(RunStart);
    if (left <= 0) return false;
    names.clear();
    TakeChanges(static_cast<int>(std::min(1000.0, left * 1000)), names);
    CheckBreak();
    ConsoleCatchUp();
    bool due = AnyUpload(names);
    for (const std::string& path : ArrivingPaths)
      if (!due && ArrivalOf(path) != Arrival::Arriving) due = true;
    if (due) {
      Settle();
      ClearForAnotherPass();
      return true;
    }
  }
}

}  // namespace announcer
