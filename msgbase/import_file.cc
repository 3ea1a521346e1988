/*
 * Turns the bytes of an import file into stored messages in two steps: the text is cut into
 * numbered lines, then one message after another is taken from them until no line is left. The
 * lines are views into the caller's bytes, so those must stay in place while parsing runs; the
 * finished messages own their strings. A problem travels up as a report naming its message or
 * line, and an empty report means success. Reading the file from disk is a separate step with DOS
 * error numbers instead of reports.
 */
#include "import_file.h"

#include <cstddef>

#include "text_file.h"

using namespace common;

namespace msgbase {

namespace {

// Counts the addressee up to the privacy word; the optional "TEXT:" line is not among them.
constexpr std::size_t kHeaderLines = 8;
constexpr std::string_view kEndLine = "\xFF";
constexpr std::string_view kTextLine = "TEXT:";
constexpr std::string_view kPrivateLine = "PRIVATE";

struct Line {
  std::string_view Text;
  std::size_t Number;  // counted from 1
};

// The lines of bytes: CR ends a line, a LF right after it belongs to the line end; the
// text after the last CR is a last line when it is not empty.
std::vector<Line> SplitLines(std::string_view bytes) {
  // Example: "a\r\nb\nc\r" gives two lines, "a" as 1 and "b\nc" as 2. The final CR opens no third,
  // empty line.
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t cr = bytes.find('\r', start);
    if (cr == std::string_view::npos) {
      lines.push_back({bytes.substr(start), lines.size() + 1});
      break;
    }
    lines.push_back({bytes.substr(start, cr - start), lines.size() + 1});
    start = cr + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

std::string At(const Line& line) { return "line " + std::to_string(line.Number) + ": "; }

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// Two decimal digits at text[pos] into value.
bool TwoDigitsAt(std::string_view text, std::size_t pos, int& value) {
  // Reads two characters without a length check, so the caller must have checked the size first.
  // Comparing with '0' and '9' refuses blanks and signs: "09" gives 9, " 9" fails.
  char a = text[pos], b = text[pos + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

// "MM/DD/YY" and "HH:MM" into the message's date and time (seconds 00).
bool ParseDateTime(std::string_view date, std::string_view time, std::string& out,
                   bool& date_ok) {
  int month, day, year, hour, minute;
  // The size test stands first because && stops there, before a short text is indexed. date_ok
  // lets the caller tell which of the two fields to blame.
  date_ok = date.size() == 8 && date[2] == '/' && date[5] == '/' &&
            TwoDigitsAt(date, 0, month) && TwoDigitsAt(date, 3, day) &&
            TwoDigitsAt(date, 6, year) && month >= 1 && month <= 12 && day >= 1 &&
            day <= 31;
  if (!date_ok) return false;
  bool time_ok = time.size() == 5 && time[2] == ':' && TwoDigitsAt(time, 0, hour) &&
                 TwoDigitsAt(time, 3, minute) && hour <= 23 && minute <= 59;
  if (!time_ok) return false;
  // "03/07/91" with "09:05" becomes "07 Mar 91  09:05:00"; the year is passed on with its two
  // digits.
  out = MessageDateTime(year, month, day, hour, minute, 0);
  return true;
}

// A header field that must fit its NUL-terminated place in the stored message.
std::string CheckField(const Line& line, std::string_view what, std::size_t max) {
  if (line.Text.size() > max)
    return At(line) + "the " + std::string(what) + " " + Quoted(line.Text) + " has " +
           std::to_string(line.Text.size()) + " characters; a stored message holds " +
           std::to_string(max);
  return "";
}

// One message from lines[first] on; next becomes the index after its end line.
std::string ParseMessage(const std::vector<Line>& lines, std::size_t first, int ordinal,
                         StoredMessage& message, std::size_t& next) {
  std::string which = "message " + std::to_string(ordinal) + " (from line " +
                      std::to_string(lines[first].Number) + ")";
  // The search for the end line comes before any field is read, so every later index stays inside
  // this message.
  std::size_t end = first;
  while (end < lines.size() && lines[end].Text != kEndLine) ++end;
  // Tested before the missing end line, so a file that stops after 5 lines is reported as a cut
  // header. An end line among the first eight gives the same report.
  if (end - first < kHeaderLines) {
    return which + ": the header is cut short after " + std::to_string(end - first) +
           " of its 8 lines";
  }
  if (end == lines.size()) {
    return which + ": no end line (the single byte 0xFF) before the end of the file";
  }
  // Covers the header lines too, including the two whose values are not used below.
  for (std::size_t i = first; i < end; ++i) {
    if (lines[i].Text.find('\0') != std::string_view::npos)
      return At(lines[i]) + "a NUL byte, which a stored message cannot hold";
  }
  const Line* header = &lines[first];
  if (std::string e = CheckField(header[0], "addressee", kMaxNameLength); !e.empty())
    return e;
  if (std::string e = CheckField(header[1], "sender", kMaxNameLength); !e.empty())
    return e;
  if (std::string e = CheckField(header[2], "subject", kMaxSubjectLength); !e.empty())
    return e;
  bool date_ok;
  if (!ParseDateTime(header[5].Text, header[6].Text, message.DateTime, date_ok)) {
    if (!date_ok)
      return At(header[5]) + "the date " + Quoted(header[5].Text) + " is not MM/DD/YY";
    return At(header[6]) + "the time " + Quoted(header[6].Text) + " is not HH:MM";
  }
  message.To = header[0].Text;
  message.From = header[1].Text;
  message.Subject = header[2].Text;
  message.Attribute = kLocal;
  // Just the exact word sets the private bit; any other text leaves the message public and is no
  // error.
  if (header[7].Text == kPrivateLine) message.Attribute |= kPrivate;
  std::size_t body = first + kHeaderLines;
  // One such line is skipped at most. For a 14-line message from index 0 with "TEXT:", end is 13,
  // body moves from 8 to 9, and the next message begins at 14.
  if (body < end && lines[body].Text == kTextLine) ++body;
  message.Text.clear();
  for (std::size_t i = body; i < end; ++i) {
    message.Text += lines[i].Text;
    message.Text += '\r';
  }
  next = end + 1;
  return "";
}

}  // namespace

std::string ParseImportText(std::string_view bytes,
                            std::vector<StoredMessage>& messages) {
  messages.clear();
  std::vector<Line> lines = SplitLines(bytes);
  std::vector<StoredMessage> parsed;
  std::size_t at = 0;
  while (at < lines.size()) {
    StoredMessage message;
    // The start index goes in by value while the same variable receives the next one. It is
    // written on success alone and grows each time, so the loop ends.
    std::string problem =
        ParseMessage(lines, at, static_cast<int>(parsed.size()) + 1, message, at);
    if (!problem.empty()) return problem;
    parsed.push_back(std::move(message));
  }
  // Handed over after the last message passed, so a late error leaves the caller's list empty.
  messages = std::move(parsed);
  return "";
}

int ReadImportFile(std::string_view name, std::string& bytes) {
  bytes.clear();
  // Being static it is shared by every call: calls must not overlap, and each way out after a
  // successful open has to close it.
  static TextFile file;  // its buffer is too large for the stack
  if (int e = OpenRead(file, name)) return e;
  for (;;) {
    int c;
    if (int e = PeekChar(file, c)) {
      Close(file);
      return e;
    }
    // A negative character marks the end of the text, at a Ctrl-Z as well.
    if (c < 0) break;
    bytes += static_cast<char>(c);
    if (int e = SkipChar(file)) {
      Close(file);
      return e;
    }
  }
  return Close(file);
}

}  // namespace msgbase
