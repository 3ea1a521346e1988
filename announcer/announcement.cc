/*
 * Turns one changed file into a complete message in the open message file and a matching log line
 * on the console. WriteAnnouncement writes header, number, clock, body and end mark in a fixed
 * order, and Check sees the result of every write before the next one starts. It moves the shared
 * MessageNumber and LogRow on and sets AnyMessageWritten, so a call continues from the state the
 * last one left. The free-space, date and time texts come from functions that write nothing
 * themselves.
 */
#include "announcement.h"

#include <cstdint>
#include <cstdio>
#include <source_location>

#include "announcer_state.h"
#include "bounded_text.h"
#include "clock.h"
#include "console.h"
#include "disk.h"
#include "dos_path.h"
#include "runtime_error.h"

using namespace common;

namespace announcer {

namespace {

constexpr int kFirstLogRow = 8;
constexpr int kLastLogRow = 24;

std::string TwoDigits(int value) {
  // Outside 0 to 99 two characters are not enough; there "%02d" sets only a least width, so 123
  // gives "123".
  if (value >= 0 && value <= 99)
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// One message line; a failure is reported at the caller's position.
void Line(TextFile& file, std::string_view text,
          std::source_location site = std::source_location::current()) {
  Check(WriteLine(file, text), site);
}

}  // namespace

std::string FreeSpaceFigure() {
  std::string_view path = AnnouncerConfig.FilerPath.View();
  long long free_bytes = -1;
  if (!path.empty() && path[0] == '/') {
    free_bytes = DiskFreeOfPath(ResolvePath(path));
  } else if (!path.empty()) {
    unsigned char letter = static_cast<unsigned char>(AsciiUpper(path[0]));
    // 'C' is 67 and gives 3. A character below '@' wraps round in the eight bits: '1' is 49 and
    // gives 241, so the one upper bound below rejects both sides, while '@' gives 0 and passes.
    std::uint8_t drive = static_cast<std::uint8_t>(letter - 64);
    if (drive <= 26) free_bytes = DiskFree(drive);
  }
  if (free_bytes < 0) return "-1";
  return std::to_string(free_bytes / 1024);
}

std::string DateLine(int year, int month, int day) {
  return TwoDigits(month) + "/" + TwoDigits(day) + "/" + TwoDigits(year % 100);
}

std::string TimeLine(int hour, int minute) {
  return TwoDigits(hour) + ":" + TwoDigits(minute);
}

void WriteAnnouncement(TextFile& message_file, ChangeKind kind,
                       const BoundedText<80>& line) {
  std::string_view text = line.View();
  AnyMessageWritten = true;

  Line(message_file, "SYSOP");
  Line(message_file, "PROCLAM V1.1");
  Line(message_file, ColumnSlice(text, 1, 12));
  // Past the top of 32 bits the number wraps instead of overflowing.
  MessageNumber =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(MessageNumber) + 1u);
  Line(message_file, std::to_string(MessageNumber));
  Line(message_file, "0");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  GetDate(year, month, day);
  GetTime(hour, minute);
  Line(message_file, DateLine(year, month, day));
  Line(message_file, TimeLine(hour, minute));
  Line(message_file, "PRIVATE");
  if (AnnouncerConfig.UtiVersion != 1) Line(message_file, "TEXT:");

  ++LogRow;
  // LogRow starts at 7, so the first log line lands on row 8; after row 24 the increment gives 25,
  // which returns to 8.
  if (LogRow > kLastLogRow) LogRow = kFirstLogRow;
  GotoXY(1, LogRow);
  std::string_view label = kind == NewFile       ? "New File : "
                           : kind == SizeChanged ? "New Size : "
                                                 : "New Date : ";
  ConsoleWrite(std::string(label) + std::string(text));

  if (kind == NewFile) {
    std::string where = "There is a NEW File in the ";
    where += AnnouncerConfig.FilerPath.View();
    where += " Directory";
    Line(message_file, where);
    Line(message_file, "");
    Line(message_file, "The File is :");
    Line(message_file, text);
    Line(message_file, "Space Available in K-Bytes : " + FreeSpaceFigure());
    Line(message_file, "");
  } else {
    Line(message_file, kind == SizeChanged
                           ? "The Size of the Following File has Changed:"
                           : "The Date of the Following File has Changed:");
    Line(message_file, "");
    Line(message_file, text);
    Line(message_file, "");
  }
  Line(message_file, "\xFF");
}

}  // namespace announcer
