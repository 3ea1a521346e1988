#include "standin_record.h"

#include <fstream>
#include <iterator>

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
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
