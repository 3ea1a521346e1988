#include "console.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cp437.h"
#include "terminal.h"
#include "write_all.h"

namespace common {

namespace {

// Draws between the fixed points (key reads, child starts, the end) are at least this
// far apart, so a program that writes a lot costs the terminal little.
constexpr long kDrawIntervalNs = 50'000'000;

// The clock of that interval, asked after every change of the model: the announcer
// writes a line for each file it reads, a million in a run over a million files. Where
// the system has a coarse clock, that one: the kernel's last tick, read from memory,
// some 4 ns a call on this machine, where CLOCK_MONOTONIC reads the processor's time
// stamp counter at some 25 ns (at 100 000 files nearly all of the 6 ms that a
// terminal added to a later run). Its readings lag the true time by up to one tick, so
// a tick is added to the interval (ConsoleInit).
#ifdef CLOCK_MONOTONIC_COARSE
constexpr clockid_t kDrawClock = CLOCK_MONOTONIC_COARSE;
#else
constexpr clockid_t kDrawClock = CLOCK_MONOTONIC;
#endif

// Shown on the row below what fits of the screen in a terminal smaller than 80x25.
constexpr std::string_view kSmallTerminalNotice =
    "Enlarge the terminal to 80x25 to see the whole screen";

// The console's run state: the model, and what the terminal shows of it.
struct ConsoleState {
  ScreenCell Cells[kScreenRows][kScreenColumns];
  int Column = 1;  // the cursor
  int Row = 1;
  bool High = false;  // the intensity of what is written next

  bool TerminalGone = false;  // a write failed: nothing more is drawn
  bool Initialized = false;
  bool Touched = false;  // the model has been written to: until then nothing is drawn
  bool Drawn = false;    // the screen has been drawn on the terminal
  bool Ended = false;    // the cursor has left the screen for good: nothing more is drawn
  bool Whole = true;     // the next draw writes every cell, not only what changed
  int Width = kScreenColumns;  // the terminal's size
  int Height = kScreenRows;
  // The row of the last cell written from the cursor on (ConsoleWrite, ConsoleWriteLine;
  // not a field written in place by ConsoleWriteAt), 0 when none since a clear.
  int LastWritten = 0;
  int Top = 1;  // the row of the model on the terminal's first row
  ScreenCell Shown[kScreenRows][kScreenColumns];  // by the terminal's rows
  int ShownColumn = 0;
  int ShownRow = 0;
  int ResumesSeen = 0;  // the continues after a stop that the drawing has caught up with
  int ChildMessages = -1;  // the unnamed file keeping what children wrote to the terminal
  timespec LastDraw = {};  // by kDrawClock
  long DrawIntervalNs = kDrawIntervalNs;  // and one tick of that clock
  std::string Frame;                      // reused drawing buffer
};

ConsoleState gConsole;

// What of the model a terminal smaller than the screen has not shown, kept from the
// first frame that did not show the whole screen on: each row of the model as it last
// stood whole on the terminal, and as it stood at a frame that did not show it whole
// (its text then goes below the screen at the end, once, unless a later frame shows it
// whole). A terminal of 80x25 or larger shows every row at every frame: nothing kept.
struct UnseenRows {
  bool Tracking = false;
  bool Seen[kScreenRows] = {};
  ScreenCell SeenCells[kScreenRows][kScreenColumns];
  bool Pending[kScreenRows] = {};
  ScreenCell PendingCells[kScreenRows][kScreenColumns];
  std::string Gone;  // rows that were never shown and left the model: UTF-8, CR LF each
};

UnseenRows gUnseen;

// A run of plain cells that ConsoleWriteAt has written at a place of a row but not yet
// put into the model: the announcer writes a name at one place for every file, and
// only the last before the model is read or changed otherwise can be seen. The cursor
// is moved at once; the cells go in before anything else reads or writes the cells
// (ApplyPendingRun), or are left for a run of the same length at the same place and in
// the same intensity, which would cover every one of them.
struct PendingRun {
  bool Any = false;
  int Column = 1;
  int Row = 1;
  bool High = false;
  int Length = 0;
  char Text[kScreenColumns];
};

PendingRun gPending;

volatile std::sig_atomic_t gBreakPending = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gResumes = 0;  // continues after a stop, counted
volatile std::sig_atomic_t gRedraw = 0;   // the terminal may show something else

// How the model fits the terminal: the columns and rows of it that are drawn (from the
// top left), and the terminal row of the notice that it does not fit (0 when it does).
struct ScreenView {
  int Columns;
  int Rows;
  int NoticeRow;
};

ScreenView ViewOfTerminal() {
  int width = gConsole.Width;
  int height = gConsole.Height;
  if (width >= kScreenColumns && height >= kScreenRows)
    return {kScreenColumns, kScreenRows, 0};
  if (height > kScreenRows) return {width, kScreenRows, kScreenRows + 1};
  return {std::min(width, kScreenColumns), height - 1, height};
}

// The row of the model on the terminal's first row: in a terminal with fewer rows than
// the screen the shown rows follow the cursor, so that the row it stands on and the row
// last written are in view, the top rows giving way first; when the two cannot both
// be in view, the cursor's row is, as near to the other as it can be.
int ViewTop(const ScreenView& view) {
  int rows = view.Rows;
  if (rows >= kScreenRows || rows < 1) return 1;
  int cursor = gConsole.Row;
  int written = gConsole.LastWritten > 0 ? gConsole.LastWritten : cursor;
  int low = std::min(cursor, written);
  int high = std::max(cursor, written);
  if (high - low < rows) return std::max(1, high - rows + 1);
  return written > cursor ? cursor : cursor - rows + 1;
}

// The terminal's size, 80x25 when it is not known.
void TakeTerminalSize() {
  TerminalSize size = ReadTerminalSize();
  bool known = size.Columns > 0;
  gConsole.Width = known ? size.Columns : kScreenColumns;
  gConsole.Height = known ? size.Rows : kScreenRows;
}

ScreenCell& Cell(int column, int row) { return gConsole.Cells[row - 1][column - 1]; }

bool LooksBlank(const ScreenCell& cell) { return Cp437ToUnicode(cell.Char) == U' '; }

// A fixed buffer for the sequences written from signal handlers, which cannot allocate.
struct SmallText {
  char Bytes[96];
  std::size_t Size = 0;
  void Add(std::string_view text) {
    for (char c : text)
      if (Size < sizeof Bytes) Bytes[Size++] = c;
  }
  void AddNumber(int n) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && count < 12);
    while (count > 0) Add(std::string_view(&digits[--count], 1));
  }
  void AddPosition(int column, int row) {
    Add("\x1b[");
    AddNumber(row);
    Add(";");
    AddNumber(column);
    Add("H");
  }
};

// What takes the terminal's cursor off the drawn screen: the cursor shown, on a fresh
// line below the last row that shows text and not above the model's cursor (on the row
// after it when the cursor is not at column 1); in a terminal smaller than the screen,
// on the line below its notice, which stays. There the rows it has not shown, the
// shell's prompt and the messages kept from the children go next. Nothing when no
// screen is drawn there. Safe in a signal handler; does not change the run state.
SmallText LeaveScreenText() {
  SmallText out;
  if (TerminalDescriptor() < 0 || gConsole.TerminalGone || !gConsole.Drawn ||
      gConsole.Ended)
    return out;
  ScreenView view = ViewOfTerminal();
  out.Add("\x1b[22m");
  if (view.NoticeRow > 0) {
    if (view.NoticeRow < gConsole.Height) {
      out.AddPosition(1, view.NoticeRow + 1);
    } else {  // the notice is on the terminal's last row: it scrolls up one row
      out.AddPosition(1, gConsole.Height);
      out.Add("\r\n");
    }
    out.Add("\x1b[?25h");
    return out;
  }
  int cursor_row = gConsole.Row - gConsole.Top + 1;
  int next = gConsole.Column > 1 ? cursor_row + 1 : cursor_row;
  next = std::min(next, view.Rows + 1);
  for (int row = next; row <= view.Rows; ++row)
    for (int column = 1; column <= view.Columns; ++column)
      if (!LooksBlank(gConsole.Shown[row - 1][column - 1])) next = row + 1;
  if (next <= gConsole.Height) {
    out.AddPosition(1, next);
  } else {  // below the last row of the terminal: it scrolls up one row
    out.AddPosition(1, gConsole.Height);
    out.Add("\r\n");
  }
  out.Add("\x1b[?25h");
  return out;
}

// LeaveScreenText, written. Safe in a signal handler.
void LeaveScreen() {
  SmallText out = LeaveScreenText();
  if (out.Size > 0) WriteAll(TerminalDescriptor(), std::string_view(out.Bytes, out.Size));
}

// Writes what the children wrote for the terminal, kept until now, below the screen;
// a last line without its line end gets one. Safe in a signal handler.
void WriteChildMessages() {
  int kept = gConsole.ChildMessages;
  int terminal = TerminalDescriptor();
  if (kept < 0 || terminal < 0 || lseek(kept, 0, SEEK_SET) != 0) return;
  char buffer[4096];
  char last = '\n';
  for (;;) {
    ssize_t n = read(kept, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    last = buffer[n - 1];
    if (!WriteAll(terminal, std::string_view(buffer, static_cast<std::size_t>(n))))
      return;
  }
  if (last != '\n') WriteAll(terminal, "\r\n");
}

void InstallHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void OnInterrupt(int /*signal*/) { gBreakPending = 1; }

void OnResize(int /*signal*/) { gResized = 1; }

// Also after a stop that did not come through OnStop (SIGSTOP).
void OnContinue(int /*signal*/) { gResumes = gResumes + 1; }

// Ctrl-Z or a stop from outside: the terminal as the shell expects it, then stopped;
// once continued, the console's mode again (typed-ahead keys dropped) and, at the next
// draw, the whole screen. A program that cannot be stopped (its process group has no
// shell to continue it) takes its mode back at once and loses no key.
void OnStop(int /*signal*/) {
  int saved_errno = errno;
  int resumes = gResumes;
  int mode = TerminalModeNow();
  LeaveScreen();
  TerminalRestore();
  InstallHandler(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);  // held while this handler runs
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until continued
  InstallHandler(SIGTSTP, OnStop, 0);
  TerminalReenter(mode, gResumes != resumes);
  gRedraw = 1;
  errno = saved_errno;
}

void OnTerminatingSignal(int signal_number) {
  LeaveScreen();
  TerminalRestore();
  WriteChildMessages();
  InstallHandler(signal_number, SIG_DFL, 0);
  raise(signal_number);
}

void RestoreAtExit() { ConsoleShutdown(); }

// The text of a row of cells for a line below the screen: UTF-8, trailing blanks cut,
// CR LF.
void AppendRowText(std::string& out, const ScreenCell* cells) {
  int length = kScreenColumns;
  while (length > 0 && LooksBlank(cells[length - 1])) --length;
  for (int column = 0; column < length; ++column)
    AppendUtf8(out, Cp437ToUnicode(cells[column].Char));
  out += "\r\n";
}

// Row 1 leaves the model: what it held at a frame that did not show it goes with the
// rows never shown; the rest move up with their rows.
void ScrollUnseenRows() {
  if (!gUnseen.Tracking) return;
  if (gUnseen.Pending[0]) AppendRowText(gUnseen.Gone, gUnseen.PendingCells[0]);
  std::memmove(&gUnseen.Seen[0], &gUnseen.Seen[1], sizeof(bool) * (kScreenRows - 1));
  std::memmove(&gUnseen.Pending[0], &gUnseen.Pending[1],
               sizeof(bool) * (kScreenRows - 1));
  std::memmove(&gUnseen.SeenCells[0], &gUnseen.SeenCells[1],
               sizeof(gUnseen.SeenCells[0]) * (kScreenRows - 1));
  std::memmove(&gUnseen.PendingCells[0], &gUnseen.PendingCells[1],
               sizeof(gUnseen.PendingCells[0]) * (kScreenRows - 1));
  gUnseen.Seen[kScreenRows - 1] = false;
  gUnseen.Pending[kScreenRows - 1] = false;
}

void ScrollUp() {
  std::memmove(&gConsole.Cells[0], &gConsole.Cells[1],
               sizeof(gConsole.Cells[0]) * (kScreenRows - 1));
  for (ScreenCell& cell : gConsole.Cells[kScreenRows - 1]) cell = {' ', gConsole.High};
  if (gConsole.LastWritten > 0) --gConsole.LastWritten;
  ScrollUnseenRows();
}

void LineFeed() {
  if (gConsole.Row == kScreenRows)
    ScrollUp();
  else
    ++gConsole.Row;
}

// Whether any of the eight bytes of word is a CR or an LF (bytes past a shorter text
// are 0): a byte equal to c is a 0 byte of word ^ c in every byte, which the borrow of
// subtracting 1 from every byte shows in its top bit.
bool HasLineEnd(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  std::uint64_t cr = word ^ (kOnes * '\r');
  std::uint64_t lf = word ^ (kOnes * '\n');
  return ((((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kTops) != 0;
}

// Writes the cells of text up to its first CR or LF (or its end) from cell on, and
// returns how many. Eight bytes (then four) are looked at and put in at once where a
// cell is its Char in the low byte of 16 bits.
inline int PutPlainRun(const char* text, int length, ScreenCell* cell, bool high) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little && sizeof(ScreenCell) == 2 &&
                offsetof(ScreenCell, Char) == 0 && offsetof(ScreenCell, High) == 1) {
    const std::uint64_t high_bytes = high ? 0x0100010001000100u : 0;
    auto spread = [](std::uint64_t half) {  // four bytes to the low bytes of 16 bits
      half = (half | half << 16) & 0x0000FFFF0000FFFFu;
      return (half | half << 8) & 0x00FF00FF00FF00FFu;
    };
    for (; i + 8 <= length; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + i, sizeof word);
      if (HasLineEnd(word)) break;
      std::uint64_t cells[2] = {spread(word & 0xFFFFFFFFu) | high_bytes,
                                spread(word >> 32) | high_bytes};
      std::memcpy(static_cast<void*>(cell + i), cells, sizeof cells);
    }
    if (i + 4 <= length) {  // four more in the upper bytes' place kept clear
      std::uint32_t half;
      std::memcpy(&half, text + i, sizeof half);
      if (!HasLineEnd(half)) {
        std::uint64_t cells = spread(half) | high_bytes;
        std::memcpy(static_cast<void*>(cell + i), &cells, sizeof cells);
        i += 4;
      }
    }
  }
  for (; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') break;
    cell[i].Char = c;
    cell[i].High = high;
  }
  return i;
}

// Whether text holds no CR and no LF, looked at eight and four bytes at a time.
bool IsPlainRun(const char* text, int length) {
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if (HasLineEnd(word)) return false;
  }
  if (i + 4 <= length) {
    std::uint32_t half;
    std::memcpy(&half, text + i, sizeof half);
    if (HasLineEnd(half)) return false;
    i += 4;
  }
  for (; i < length; ++i)
    if (text[i] == '\r' || text[i] == '\n') return false;
  return true;
}

// Puts the pending run's cells into the model.
void ApplyPendingRun() {
  if (!gPending.Any) return;
  gPending.Any = false;
  PutPlainRun(gPending.Text, gPending.Length,
              &gConsole.Cells[gPending.Row - 1][gPending.Column - 1], gPending.High);
}

// Writes text into the model from the cursor, character by character by the rules.
[[gnu::noinline]] void WriteModelByCharacter(const char* text, int length) {
  bool high = gConsole.High;
  int column = gConsole.Column;
  ScreenCell* row = gConsole.Cells[gConsole.Row - 1];
  for (int i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
      LineFeed();
      row = gConsole.Cells[gConsole.Row - 1];
    } else {
      row[column - 1] = {c, high};
      gConsole.LastWritten = gConsole.Row;
      if (column < kScreenColumns) {
        ++column;
      } else {
        column = 1;
        LineFeed();
        row = gConsole.Cells[gConsole.Row - 1];
      }
    }
  }
  gConsole.Column = column;
}

// Writes text into the model, without acting on a pending Ctrl-Break and without
// drawing (the ^C of BreakExit, the failure report at the end). What ends before the
// row's last column cannot wrap: up to a CR or LF, its cells go in without a look at
// the column, here, in the caller (the announcer writes a name for every file it reads).
inline void ConsoleWriteModel(const char* text, int length) {
  ApplyPendingRun();
  gConsole.Touched = true;
  if (gConsole.Column - 1 + length < kScreenColumns) {
    int plain =
        PutPlainRun(text, length, &gConsole.Cells[gConsole.Row - 1][gConsole.Column - 1],
                    gConsole.High);
    if (plain > 0) gConsole.LastWritten = gConsole.Row;
    gConsole.Column += plain;
    text += plain;
    length -= plain;
  }
  if (length > 0) WriteModelByCharacter(text, length);
}

long NanosecondsSince(const timespec& then) {
  timespec now;
  clock_gettime(kDrawClock, &now);
  return (now.tv_sec - then.tv_sec) * 1'000'000'000L + (now.tv_nsec - then.tv_nsec);
}

void DrawNow(bool leave = false);

// The terminal has changed under the screen (resized, or continued after a stop).
bool TerminalChanged() { return gResized || gRedraw || gResumes != gConsole.ResumesSeen; }

// Called after every change of the model: draws when the last draw is long enough ago,
// or at once when the terminal changed.
void Changed() {
  gConsole.Touched = true;
  if (TerminalDescriptor() >= 0 &&
      (TerminalChanged() ||
       NanosecondsSince(gConsole.LastDraw) >= gConsole.DrawIntervalNs))
    DrawNow();
}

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

// Appends one cell of the model to the frame (row counted on the terminal, the model's
// row Top + row - 1), switching the pen where the cell shows its intensity, and notes it
// as shown.
void AppendCell(std::string& out, bool& bold, int column, int row) {
  const ScreenCell& cell = Cell(column, gConsole.Top + row - 1);
  if (!LooksBlank(cell) && cell.High != bold) {
    bold = cell.High;
    out += bold ? "\x1b[1m" : "\x1b[22m";
  }
  AppendUtf8(out, Cp437ToUnicode(cell.Char));
  gConsole.Shown[row - 1][column - 1] = cell;
}

// Every cell that fits, row by row over what the terminal showed (no clearing of the
// screen, which some terminals would keep a copy of), each row's rest and everything
// below erased; the notice of a small terminal.
void AppendWholeScreen(std::string& out, const ScreenView& view) {
  bool bold = false;
  out += "\x1b[22m";
  for (int row = 1; row <= view.Rows; ++row) {
    AppendCursorPosition(out, 1, row);
    for (int column = 1; column <= view.Columns; ++column)
      AppendCell(out, bold, column, row);
    if (bold) out += "\x1b[22m";
    bold = false;
    if (gConsole.Width > view.Columns) out += "\x1b[K";
  }
  int below = view.Rows + 1;
  if (view.NoticeRow > 0) {
    AppendCursorPosition(out, 1, view.NoticeRow);
    out += kSmallTerminalNotice.substr(0, static_cast<std::size_t>(gConsole.Width));
    if (static_cast<int>(kSmallTerminalNotice.size()) < gConsole.Width) out += "\x1b[K";
    below = view.NoticeRow + 1;
  }
  if (below <= gConsole.Height) {
    AppendCursorPosition(out, 1, below);
    out += "\x1b[J";
  }
}

bool SameRow(const ScreenCell* a, const ScreenCell* b) {
  for (int column = 0; column < kScreenColumns; ++column)
    if (!LooksSame(a[column], b[column])) return false;
  return true;
}

bool BlankRow(const ScreenCell* cells) {
  for (int column = 0; column < kScreenColumns; ++column)
    if (!LooksBlank(cells[column])) return false;
  return true;
}

// After a frame: which rows of the model it showed whole (in the rows and the columns
// that fit), and which it did not. A row's text that a frame did not show goes below
// the screen at the end, unless a later frame shows it; when the row holds another
// text before that, the earlier one goes with the rows never shown.
void NoteWhatIsSeen(const ScreenView& view) {
  bool whole_screen = view.Rows >= kScreenRows && view.Columns >= kScreenColumns;
  if (whole_screen && !gUnseen.Tracking) return;
  gUnseen.Tracking = true;
  for (int row = 1; row <= kScreenRows; ++row) {
    const ScreenCell* cells = gConsole.Cells[row - 1];
    int index = row - 1;
    bool in_view = row >= gConsole.Top && row < gConsole.Top + view.Rows;
    for (int column = view.Columns + 1; in_view && column <= kScreenColumns; ++column)
      if (!LooksBlank(cells[column - 1])) in_view = false;
    bool known = BlankRow(cells) ||
                 (gUnseen.Seen[index] && SameRow(gUnseen.SeenCells[index], cells));
    if (gUnseen.Pending[index] && !SameRow(gUnseen.PendingCells[index], cells)) {
      AppendRowText(gUnseen.Gone, gUnseen.PendingCells[index]);
      gUnseen.Pending[index] = false;
    }
    if (in_view) {
      gUnseen.Pending[index] = false;
      gUnseen.Seen[index] = true;
      std::memcpy(gUnseen.SeenCells[index], cells, sizeof gUnseen.SeenCells[index]);
    } else if (!known) {
      gUnseen.Pending[index] = true;
      std::memcpy(gUnseen.PendingCells[index], cells, sizeof gUnseen.PendingCells[index]);
    }
  }
}

// At the end, below the screen: what a terminal smaller than the screen does not hold,
// once: the rows that left the model unseen, then every row of the last screen that the
// last frame does not show whole, in order. A row that an earlier frame showed counts
// too: the shown rows follow the cursor by drawing in place, not by scrolling, so a row
// that left the view is on the terminal no more, nor in its scrollback.
void WriteNeverShown() {
  if (!gUnseen.Tracking || TerminalDescriptor() < 0 || gConsole.TerminalGone) return;
  std::string out = std::move(gUnseen.Gone);
  gUnseen.Gone.clear();
  ScreenView view = ViewOfTerminal();
  for (int row = 1; row <= kScreenRows; ++row) {
    const ScreenCell* cells = gConsole.Cells[row - 1];
    bool in_view = row >= gConsole.Top && row < gConsole.Top + view.Rows;
    for (int column = view.Columns + 1; in_view && column <= kScreenColumns; ++column)
      if (!LooksBlank(cells[column - 1])) in_view = false;
    if (!in_view && !BlankRow(cells)) AppendRowText(out, cells);
    gUnseen.Pending[row - 1] = false;
  }
  if (!out.empty() && !WriteAll(TerminalDescriptor(), out)) gConsole.TerminalGone = true;
}

// Unchanged cells up to this many are written again rather than jumped over: shorter
// than a cursor position.
constexpr int kLongestRewrite = 4;

// The cells that look different from what the terminal shows. True when there was one.
bool AppendChanges(std::string& out, const ScreenView& view) {
  bool bold = false;  // the terminal's pen; every frame leaves it normal
  int at_column = 0;  // where the terminal's cursor stands, 0 when unknown
  int at_row = 0;
  bool changed = false;
  for (int row = 1; row <= view.Rows; ++row) {
    for (int column = 1; column <= view.Columns; ++column) {
      if (LooksSame(Cell(column, gConsole.Top + row - 1),
                    gConsole.Shown[row - 1][column - 1]))
        continue;
      changed = true;
      if (at_row == row && at_column > 0 && at_column < column &&
          column - at_column <= kLongestRewrite) {
        for (int between = at_column; between < column; ++between)
          AppendCell(out, bold, between, row);
      } else if (at_column != column || at_row != row) {
        AppendCursorPosition(out, column, row);
      }
      AppendCell(out, bold, column, row);
      // At the terminal's last column its cursor waits at the edge: position anew.
      at_column = column < view.Columns ? column + 1 : 0;
      at_row = row;
    }
  }
  if (bold) out += "\x1b[22m";
  return changed;
}

// One frame: hide the cursor, the cells (all of them after a change of the terminal,
// else those that look different from what the terminal shows), the cursor at the
// model's cursor (kept inside what fits), show the cursor; one write. With leave, the
// bytes of LeaveScreen follow in the same write (the end: a write, and a wakeup of
// whatever reads the terminal, fewer).
void DrawNow(bool leave) {
  ApplyPendingRun();
  clock_gettime(kDrawClock, &gConsole.LastDraw);
  // A program that has shown nothing (a failure before its first screen) leaves the
  // terminal as the user's shell left it.
  if (TerminalDescriptor() < 0 || gConsole.TerminalGone || !gConsole.Touched ||
      gConsole.Ended)
    return;
  if (TerminalChanged()) {
    gResized = 0;
    gRedraw = 0;
    gConsole.ResumesSeen = gResumes;
    gConsole.Whole = true;
  }
  if (gConsole.Whole) TakeTerminalSize();
  ScreenView view = ViewOfTerminal();
  if (int top = ViewTop(view); top != gConsole.Top) {
    gConsole.Top = top;
    gConsole.Whole = true;
  }
  std::string& out = gConsole.Frame;
  out.clear();
  out += "\x1b[?25l";
  // Before the first frame, what the terminal shows goes into its scrollback: line ends
  // from where the user's shell left the cursor (on the row below the command) scroll
  // every row above it off the top, and the blank rows below it take their place. So
  // the frame overwrites nothing of the user's, and no blank row is pushed.
  if (!gConsole.Drawn) out.append(static_cast<std::size_t>(gConsole.Height - 1), '\n');
  bool changed = gConsole.Whole;
  if (gConsole.Whole)
    AppendWholeScreen(out, view);
  else
    changed = AppendChanges(out, view);
  gConsole.Whole = false;
  gConsole.Drawn = true;
  NoteWhatIsSeen(view);
  int column = std::min(gConsole.Column, std::max(view.Columns, 1));
  int row = std::clamp(gConsole.Row - gConsole.Top + 1, 1, std::max(view.Rows, 1));
  if (!changed && gConsole.ShownColumn == column && gConsole.ShownRow == row) {
    out.clear();
  } else {
    AppendCursorPosition(out, column, row);
    out += "\x1b[?25h";
    gConsole.ShownColumn = column;
    gConsole.ShownRow = row;
  }
  if (leave) {
    SmallText away = LeaveScreenText();
    out.append(away.Bytes, away.Size);
  }
  // The terminal has gone away; the model carries on alone.
  if (!out.empty() && !WriteAll(TerminalDescriptor(), out)) gConsole.TerminalGone = true;
}

// The descriptor is the console's terminal: a terminal whose session is this one.
bool IsTheTerminal(int fd) {
  return TerminalDescriptor() >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0);
}

// An unnamed file in the temporary directory, appended to; -1 when there is none.
int OpenScratchFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                     "/console-messages.XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC | O_APPEND);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

}  // namespace

void ConsoleInit() {
  if (gConsole.Initialized) return;
  gConsole.Initialized = true;
  TerminalOpen();
  if (timespec tick; clock_getres(kDrawClock, &tick) == 0 && tick.tv_sec == 0)
    gConsole.DrawIntervalNs = kDrawIntervalNs + tick.tv_nsec;
  std::atexit(RestoreAtExit);
  // No SA_RESTART: a key read waiting for input comes back to act on the Ctrl-Break,
  // the new size or the continue.
  InstallHandler(SIGINT, OnInterrupt, 0);
  if (TerminalDescriptor() >= 0) {
    InstallHandler(SIGWINCH, OnResize, 0);
    InstallHandler(SIGTSTP, OnStop, 0);
    InstallHandler(SIGCONT, OnContinue, SA_RESTART);
  }
  // Every signal that ends the program gives the terminal back first.
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                            SIGILL, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU})
    InstallHandler(signal_number, OnTerminatingSignal, 0);
  // A file that grows past the size limit is a failed write (101), not the end of the
  // program; children get the default back (RunCommand).
  InstallHandler(SIGXFSZ, SIG_IGN, 0);
  TerminalQuiet();
}

void CheckBreak() {
  if (gBreakPending || BreakTyped()) BreakExit();
}

void BreakExit() {
  gBreakPending = 0;
  ConsoleWriteModel("^C\r\n", 4);
  ConsoleShutdown();
  _exit(255);
}

void ClearScreen() {
  CheckBreak();
  ApplyPendingRun();
  for (auto& row : gConsole.Cells)
    for (ScreenCell& cell : row) cell = {' ', gConsole.High};
  gConsole.Column = 1;
  gConsole.Row = 1;
  gConsole.LastWritten = 0;
  Changed();
}

void ClearToEndOfRow() {
  CheckBreak();
  ApplyPendingRun();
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

void ConsoleWrite(std::string_view text) {
  CheckBreak();
  ConsoleWriteModel(text.data(), static_cast<int>(text.size()));
  Changed();
}

void ConsoleWriteAt(int column, int row, std::string_view text) {
  CheckBreak();
  if (column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows) {
    gConsole.Column = column;
    gConsole.Row = row;
  }
  int length = static_cast<int>(text.size());
  if (gConsole.Column - 1 + length < kScreenColumns && IsPlainRun(text.data(), length)) {
    if (gPending.Any &&
        (gPending.Column != gConsole.Column || gPending.Row != gConsole.Row ||
         gPending.Length != length || gPending.High != gConsole.High))
      ApplyPendingRun();
    gPending.Any = true;
    gPending.Column = gConsole.Column;
    gPending.Row = gConsole.Row;
    gPending.High = gConsole.High;
    gPending.Length = length;
    if (length >= 8 && length <= 16) {  // two fixed copies that may overlap
      std::memcpy(gPending.Text, text.data(), 8);
      std::memcpy(gPending.Text + length - 8, text.data() + length - 8, 8);
    } else if (length > 0) {
      std::memcpy(gPending.Text, text.data(), text.size());
    }
    gConsole.Touched = true;
    gConsole.Column += length;
  } else {
    // A field written in place is not what the rows shown follow (the cursor is).
    int written = gConsole.LastWritten;
    ConsoleWriteModel(text.data(), length);
    gConsole.LastWritten = written;
  }
  Changed();
}

void ConsoleWriteLine(std::string_view text) {
  CheckBreak();
  ConsoleWriteModel(text.data(), static_cast<int>(text.size()));
  ConsoleWriteModel("\r\n", 2);
  Changed();
}

const ScreenCell& CellAt(int column, int row) {
  ApplyPendingRun();
  static const ScreenCell kOutside;
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows)
    return kOutside;
  return Cell(column, row);
}

void ConsoleDraw() {
  CheckBreak();
  DrawNow();
}

void ConsoleCatchUp() {
  if (TerminalChanged()) DrawNow();
}

int ConsoleResumes() { return gResumes; }

int ConsoleChildOutput(int fd) {
  if (!IsTheTerminal(fd)) return fd;
  if (gConsole.ChildMessages < 0) gConsole.ChildMessages = OpenScratchFile();
  return gConsole.ChildMessages >= 0 ? gConsole.ChildMessages : fd;
}

void ConsoleBeforeChild() {
  ConsoleDraw();
  TerminalRestore();
}

void ConsoleAfterChild() {
  TerminalQuiet();
  // Whatever the child did to the terminal (it may have opened it itself), the next draw
  // shows the whole model again, and the cursor where the model has it.
  gConsole.Whole = true;
}

void ConsoleShutdown() {
  DrawNow(/*leave=*/true);
  bool drawn_now = gConsole.Drawn && !gConsole.Ended;
  gConsole.Ended = gConsole.Drawn;
  TerminalRestore();
  if (drawn_now) WriteNeverShown();
  WriteChildMessages();
  if (gConsole.ChildMessages >= 0) close(gConsole.ChildMessages);
  gConsole.ChildMessages = -1;
}

bool ConsoleShutdownWithReport(std::string_view report) {
  bool on_screen = gConsole.Touched && !gConsole.Ended && !gConsole.TerminalGone &&
                   IsTheTerminal(STDOUT_FILENO);
  if (on_screen) ConsoleWriteModel(report.data(), static_cast<int>(report.size()));
  ConsoleShutdown();
  return on_screen;
}

}  // namespace common
