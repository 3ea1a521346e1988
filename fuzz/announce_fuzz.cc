// Change detection and the messages over crafted snapshots: the input's bytes are split
// into a previous snapshot, loaded into the file table, and a new one, walked by
// DetectChanges. FILEMESS.UTI must then hold, byte for byte, one message per new or
// changed line as the classification and message rules give it (the clock and the disk
// fixed), and the run state must have moved on as many messages.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "announcer_state.h"
#include "changes.h"
#include "fuzz_failure.h"
#include "fuzz_support.h"
#include "snapshot.h"

using namespace common;

using namespace announcer;

namespace {

TextFile gMessages;
TextFile gSnapshot;
void WriteFile(const char* name, std::string_view bytes) {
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

std::string Slice(const std::string& line, std::size_t a, std::size_t b) {
  if (line.size() < a) return "";
  return line.substr(a - 1, b - a + 1);
}

// A message number count messages on, past the top of 32 bits onto the bottom.
std::int32_t Advanced(std::int32_t number, int count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) +
                                   static_cast<std::uint32_t>(count));
}

// The rules, written out: each new line's key looked up as the first previous line with
// that name; a new name is a new file, another date a changed date, else another size a
// changed size. One message each, with the fixed clock (7 March 1991, 9:05) and the
// free space of drive W (1023 bytes: 0 K).
std::string ReferenceMessages(const std::vector<std::string>& previous,
                              const std::vector<std::string>& current, int version,
                              std::int32_t number, int& count) {
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < previous.size(); ++i)
    first.emplace(Slice(previous[i], 1, 12), i);
  std::string out;
  count = 0;
  for (const std::string& line : current) {
    auto found = first.find(Slice(line, 1, 12));
    int kind = 1;
    if (found != first.end()) {
      const std::string& old = previous[found->second];
      if (Slice(old, 22, 31) != Slice(line, 22, 31))
        kind = 3;
      else if (Slice(old, 13, 21) != Slice(line, 13, 21))
        kind = 2;
      else
        continue;
    }
    ++count;
    out += "SYSOP\r\nPROCLAM V1.1\r\n" + Slice(line, 1, 12) + "\r\n" +
           std::to_string(Advanced(number, count)) +
           "\r\n0\r\n03/07/91\r\n09:05\r\nPRIVATE\r\n";
    if (version != 1) out += "TEXT:\r\n";
    if (kind == 1) {
      out += "There is a NEW File in the W Directory\r\n\r\nThe File is :\r\n" + line +
             "\r\nSpace Available in K-Bytes : 0\r\n\r\n";
    } else {
      out += std::string(kind == 2 ? "The Size" : "The Date") +
             " of the Following File has Changed:\r\n\r\n" + line + "\r\n\r\n";
    }
    out += "\xFF\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory("announce-fuzz");
  StoreText(AnnouncerConfig.FilerPath, "W");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: where the input splits; second: the version and the message number.
  std::size_t split = 2 + (size - 2) * data[0] / 256;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view previous = rest.substr(2, split - 2);
  std::string_view current = rest.substr(split);
  int version = data[1] & 1 ? 1 : 2;
  std::int32_t number =
      (data[1] & 2) ? 2147483600 : static_cast<std::int32_t>(data[1]) - 9;

  AnnouncerConfig.UtiVersion = version;
  MessageNumber = number;
  LogRow = 7;
  AnyMessageWritten = false;
  WriteFile("W/PROCLAM.DAT", previous);
  WriteFile("W/NEW.DAT", current);
  try {
    Require(FindPreviousSnapshot(), "the previous snapshot is found");
    LoadPreviousSnapshot();
    Require(OpenRead(gSnapshot, "W/NEW.DAT") == 0, "open the new snapshot");
    Require(CreateWrite(gMessages, "FILEMESS.UTI") == 0, "create FILEMESS.UTI");
    DetectChanges(gMessages, gSnapshot);
    Require(Close(gSnapshot) == 0 && Close(gMessages) == 0, "close");
  } catch (const FuzzFailure&) {
    Require(false, "a failure report on readable snapshots");
  }
  int count = 0;
  std::string want =
      ReferenceMessages(TextLines(TextContent(previous)), TextLines(TextContent(current)),
                        version, number, count);
  Require(ReadFile("FILEMESS.UTI") == want, "FILEMESS.UTI byte for byte");
  Require(AnyMessageWritten == (count > 0), "AnyMessageWritten");
  Require(MessageNumber == Advanced(number, count), "MessageNumber");
  Require(LogRow == (count == 0 ? 7 : 8 + (count - 1) % 17), "LogRow");
  return 0;
}
