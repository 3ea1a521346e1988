#include "announcer_state.h"

#include <unistd.h>

#include "console.h"
#include "dos_path.h"
#include "run_command.h"
#include "write_all.h"

using namespace common;

namespace announcer {

AnnouncerConfigValues AnnouncerConfig;

std::int32_t LogRow = 7;
std::int32_t MessageNumber = 0;
bool AnyMessageWritten = false;

char LeadChar = ' ';

void ShowListedName(int column, std::string_view line) {
  std::string_view name = ColumnSlice(line, 1, 12);
  // A listing's file line has all 12 columns; Field makes a string for the others.
  if (name.size() == 12)
    ConsoleWriteAt(column, 7, name);
  else
    ConsoleWriteAt(column, 7, Field(name, 12));
}

std::string SnapshotName() {
  std::string name(AnnouncerConfig.FilerPath.View());
  name += "\\PROCLAM.DAT";
  return name;
}

namespace {

// The resolved directory of the snapshot, with its closing separator ("" for the
// current directory), followed by name. Only the directories are resolved: the last
// component is cut off anyway, and looking for a missing PROCLAM.DAT would be a pass
// over the watched directory.
std::string InSnapshotDirectory(const char* name) {
  std::string path = ResolveDirectories(SnapshotName());
  std::size_t slash = path.find_last_of('/');
  path.erase(slash == std::string::npos ? 0 : slash + 1);
  return path + name;
}

}  // namespace

std::string SnapshotPath() { return InSnapshotDirectory("PROCLAM.DAT"); }
std::string KeptSnapshotPath() { return InSnapshotDirectory(".PROCLAM.OLD"); }
std::string NewSnapshotPath() { return InSnapshotDirectory(".PROCLAM.NEW"); }

namespace {

bool NotStartedSaid = false;  // the line that nothing could be started is written

}  // namespace

int RunOutsideCommand(std::string_view tail) {
  int status = RunCommand(tail);
  if (status == kNotStarted && !NotStartedSaid) {
    NotStartedSaid = true;
    std::string line =
        "proclam: " + NotStartedReason() + ": nothing is listed or started";
    // COMSPEC as the environment holds it, control characters shown as "?".
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    line += '\n';
    (void)WriteAll(ConsoleChildOutput(STDERR_FILENO), line);
  }
  return status;
}

}  // namespace announcer
