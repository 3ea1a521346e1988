// The command tails the announcer builds from its configuration, taken apart by doscmd's
// parser: for any watched directory the DIR tail lists exactly that path into
// PROCLAM.DIR, and for message file and UTI paths without blanks or ">" the HIGH and
// IMPRT tails start the program with exactly the two arguments. The input's bytes are
// split into the three configured values (a NUL ends the input's use, as no tail can
// carry one).
#include <cstdint>
#include <string>
#include <vector>

#include "announcer_state.h"
#include "command_line.h"
#include "fuzz_support.h"
#include "run_sequence.h"

using namespace announcer;

namespace {

// The next value: the bytes up to the next 0x01 (or the end), at most 80.
std::string NextValue(std::string_view& input) {
  std::size_t end = input.find('\x01');
  std::string value(input.substr(0, end));
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return value.substr(0, 80);
}

bool Plain(const std::string& value) {
  return value.find(' ') == std::string::npos && value.find('>') == std::string::npos;
}

void CheckProgramTail(const std::string& tail, const std::string& program,
                      const std::string& file) {
  doscmd::CommandLine line = doscmd::ParseCommandLine(tail);
  Require(line.HasSwitch, "the /C switch");
  std::string message_file(AnnouncerConfig.MessageFile.View());
  if (!Plain(std::string(AnnouncerConfig.UtiPath.View())) || !Plain(message_file)) return;
  Require(!line.Redirected, "no redirection");
  std::vector<std::string> want = {std::string(AnnouncerConfig.UtiPath.View()) + "\\" +
                                   std::string(AnnouncerConfig.UtiPrefix.View()) +
                                   program};
  if (!message_file.empty()) want.push_back(message_file);
  want.push_back(file);
  Require(doscmd::SplitWords(line.Command) == want, "the program and its two arguments");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, input.find('\0'));
  StoreText(AnnouncerConfig.FilerPath, NextValue(input));
  StoreText(AnnouncerConfig.UtiPath, NextValue(input));
  StoreText(AnnouncerConfig.MessageFile, NextValue(input));
  AnnouncerConfig.UtiVersion = input.empty() ? 2 : input[0] & 1;
  ChooseUtiPrefix();

  // The listing's tail, as the snapshot builds it.
  std::string filer(AnnouncerConfig.FilerPath.View());
  doscmd::CommandLine dir =
      doscmd::ParseCommandLine("/C DIR " + filer + " > PROCLAM.DIR");
  Require(dir.HasSwitch && dir.Redirected && !dir.Append, "a redirected command");
  Require(dir.Target == "PROCLAM.DIR", "the listing goes to PROCLAM.DIR");
  std::string path;
  Require(doscmd::IsDirCommand(dir.Command, path), "a DIR command");
  Require(path == filer, "the watched directory's path, unchanged");

  CheckProgramTail(HighTail(), "HIGH", "HIGHNUM.TXT");
  CheckProgramTail(ImportTail(), "IMPRT", "FILEMESS.UTI");
  return 0;
}
