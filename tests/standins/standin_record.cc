#include "standin_record.h"

#include <fstream>

bool RecordCall(std::string_view name, int argc, char** argv) {
  std::string line(name);
  for (int i = 1; i < argc; ++i) {
    line += " [";
    line += argv[i];
    line += ']';
  }
  line += '\n';
  return WriteWholeFile(kCallsLog, line, true);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Block by block: the import of a large run's messages is part of what the
  // benchmark times.
  bytes.clear();
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
