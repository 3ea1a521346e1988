#include "announcer_state.h"

AnnouncerConfigValues AnnouncerConfig;

std::int32_t LogRow = 7;
std::int32_t MessageNumber = 0;
bool AnyMessageWritten = false;

std::deque<FileEntry> FileTable;
std::int32_t EntryCount = 0;
std::vector<std::int32_t> FileIndex;
std::size_t IndexedCount = 0;
std::uint64_t FileIndexSeed[2] = {0, 0};

char LeadChar = ' ';

std::string SnapshotName() {
  std::string name(AnnouncerConfig.FilerPath.View());
  name += "\\PROCLAM.DAT";
  return name;
}
