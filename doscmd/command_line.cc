#include "command_line.h"

#include "bounded_text.h"

using namespace common;

namespace doscmd {

namespace {

std::string_view LeftTrimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string_view Trimmed(std::string_view text) {
  text = LeftTrimmed(text);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

CommandLine ParseCommandLine(std::string_view tail) {
  CommandLine line;
  std::string_view rest = LeftTrimmed(tail);
  if (rest.size() < 2 || rest[0] != '/' || (rest[1] != 'C' && rest[1] != 'c')) {
    return line;
  }
  line.HasSwitch = true;
  rest.remove_prefix(2);
  // The last '>' rather than the first: the announcer's tail is "DIR " + a configured
  // host path + " > PROCLAM.DIR", and only its own file name is sure to hold no '>'.
  std::size_t gt = rest.rfind('>');
  if (gt != std::string_view::npos) {
    line.Redirected = true;
    line.Target = std::string(Trimmed(rest.substr(gt + 1)));
    std::size_t command_end = gt;
    if (gt > 0 && rest[gt - 1] == '>') {
      line.Append = true;
      command_end = gt - 1;
    }
    rest = rest.substr(0, command_end);
    // Only the one blank that sets off the '>': a DIR path may end in blanks of its own.
    if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  }
  line.Command = std::string(LeftTrimmed(rest));
  return line;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) words.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

bool IsDirCommand(std::string_view command, std::string& path) {
  std::string_view text = LeftTrimmed(command);
  if (!SameIgnoringCase(text.substr(0, 3), "DIR")) return false;
  if (text.size() > 3 && text[3] != ' ') return false;
  // The announcer writes "DIR " + its configured path: only that one blank goes.
  path = text.size() > 3 ? std::string(text.substr(4)) : std::string();
  return true;
}

}  // namespace doscmd
