#include "console.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console_internal.h"
#include "cp437.h"

namespace {

// Draws between the fixed points (key reads, child starts, the end) are at least this
// far apart, so a program that writes a lot costs the terminal little.
constexpr long kDrawIntervalNs = 50'000'000;

// The console's run state: the model, and what the terminal shows of it.
struct ConsoleState {
  ScreenCell Cells[kScreenRows][kScreenColumns];
  int Column = 1;  // the cursor
  int Row = 1;
  bool High = false;  // the intensity of what is written next

  int Terminal = -1;          // /dev/tty, -1 when there is none
  bool TerminalGone = false;  // a write failed: nothing more is drawn
  bool Initialized = false;
  bool Touched = false;  // the model has been written to: until then nothing is drawn
  bool Drawn = false;    // the terminal has been cleared and drawn once
  ScreenCell Shown[kScreenRows][kScreenColumns];
  int ShownColumn = 0;
  int ShownRow = 0;
  timespec LastDraw = {};
  std::string Frame;  // reused drawing buffer
};

ConsoleState gConsole;

volatile std::sig_atomic_t gBreakPending = 0;

void OnInterrupt(int) { gBreakPending = 1; }

void OnTerminatingSignal(int signal_number) {
  KeyboardRestore();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void RestoreAtExit() { ConsoleShutdown(); }

ScreenCell& Cell(int column, int row) { return gConsole.Cells[row - 1][column - 1]; }

void ScrollUp() {
  std::memmove(&gConsole.Cells[0], &gConsole.Cells[1],
               sizeof(gConsole.Cells[0]) * (kScreenRows - 1));
  for (ScreenCell& cell : gConsole.Cells[kScreenRows - 1]) cell = {' ', gConsole.High};
}

void LineFeed() {
  if (gConsole.Row == kScreenRows)
    ScrollUp();
  else
    ++gConsole.Row;
}

void PutChar(unsigned char c) {
  if (c == '\r') {
    gConsole.Column = 1;
    return;
  }
  if (c == '\n') {
    LineFeed();
    return;
  }
  Cell(gConsole.Column, gConsole.Row) = {c, gConsole.High};
  if (gConsole.Column < kScreenColumns) {
    ++gConsole.Column;
  } else {
    gConsole.Column = 1;
    LineFeed();
  }
}

long NanosecondsSince(const timespec& then) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - then.tv_sec) * 1'000'000'000L + (now.tv_nsec - then.tv_nsec);
}

void DrawNow();

// Called after every change of the model: draws when the last draw is long enough ago.
void Changed() {
  gConsole.Touched = true;
  if (gConsole.Terminal >= 0 && NanosecondsSince(gConsole.LastDraw) >= kDrawIntervalNs)
    DrawNow();
}

bool LooksBlank(const ScreenCell& cell) { return Cp437ToUnicode(cell.Char) == U' '; }

// Two cells look the same on the terminal: a blank shows no intensity.
bool LooksSame(const ScreenCell& a, const ScreenCell& b) {
  if (Cp437ToUnicode(a.Char) != Cp437ToUnicode(b.Char)) return false;
  return LooksBlank(a) || a.High == b.High;
}

void AppendCursorPosition(std::string& out, int column, int row) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The terminal has gone away; the model carries on alone.
      gConsole.TerminalGone = true;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Appends one cell of the model to the frame, switching the pen where the cell shows
// its intensity, and notes it as shown.
void AppendCell(std::string& out, bool& bold, int column, int row) {
  const ScreenCell& cell = Cell(column, row);
  if (!LooksBlank(cell) && cell.High != bold) {
    bold = cell.High;
    out += bold ? "\x1b[1m" : "\x1b[22m";
  }
  AppendUtf8(out, Cp437ToUnicode(cell.Char));
  gConsole.Shown[row - 1][column - 1] = cell;
}

// Unchanged cells up to this many are written again rather than jumped over: shorter
// than a cursor position.
constexpr int kLongestRewrite = 4;

// One frame: hide the cursor, the cells that look different from what the terminal
// shows, the cursor at the model's cursor, show the cursor; one write.
void DrawNow() {
  clock_gettime(CLOCK_MONOTONIC, &gConsole.LastDraw);
  // A program that has shown nothing (a failure before its first screen) leaves the
  // terminal as the user's shell left it.
  if (gConsole.Terminal < 0 || gConsole.TerminalGone || !gConsole.Touched) return;
  std::string& out = gConsole.Frame;
  out.clear();
  out += "\x1b[?25l";
  if (!gConsole.Drawn) {
    // The terminal shows anything at all: clear it and take it for blank.
    out += "\x1b[22m\x1b[H\x1b[2J";
    for (auto& row : gConsole.Shown)
      for (ScreenCell& cell : row) cell = {' ', false};
    gConsole.Drawn = true;
    gConsole.ShownColumn = 0;
  }
  bool bold = false;  // the terminal's pen; every frame leaves it normal
  int at_column = 0;  // where the terminal's cursor stands, 0 when unknown
  int at_row = 0;
  bool changed = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (LooksSame(Cell(column, row), gConsole.Shown[row - 1][column - 1])) continue;
      changed = true;
      if (at_row == row && at_column > 0 && at_column < column &&
          column - at_column <= kLongestRewrite) {
        for (int between = at_column; between < column; ++between)
          AppendCell(out, bold, between, row);
      } else if (at_column != column || at_row != row) {
        AppendCursorPosition(out, column, row);
      }
      AppendCell(out, bold, column, row);
      // After column 80 the terminal's cursor waits at the edge: position anew.
      at_column = column < kScreenColumns ? column + 1 : 0;
      at_row = row;
    }
  }
  if (!changed && gConsole.ShownColumn == gConsole.Column &&
      gConsole.ShownRow == gConsole.Row)
    return;
  if (bold) out += "\x1b[22m";
  AppendCursorPosition(out, gConsole.Column, gConsole.Row);
  out += "\x1b[?25h";
  gConsole.ShownColumn = gConsole.Column;
  gConsole.ShownRow = gConsole.Row;
  WriteAll(gConsole.Terminal, out);
}

void InstallHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

int ConsoleTerminal() { return gConsole.Terminal; }

void ConsoleInit() {
  if (gConsole.Initialized) return;
  gConsole.Initialized = true;
  gConsole.Terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::atexit(RestoreAtExit);
  // No SA_RESTART: a key read waiting for input comes back to act on the Ctrl-Break.
  InstallHandler(SIGINT, OnInterrupt, 0);
  // Every signal that ends the program gives the terminal back first.
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                            SIGILL, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU})
    InstallHandler(signal_number, OnTerminatingSignal, 0);
  // A file that grows past the size limit is a failed write (101), not the end of the
  // program; children get the default back (RunCommand).
  InstallHandler(SIGXFSZ, SIG_IGN, 0);
  KeyboardQuiet();
}

void CheckBreak() {
  if (gBreakPending || KeyboardBreakTyped()) BreakExit();
}

void BreakExit() {
  gBreakPending = 0;
  ConsoleWriteModel("^C\r\n", 4);
  DrawNow();
  KeyboardRestore();
  _exit(255);
}

void ClearScreen() {
  CheckBreak();
  for (auto& row : gConsole.Cells)
    for (ScreenCell& cell : row) cell = {' ', gConsole.High};
  gConsole.Column = 1;
  gConsole.Row = 1;
  Changed();
}

void ClearToEndOfRow() {
  CheckBreak();
  for (int column = gConsole.Column; column <= kScreenColumns; ++column)
    Cell(column, gConsole.Row) = {' ', gConsole.High};
  Changed();
}

void GotoXY(int column, int row) {
  CheckBreak();
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  gConsole.Column = column;
  gConsole.Row = row;
  Changed();
}

int WhereX() {
  CheckBreak();
  return gConsole.Column;
}

int WhereY() {
  CheckBreak();
  return gConsole.Row;
}

void HighIntensity() {
  CheckBreak();
  gConsole.High = true;
}

void LowIntensity() {
  CheckBreak();
  gConsole.High = false;
}

void ConsoleWriteModel(const char* text, int length) {
  gConsole.Touched = true;
  for (int i = 0; i < length; ++i) PutChar(static_cast<unsigned char>(text[i]));
}

void ConsoleWrite(std::string_view text) {
  CheckBreak();
  ConsoleWriteModel(text.data(), static_cast<int>(text.size()));
  Changed();
}

void ConsoleWriteLine(std::string_view text) {
  CheckBreak();
  ConsoleWriteModel(text.data(), static_cast<int>(text.size()));
  ConsoleWriteModel("\r\n", 2);
  Changed();
}

const ScreenCell& CellAt(int column, int row) {
  static const ScreenCell kOutside;
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows)
    return kOutside;
  return Cell(column, row);
}

void ConsoleDraw() {
  CheckBreak();
  DrawNow();
}

void ConsoleBeforeChild() {
  ConsoleDraw();
  KeyboardRestore();
}

void ConsoleAfterChild() {
  KeyboardQuiet();
  // What the child wrote on the terminal is not in the model: the next draw shows the
  // whole model again, and the cursor where the model has it.
  gConsole.Drawn = false;
}

void ConsoleShutdown() {
  DrawNow();
  KeyboardRestore();
}
