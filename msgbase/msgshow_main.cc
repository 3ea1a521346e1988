// msgshow, the reader of a *.MSG or a JAM message area for the shell.
//
//   msgshow [--] AREA          lists the messages: number, date, from, to, subject and
//                              attributes, one line each
//   msgshow [--] AREA N        shows message N: its header fields, its kludges (a line
//                              "@NAME: value" each) and its text
//
// The area is found as the adapters find it (a directory is a *.MSG area, else AREA.jhr
// names a JAM area) and only read: every file is opened for reading, a JAM area under the
// shared lock its readers take, which an import waits for. The texts are code page 437:
// on a terminal they are shown in UTF-8, control characters as their symbols, so that
// no byte of a message can steer the terminal; into a pipe or a file they go as bytes.
// Each line of a text ends with a line end (LF). A missing area or message, a damaged
// one, or an argument that is no number gets one line on standard error and status 1
// (2 for the command line).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_run.h"
#include "cp437.h"
#include "jam_area.h"
#include "message_area.h"
#include "program_arguments.h"
#include "stored_message.h"
#include "write_all.h"

using namespace common;

using namespace msgbase;

namespace {

constexpr const char* kProgram = "msgshow";
constexpr int kFailed = 1;
constexpr const char* kUsage =
    "usage: msgshow [--] AREA [N]\n"
    "       msgshow --help | --version\n"
    "Lists the messages of the *.MSG or JAM message area AREA (number, date, from,\n"
    "to, subject, attributes), or shows message N with its header, kludges and text.\n"
    "The area is only read. A path that begins with - goes after --. See msgshow(1).\n";

struct ShowArguments {
  std::string Area;
  long long Number = 0;  // 0: the list
};

// A message of either format as it is shown: code page 437 texts, the text's lines
// ended by CR, the kludges among them as lines that begin with ^A.
struct ShownMessage {
  long long Number = 0;
  std::string Date, From, To, Subject;
  std::string Attributes;           // the names of the attribute bits set
  std::vector<std::string> Fields;  // further header lines ("Origin: 2:200/1")
  std::string Text;
  std::string Damage;  // why it could not be read, the rest then empty
};

// The attribute bits of a stored message, from bit 0 on.
constexpr const char* kMsgAttributes[16] = {"Pvt", "Cra", "Rcv", "Snt", "Att", "Trs",
                                            "Orp", "K/s", "Loc", "Hld", "Rsv", "Frq",
                                            "Rrq", "Rrc", "Arq", "Urq"};
// The attribute bits of a JAM message, from bit 0 on; "" for the ones not in use.
constexpr const char* kJamAttributes[32] = {
    "Loc", "Trs", "Pvt", "Rcv", "Snt", "K/s", "A/s", "Hld", "Cra", "Imm", "Dir",
    "Gat", "Frq", "Att", "Tfs", "Kfs", "Rrq", "Cfm", "Orp", "Enc", "Cmp", "Esc",
    "Fpu", "Tlc", "Ech", "Net", "",    "",    "",    "NoD", "Lok", "Del"};

std::string AttributeNames(std::uint32_t bits, const char* const* names, int count) {
  std::string out;
  for (int bit = 0; bit < count; ++bit) {
    if ((bits >> bit & 1) == 0) continue;
    if (!out.empty()) out += ' ';
    out += names[bit][0] != '\0' ? names[bit] : "Bit" + std::to_string(bit);
  }
  return out;
}

int Fail(const std::string& problem) {
  Complain(kProgram, problem);
  return kFailed;
}

// AREA [N] from the command line; false, with the status to end with, when the run must
// not start (an answer to --help or --version, or a line on standard error).
bool ReadShowArguments(int argc, char** argv, ShowArguments& arguments, int& status) {
  if (argc == 2 && IsUnixOption(argv[1])) {
    status = AnswerArguments(argc, argv, kProgram, kUsage);
    return false;
  }
  std::vector<std::string_view> words;
  status = kArgumentRefused;
  if (!ReadPathWords(argc, argv, 1, kProgram, words)) return false;
  if (words.empty() || words.size() > 2) {
    Complain(kProgram, "usage: msgshow AREA [N]");
    return false;
  }
  arguments.Area = words[0];
  if (words.size() == 2) {
    std::string_view digits = words[1];
    bool number = !digits.empty() && digits.size() <= 10;
    for (char c : digits) number = number && c >= '0' && c <= '9';
    if (number) arguments.Number = std::stoll(std::string(digits));
    if (!number || arguments.Number == 0 || arguments.Number > kMaxMessageNumber) {
      Complain(kProgram, "\"" + std::string(words[1]) + "\" is no message number (1 to " +
                             std::to_string(kMaxMessageNumber) + ")");
      return false;
    }
  }
  status = 0;
  return true;
}

// The bytes of a message file, at most limit of them, opened for reading only; a FIFO or
// a device under a message's name is refused, not waited for. "" or what went wrong.
std::string ReadMessageFile(const std::string& path, std::size_t limit,
                            std::string& bytes) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  struct stat st {};
  std::string problem;
  if (fstat(fd, &st) != 0)
    problem = "cannot read " + path + ": " + std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    problem = path + " is not a file";
  char buffer[65536];
  while (problem.empty() && bytes.size() < limit) {
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = "cannot read " + path + ": " + std::strerror(errno);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return problem;
}

// The messages of a *.MSG area (number 0) or its message number, with its text.
std::string ReadDirectory(const std::string& dir, long long number,
                          std::vector<ShownMessage>& shown) {
  std::vector<MessageFile> files;
  if (std::string problem = ListMessageFiles(dir, files); !problem.empty())
    return problem;
  for (const MessageFile& file : files) {
    if (number != 0 && file.Number != number) continue;
    ShownMessage m;
    m.Number = file.Number;
    std::string bytes;
    std::string path = dir + (dir.back() == '/' ? "" : "/") + file.Name;
    std::string problem =
        ReadMessageFile(path, number != 0 ? std::string::npos : kHeaderSize, bytes);
    StoredMessage stored;
    if (problem.empty() && !DecodeMessage(bytes, stored))
      problem = file.Name + " is cut short within its " + std::to_string(kHeaderSize) +
                "-byte header";
    m.Damage = problem;
    if (problem.empty()) {
      m.Date = stored.DateTime;
      m.From = stored.From;
      m.To = stored.To;
      m.Subject = stored.Subject;
      m.Attributes = AttributeNames(stored.Attribute, kMsgAttributes, 16);
      m.Text = stored.Text;
    }
    shown.push_back(std::move(m));
    if (number != 0) break;
  }
  return "";
}

// A kludge line as a *.MSG text holds it: ^A, the kludge, CR.
std::string KludgeLine(const std::string& kludge) { return '\x01' + kludge + '\r'; }

// A JAM message as shown: the names and subject from their subfields, the kludges as ^A
// lines around the text where a *.MSG message has them (SEEN-BY and PATH after it), the
// addresses and any other subfield as header lines.
ShownMessage FromJam(const JamStoredMessage& stored) {
  ShownMessage m;
  m.Number = stored.Number;
  m.Damage = stored.Damage;
  if (!m.Damage.empty()) return m;
  const JamMessage& j = stored.Message;
  std::time_t written = static_cast<std::time_t>(j.DateWritten);
  std::tm t{};
  gmtime_r(&written, &t);  // JAM keeps a local time's fields as seconds since 1970
  m.Date = MessageDateTime(t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                           t.tm_sec);
  m.Attributes = AttributeNames(j.Attribute, kJamAttributes, 32);
  std::string before, after;
  for (const JamSubfield& s : j.Subfields) {
    switch (s.Id) {
      case kJamSenderName:
        m.From = s.Data;
        break;
      case kJamReceiverName:
        m.To = s.Data;
        break;
      case kJamSubject:
        m.Subject = s.Data;
        break;
      case kJamOriginAddress:
        m.Fields.push_back("Origin:     " + s.Data);
        break;
      case kJamDestinationAddress:
        m.Fields.push_back("Destination: " + s.Data);
        break;
      case kJamMsgId:
        before += KludgeLine("MSGID: " + s.Data);
        break;
      case kJamReplyId:
        before += KludgeLine("REPLY: " + s.Data);
        break;
      case kJamPid:
        before += KludgeLine("PID: " + s.Data);
        break;
      case kJamKludge:
        before += KludgeLine(s.Data);
        break;
      case kJamFlags:
        before += KludgeLine("FLAGS " + s.Data);
        break;
      case kJamTzUtc:
        before += KludgeLine("TZUTC: " + s.Data);
        break;
      case kJamSeenBy:
        after += "SEEN-BY: " + s.Data + "\r";
        break;
      case kJamPath:
        after += KludgeLine("PATH: " + s.Data);
        break;
      default:
        m.Fields.push_back("Subfield " + std::to_string(s.Id) + ": " + s.Data);
    }
  }
  m.Text = before + j.Text;
  if (!m.Text.empty() && m.Text.back() != '\r' && !after.empty()) m.Text += '\r';
  m.Text += after;
  return m;
}

std::string ReadJam(const JamArea& area, long long number,
                    std::vector<ShownMessage>& shown) {
  int wait_seconds;
  if (std::string problem = ReadLockWait(wait_seconds); !problem.empty()) return problem;
  std::vector<JamStoredMessage> messages;
  if (std::string problem = ReadJamMessages(area, wait_seconds, number, messages);
      !problem.empty())
    return problem;
  for (const JamStoredMessage& m : messages) shown.push_back(FromJam(m));
  return "";
}

// A code page 437 text as this output takes it: on a terminal in UTF-8, every byte as
// the character it shows on a DOS screen (control characters as their symbols, so that
// none reaches the terminal); elsewhere the bytes as they are.
std::string Shown(std::string_view cp437, bool terminal) {
  if (!terminal) return std::string(cp437);
  std::string out;
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

// text padded with blanks to width characters (code page 437: one byte, one character).
std::string Column(std::string_view text, std::size_t width, bool terminal) {
  std::string out = Shown(text, terminal);
  if (text.size() < width) out.append(width - text.size(), ' ');
  return out + ' ';
}

// The widths of the list's columns: a row of the usual names and subjects fits 80.
constexpr std::size_t kNumberWidth = 5, kDateWidth = 19, kFromWidth = 14, kToWidth = 10,
                      kSubjectWidth = 13;

std::string ListLine(const ShownMessage& m, bool terminal) {
  std::string number = std::to_string(m.Number);
  std::string line =
      std::string(number.size() < kNumberWidth ? kNumberWidth - number.size() : 0, ' ') +
      number;
  line += ' ';
  if (!m.Damage.empty()) return line + "(damaged: " + Shown(m.Damage, terminal) + ")\n";
  line += Column(m.Date, kDateWidth, terminal);
  line += Column(m.From, kFromWidth, terminal);
  line += Column(m.To, kToWidth, terminal);
  line += Column(m.Subject, kSubjectWidth, terminal);
  line += m.Attributes;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + '\n';
}

// The lines of a message's text: each CR (with a LF after it) or lone LF ends one; a
// line that begins with ^A is a kludge, shown as "@" and the rest.
std::string TextLines(std::string_view text, bool terminal) {
  std::string out;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line[0] == '\x01') {
      out += '@';
      line.remove_prefix(1);
    }
    out += Shown(line, terminal);
    out += '\n';
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return out;
}

std::string MessageView(const ShownMessage& m, bool terminal) {
  std::string out = "Number:     " + std::to_string(m.Number) + "\n";
  out += "Date:       " + Shown(m.Date, terminal) + "\n";
  out += "From:       " + Shown(m.From, terminal) + "\n";
  out += "To:         " + Shown(m.To, terminal) + "\n";
  out += "Subject:    " + Shown(m.Subject, terminal) + "\n";
  out += "Attributes: " + m.Attributes + "\n";
  for (const std::string& field : m.Fields) out += Shown(field, terminal) + "\n";
  return out + "\n" + TextLines(m.Text, terminal);
}

}  // namespace

int main(int argc, char** argv) {
  ShowArguments arguments;
  int status = 0;
  if (!ReadShowArguments(argc, argv, arguments, status)) return status;
  std::string dir;
  JamArea jam;
  std::string problem = FindMessageArea(arguments.Area, dir);
  bool is_jam = !problem.empty() && FindJamArea(arguments.Area, jam);
  if (!problem.empty() && !is_jam) return Fail(problem);
  std::vector<ShownMessage> messages;
  problem = is_jam ? ReadJam(jam, arguments.Number, messages)
                   : ReadDirectory(dir, arguments.Number, messages);
  if (!problem.empty()) return Fail(problem);
  if (arguments.Number != 0 && messages.empty())
    return Fail("no message " + std::to_string(arguments.Number) + " in " +
                arguments.Area +
                (!is_jam && arguments.Number == kFirstMessageNumber - 1
                     ? " (1.msg is the tossers' high-water mark)"
                     : ""));

  bool terminal = isatty(STDOUT_FILENO) == 1;
  std::string out;
  int damaged = 0;
  if (arguments.Number == 0) {
    out = "  Msg " + Column("Date", kDateWidth, false) +
          Column("From", kFromWidth, false) + Column("To", kToWidth, false) +
          Column("Subject", kSubjectWidth, false) + "Attributes\n";
    for (const ShownMessage& m : messages) {
      out += ListLine(m, terminal);
      if (!m.Damage.empty()) ++damaged;
    }
  } else if (messages[0].Damage.empty()) {
    out = MessageView(messages[0], terminal);
  }
  if (!WriteAll(STDOUT_FILENO, out))
    return Fail(std::string("cannot write the output: ") + std::strerror(errno));
  if (arguments.Number != 0 && !messages[0].Damage.empty())
    return Fail("message " + std::to_string(arguments.Number) + " in " + arguments.Area +
                " cannot be read: " + messages[0].Damage);
  if (damaged != 0)
    return Fail(std::to_string(damaged) + " message" + (damaged == 1 ? "" : "s") +
                " in " + arguments.Area + " cannot be read");
  return 0;
}
