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
  std::string Text;
  std::size_t Number;  // counted from 1
};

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

// The days of the month in the year 19YY or 20YY: February has 29 in every fourth year,
// 2000 among them.
int DaysInMonth(int month, int year) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

// "MM/DD/YY" and "HH:MM" into the message's date and time (seconds 00).
bool ParseDateTime(std::string_view date, std::string_view time, std::string& out,
                   bool& date_ok) {
  int month, day, year, hour, minute;
  date_ok = date.size() == 8 && date[2] == '/' && date[5] == '/' &&
            TwoDigitsAt(date, 0, month) && TwoDigitsAt(date, 3, day) &&
            TwoDigitsAt(date, 6, year) && month >= 1 && month <= 12 && day >= 1 &&
            day <= DaysInMonth(month, year);
  if (!date_ok) return false;
  bool time_ok = time.size() == 5 && time[2] == ':' && TwoDigitsAt(time, 0, hour) &&
                 TwoDigitsAt(time, 3, minute) && hour <= 23 && minute <= 59;
  if (!time_ok) return false;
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

// One message from its lines, those before its end line; ended is false when the file
// ended instead.
std::string ParseMessage(const std::vector<Line>& lines, std::size_t first_number,
                         bool ended, int ordinal, StoredMessage& message) {
  std::string which = "message " + std::to_string(ordinal) + " (from line " +
                      std::to_string(first_number) + ")";
  if (lines.size() < kHeaderLines) {
    return which + ": the header is cut short after " + std::to_string(lines.size()) +
           " of its 8 lines";
  }
  if (!ended) {
    return which + ": no end line (the single byte 0xFF) before the end of the file";
  }
  for (const Line& line : lines) {
    if (line.Text.find('\0') != std::string::npos)
      return At(line) + "a NUL byte, which a stored message cannot hold";
  }
  const Line* header = lines.data();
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
  if (header[7].Text == kPrivateLine) message.Attribute |= kPrivate;
  std::size_t body = kHeaderLines;
  if (body < lines.size() && lines[body].Text == kTextLine) ++body;
  message.Text.clear();
  for (std::size_t i = body; i < lines.size(); ++i) {
    message.Text += lines[i].Text;
    message.Text += '\r';
  }
  return "";
}

// The messages of an import file, taken line by line: only the lines of the message in
// hand are held, up to its end line.
struct Import {
  std::vector<Line> Lines;  // of the message in hand
  std::size_t Length = 0;   // their characters, a line end counted as one
  std::size_t Number = 0;   // of the last line taken
  std::vector<StoredMessage> Messages;
};

std::string Ordinal(const Import& import) {
  return "message " + std::to_string(import.Messages.size() + 1) + " (from line " +
         std::to_string(import.Lines.empty() ? import.Number : import.Lines[0].Number) +
         ")";
}

// The next line of the file; a line that runs past kMostLineLength is refused as cut
// (its first characters only are in text).
std::string TakeLine(Import& import, std::string_view text, bool cut) {
  ++import.Number;
  if (cut || text.size() > kMostLineLength)
    return "line " + std::to_string(import.Number) + ": longer than " +
           std::to_string(kMostLineLength) + " characters";
  if (text != kEndLine) {
    import.Length += text.size() + 1;
    if (import.Length > kMostMessageLength)
      return Ordinal(import) + ": longer than " + std::to_string(kMostMessageLength) +
             " characters";
    import.Lines.push_back({std::string(text), import.Number});
    return "";
  }
  StoredMessage message;
  std::size_t first_number =
      import.Lines.empty() ? import.Number : import.Lines[0].Number;
  if (std::string problem =
          ParseMessage(import.Lines, first_number, true,
                       static_cast<int>(import.Messages.size()) + 1, message);
      !problem.empty())
    return problem;
  import.Messages.push_back(std::move(message));
  import.Lines.clear();
  import.Length = 0;
  return "";
}

// The end of the file: a message begun and not ended is refused.
std::string TakeEnd(Import& import) {
  if (import.Lines.empty()) return "";
  StoredMessage message;
  return ParseMessage(import.Lines, import.Lines[0].Number, false,
                      static_cast<int>(import.Messages.size()) + 1, message);
}

}  // namespace

std::string ParseImportText(std::string_view bytes,
                            std::vector<StoredMessage>& messages) {
  messages.clear();
  Import import;
  // CR ends a line, a LF right after it belongs to the line end; the text after the
  // last CR is a last line when it is not empty.
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t cr = bytes.find('\r', start);
    std::size_t end = cr == std::string_view::npos ? bytes.size() : cr;
    if (std::string problem = TakeLine(import, bytes.substr(start, end - start), false);
        !problem.empty())
      return problem;
    if (cr == std::string_view::npos) break;
    start = cr + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  if (std::string problem = TakeEnd(import); !problem.empty()) return problem;
  messages = std::move(import.Messages);
  return "";
}

int ReadImportFile(std::string_view name, std::vector<StoredMessage>& messages,
                   std::string& problem) {
  messages.clear();
  problem.clear();
  static TextFile file;  // its buffer is too large for the stack
  if (int e = OpenRead(file, name)) return e;
  Import import;
  std::string line;
  for (;;) {
    bool end = false;
    int e = AtEnd(file, end);
    bool cut = false;
    if (e == 0 && !end) e = ReadLongLine(file, line, kMostLineLength, cut);
    if (e != 0) {
      Close(file);
      return e;
    }
    problem = end ? TakeEnd(import) : TakeLine(import, line, cut);
    if (end || !problem.empty()) break;
  }
  if (int e = Close(file)) return e;
  if (problem.empty()) messages = std::move(import.Messages);
  return 0;
}

}  // namespace msgbase
