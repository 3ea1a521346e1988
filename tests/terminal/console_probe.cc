// A small console program for the terminal tests. Its first argument picks a scenario:
//   keys END     boxes in high and low intensity, then the code of one key; END is
//                "normal" (a normal end), "failure" (the failure rule, error 5) or
//                "break" (waits for keys until Ctrl-Break)
//   line N [print]  N key pauses, then one line read with the line editor and shown
//                (with "print" also written to standard output)
//   pattern      the probe pattern, then a normal end
//   flood        100 000 short texts on row 7, then a normal end
//   signal [keyfirst]  writes to the console without reading keys until Ctrl-Break
//                (with "keyfirst" after one key read, so the keyboard was raw once)
//   failfirst    the failure rule before anything was written to the console
//   below ROWS END  "Row N" at the start of rows 1 to ROWS, the cursor to column 5 of
//                row 8, one key, then END: "normal", "failure" (error 5) or "break"
//                (waits for keys until Ctrl-Break)
//   hidden       "Hidden" on row 20, then "Top" on row 1 and a key; "Top again" on row 1,
//                "Other" over row 20, "Top again" once more and a key; a normal end
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "console.h"
#include "keyboard.h"
#include "line_edit.h"
#include "probe_pattern.h"
#include "runtime_error.h"

using namespace common;

namespace {

void DrawBoxes() {
  LowIntensity();
  ClearScreen();
  // A double-line box in high intensity with a low-intensity text inside.
  GotoXY(10, 3);
  HighIntensity();
  ConsoleWrite("\xC9" + std::string(20, '\xCD') + "\xBB");
  GotoXY(10, 4);
  ConsoleWrite("\xBA");
  LowIntensity();
  ConsoleWrite(" low text inside    ");
  HighIntensity();
  ConsoleWrite("\xBA");
  GotoXY(10, 5);
  ConsoleWrite("\xC8" + std::string(20, '\xCD') + "\xBC");
  // A single-line box in low intensity, its right edge on column 80.
  LowIntensity();
  GotoXY(76, 7);
  ConsoleWrite("\xDA\xC4\xC4\xC4\xBF");
  GotoXY(76, 8);
  ConsoleWrite("\xC0\xC4\xC4\xC4\xD9");
}

std::string Number(int n) { return std::to_string(n); }

int Keys(std::string_view end) {
  DrawBoxes();
  GotoXY(1, 10);
  ConsoleWrite("Press a key: ");
  int key = ReadKey();
  std::string shown = "Key " + Number(key);
  if (key == 0) shown += " " + Number(ReadKey());
  GotoXY(1, 11);
  ConsoleWriteLine(shown);
  if (end == "failure") {
    ConsoleWrite("Failing: ");
    RuntimeError(5);
  }
  if (end == "break") {
    ConsoleWriteLine("Waiting");
    for (;;) ReadKey();
  }
  ConsoleWriteLine("Done");
  return 0;
}

int Line(int pauses, bool print) {
  LowIntensity();
  ClearScreen();
  for (int i = 0; i < pauses; ++i) {
    ConsoleWriteLine("Pause");
    ReadKey();
  }
  ConsoleWrite("-> ");
  BoundedText<80> line;
  ReadConsoleLine(line);
  ConsoleWrite("Got " + Number(line.Length) + ":");
  ConsoleWrite(line.View());
  ConsoleWriteLine("|");
  if (print) {
    // Without a terminal the screen is not seen: the line goes to standard output too.
    std::string shown =
        "Got " + Number(line.Length) + ":" + std::string(line.View()) + "|";
    ssize_t ignored = write(STDOUT_FILENO, shown.data(), shown.size());
    (void)ignored;
  }
  return 0;
}

int Flood() {
  LowIntensity();
  ClearScreen();
  for (int i = 1; i <= 100000; ++i) {
    GotoXY(1, 7);
    ConsoleWrite("Processing " + Number(i));
  }
  ConsoleWriteLine();
  return 0;
}

int Signal(bool key_first) {
  LowIntensity();
  ClearScreen();
  if (key_first) {
    ConsoleWriteLine("Press a key");
    ReadKey();
  }
  ConsoleWriteLine("Working");
  // Bounded, so that a lost Ctrl-Break cannot leave the probe running.
  for (int i = 0; i < 30000; ++i) {
    GotoXY(1, 3);
    ConsoleWrite("Step " + Number(i));
    usleep(1000);
  }
  return 1;
}

int Below(int rows, std::string_view end) {
  LowIntensity();
  ClearScreen();
  for (int row = 1; row <= rows; ++row) {
    GotoXY(1, row);
    ConsoleWrite("Row " + Number(row));
  }
  GotoXY(5, 8);
  ReadKey();
  if (end == "failure") RuntimeError(5);
  if (end == "break")
    for (;;) ReadKey();
  return 0;
}

// A row's text replaced by another before a terminal of fewer rows showed it.
int Hidden() {
  LowIntensity();
  ClearScreen();
  GotoXY(1, 20);
  ConsoleWrite("Hidden");
  GotoXY(1, 1);
  ConsoleWrite("Top");
  ReadKey();
  // The first change after the key is drawn at once (the last frame is long ago): here,
  // with row 1 in view; the rest follows well within the interval between frames.
  GotoXY(1, 1);
  ConsoleWrite("Top again");
  GotoXY(1, 20);
  ConsoleWrite("Other ");
  GotoXY(1, 1);
  ConsoleWrite("Top again");
  ReadKey();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ConsoleInit();
  std::string_view scenario = argc > 1 ? argv[1] : "";
  std::string_view option = argc > 2 ? argv[2] : "";
  if (scenario == "keys") return Keys(option);
  if (scenario == "line")
    return Line(std::atoi(std::string(option).c_str()),
                argc > 3 && std::string_view(argv[3]) == "print");
  if (scenario == "pattern") {
    WriteProbePattern();
    return 0;
  }
  if (scenario == "flood") return Flood();
  if (scenario == "signal") return Signal(option == "keyfirst");
  if (scenario == "failfirst") RuntimeError(5);
  if (scenario == "hidden") return Hidden();
  if (scenario == "below" && argc > 3)
    return Below(std::atoi(std::string(option).c_str()), argv[3]);
  return 2;
}
