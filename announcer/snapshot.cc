#include "snapshot.h"

#include <source_location>
#include <string>

#include "announcer_state.h"
#include "console.h"
#include "dos_error.h"
#include "file_index.h"
#include "run_command.h"
#include "runtime_error.h"
#include "text_file.h"

using namespace common;

namespace announcer {

namespace {

TextFile Listing;
TextFile SnapshotOut;
TextFile PreviousSnapshot;

// Where the previous snapshot lies: PROCLAM.DAT, or the one moved aside.
std::string PreviousPath;

// Reads the next listing line; a line with a character becomes the new LeadChar.
// A failure is reported at the caller's position.
void ReadListingLine(BoundedText<80>& line,
                     std::source_location site = std::source_location::current()) {
  Check(ReadLine(Listing, line), site);
  if (line.Length > 0) LeadChar = line.Chars[0];
}

bool ListingAtEnd(std::source_location site = std::source_location::current()) {
  bool end = false;
  Check(AtEnd(Listing, end), site);
  return end;
}

// Whether path holds a snapshot; only "no such file" is no.
bool SnapshotThere(const std::string& path,
                   std::source_location site = std::source_location::current()) {
  int e = TestOwnFile(path);
  if (e == kFileNotFound) return false;
  Check(e, site);
  PreviousPath = path;
  return true;
}

}  // namespace

bool FindPreviousSnapshot() {
  return SnapshotThere(SnapshotPath()) || SnapshotThere(KeptSnapshotPath());
}

void TakeSnapshot() {
  std::string tail = "/C DIR ";
  tail += AnnouncerConfig.FilerPath.View();
  tail += " > PROCLAM.DIR";
  int status = RunOutsideCommand(tail);
  // A listing left by an earlier run is never taken for this one's.
  if (status == kNotStarted) Check(kFileNotFound);
  if (status != 0)
    FailureReport("Listing failed (status " + std::to_string(status) +
                      "): nothing announced, the next run tries again.",
                  1);
  SnapshotFromListing();
}

void SnapshotFromListing() {
  Check(OpenRead(Listing, "PROCLAM.DIR"));
  Check(CreateOwn(SnapshotOut, NewSnapshotPath()));
  GotoXY(1, 7);
  LowIntensity();
  ConsoleWrite("Reading File : ");
  HighIntensity();

  BoundedText<80> line;
  ReadListingLine(line);  // the first line carries nothing that is needed
  ReadListingLine(line);
  while ((LeadChar == ' ' || LeadChar == '.') && !ListingAtEnd()) {
    ReadListingLine(line);
  }
  for (;;) {
    if (LeadChar == ' ') break;
    // The listing's last line is no file line: a listing ends with its summary.
    if (ListingAtEnd()) break;
    if (line.View().find("<DIR>") == std::string_view::npos)
      Check(WriteLine(SnapshotOut, line.View()));
    ShowListedName(16, line.View());
    ReadListingLine(line);
  }

  Check(CloseSynced(SnapshotOut));
  // The move of the previous snapshot aside reaches the disk before anything is announced
  // (mostly there already: without a journal, ext4 syncs a new file's directory with it).
  if (!PreviousPath.empty()) Check(SyncDirectoryOf(NewSnapshotPath()));
  Check(Close(Listing));
  Check(DeleteFile("PROCLAM.DIR"));
}

void LoadPreviousSnapshot() {
  Check(OpenOwnRead(PreviousSnapshot, PreviousPath));
  ClearFileTable();
  // A listing's file line takes at least 41 bytes with its line end.
  ExpectFileEntries(OpenFileSize(PreviousSnapshot) / 41);
  BoundedText<80> line;
  for (;;) {
    bool end = false;
    Check(AtEnd(PreviousSnapshot, end));
    if (end) break;
    Check(ReadLine(PreviousSnapshot, line));
    QueueFirstFileEntry(line.View());
  }
  Check(Close(PreviousSnapshot));
  if (PreviousPath != KeptSnapshotPath())
    Check(RenameOwnUnsynced(PreviousPath, KeptSnapshotPath()));
}

void KeepNewSnapshot() {
  Check(RenameOwn(NewSnapshotPath(), SnapshotPath()));
  Check(DeleteOwn(KeptSnapshotPath()));
}

}  // namespace announcer
