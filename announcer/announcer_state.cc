#include "announcer_state.h"

AnnouncerConfigValues AnnouncerConfig;

std::int32_t LogRow = 7;
std::int32_t MessageNumber = 0;
bool AnyMessageWritten = false;

std::vector<FileEntry> FileTable;
std::int32_t EntryCount = 0;
std::unordered_map<std::string, std::int32_t> FileIndex;

char LeadChar = ' ';

std::string SnapshotName() {
  std::string name(AnnouncerConfig.FilerPath.View());
  name += "\\PROCLAM.DAT";
  return name;
}
