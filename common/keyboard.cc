#include "keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "console.h"
#include "console_internal.h"
#include "key_decode.h"

namespace common {

namespace {

// The keyboard's run state.
struct KeyboardState {
  std::string Pending;   // bytes read but not yet decoded
  int PendingScan = -1;  // the second code of a two-code key, -1 when none
  bool AfterCr = false;  // the last key was a CR: a LF right after it is its line end
  bool AtEnd = false;    // the input has ended
  termios Saved = {};    // the terminal's mode before the console changed it
  bool ModeSaved = false;
  int ResumesSeen = 0;  // the continues after a stop whose typed-ahead keys are dropped
};

KeyboardState gKeyboard;

// Set while the terminal's mode differs from the saved one; the restore clears both.
volatile std::sig_atomic_t gModeChanged = 0;
volatile std::sig_atomic_t gRawMode = 0;

int InputDescriptor() {
  int terminal = ConsoleTerminal();
  return terminal >= 0 ? terminal : STDIN_FILENO;
}

bool SaveMode(int terminal) {
  if (!gKeyboard.ModeSaved && tcgetattr(terminal, &gKeyboard.Saved) == 0)
    gKeyboard.ModeSaved = true;
  return gKeyboard.ModeSaved;
}

// tcsetattr, again when a signal handler (a new size, a continue) interrupted it.
bool SetTerminalMode(int terminal, const termios& mode) {
  int result;
  do {
    result = tcsetattr(terminal, TCSANOW, &mode);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void SetMode(int terminal, const termios& mode, bool raw) {
  gModeChanged = 1;
  gRawMode = raw;
  if (!SetTerminalMode(terminal, mode)) KeyboardRestore();
}

void EnterRawMode() {
  int terminal = ConsoleTerminal();
  if (terminal < 0 || gRawMode || !SaveMode(terminal)) return;
  termios raw = gKeyboard.Saved;
  // Keys one by one, no echo, Ctrl-C as a byte; output processing stays as it was.
  raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SetMode(terminal, raw, true);
}

// After a continue, the keys read before the stop and not yet used are not for the
// screen now shown.
void DropKeysOfBeforeAStop() {
  if (gKeyboard.ResumesSeen == ConsoleResumes()) return;
  gKeyboard.ResumesSeen = ConsoleResumes();
  gKeyboard.Pending.clear();
  gKeyboard.AfterCr = false;
}

// Waits up to timeout_ms (-1: no limit) for input and reads what is there. False when
// nothing came in time. A Ctrl-Break during the wait is acted on, and a new size or a
// continue is drawn.
bool ReadMore(int timeout_ms) {
  int fd = InputDescriptor();
  for (;;) {
    CheckBreak();
    ConsoleCatchUp();
    DropKeysOfBeforeAStop();
    pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      gKeyboard.AtEnd = true;
      return true;
    }
    gKeyboard.Pending.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

// The next key's first code; the scan code of a two-code key is left pending.
int NextKey() {
  for (;;) {
    CheckBreak();
    DropKeysOfBeforeAStop();
    if (gKeyboard.Pending.empty()) {
      // The end of the keyboard input is Ctrl-Break: nobody is left to answer.
      if (gKeyboard.AtEnd) BreakExit();
      ReadMore(-1);
      continue;
    }
    DecodedKey key = DecodeKey(gKeyboard.Pending, gKeyboard.AtEnd, gKeyboard.AfterCr);
    if (key.Status == KeyStatus::kNeedMore) {
      if (!ReadMore(kEscapeWaitMs))
        key = DecodeKey(gKeyboard.Pending, true, gKeyboard.AfterCr);
      else
        continue;
    }
    bool was_cr = gKeyboard.Pending[0] == '\r' && key.Used == 1;
    gKeyboard.Pending.erase(0, key.Used);
    gKeyboard.AfterCr = was_cr;
    if (key.Status != KeyStatus::kKey) continue;
    if (key.Code == 3) BreakExit();
    // Ctrl-Z at a terminal stops the program as the terminal itself would.
    if (key.Code == 26 && ConsoleTerminal() >= 0) {
      kill(0, SIGTSTP);
      continue;
    }
    if (key.Code == 0) gKeyboard.PendingScan = key.Scan;
    return key.Code;
  }
}

}  // namespace

void KeyboardQuiet() {
  int terminal = ConsoleTerminal();
  // A program started in the background must not be stopped for touching the mode.
  if (terminal < 0 || gModeChanged || tcgetpgrp(terminal) != getpgrp()) return;
  if (!SaveMode(terminal)) return;
  termios quiet = gKeyboard.Saved;
  quiet.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  SetMode(terminal, quiet, false);
}

bool KeyboardBreakTyped() {
  if (!gRawMode) return false;
  int fd = InputDescriptor();
  pollfd p = {fd, POLLIN, 0};
  if (!gKeyboard.AtEnd && poll(&p, 1, 0) > 0) {
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
      gKeyboard.Pending.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0)
      gKeyboard.AtEnd = true;
  }
  // Ctrl-Z typed while the program is busy stops it now, as the terminal would.
  if (std::size_t stop = gKeyboard.Pending.find('\x1a'); stop != std::string::npos) {
    gKeyboard.Pending.erase(stop, 1);
    kill(0, SIGTSTP);
  }
  return gKeyboard.Pending.find('\x03') != std::string::npos;
}

int KeyboardModeNow() {
  if (!gModeChanged) return kKeyboardUnchanged;
  return gRawMode ? kKeyboardRaw : kKeyboardQuiet;
}

void KeyboardReenter(int mode, bool resumed) {
  int terminal = ConsoleTerminal();
  if (mode == kKeyboardUnchanged || terminal < 0 || gModeChanged ||
      tcgetpgrp(terminal) != getpgrp())
    return;
  if (resumed) {
    // The mode the shell gave the terminal back in is the one to restore at the end.
    if (tcgetattr(terminal, &gKeyboard.Saved) == 0) gKeyboard.ModeSaved = true;
    tcflush(terminal, TCIFLUSH);
  }
  if (mode == kKeyboardRaw) EnterRawMode();
  if (mode == kKeyboardQuiet) KeyboardQuiet();
}

void KeyboardRestore() {
  if (!gModeChanged) return;
  gModeChanged = 0;
  gRawMode = 0;
  SetTerminalMode(ConsoleTerminal(), gKeyboard.Saved);
}

int ReadKey() {
  // Raw before the screen that asks for the key is shown: a key typed in answer must
  // not meet the line discipline (which would take a Backspace or Ctrl-D itself).
  EnterRawMode();
  ConsoleDraw();
  if (gKeyboard.PendingScan >= 0) {
    int scan = gKeyboard.PendingScan;
    gKeyboard.PendingScan = -1;
    return scan;
  }
  return NextKey();
}

bool LineEditKey(LineEdit& edit, int key) {
  if (key == 13) {
    ConsoleWriteLine();
    return true;
  }
  if (key == 8 || key == 27) {
    int erase = key == 8 ? (edit.Length > 0 ? 1 : 0) : edit.Length;
    for (int i = 0; i < erase; ++i) {
      int column = WhereX();
      int row = WhereY();
      if (column > 1) {
        --column;
      } else if (row > 1) {  // back over the wrap to the end of the row above
        column = kScreenColumns;
        --row;
      } else {
        continue;  // the character has scrolled off the screen
      }
      GotoXY(column, row);
      ConsoleWrite(" ");
      GotoXY(column, row);
    }
    edit.Length -= erase;
    return false;
  }
  if (key < 32 || edit.Length >= kLineLimit) return false;
  char c = static_cast<char>(key);
  edit.Chars[edit.Length++] = c;
  ConsoleWrite(std::string_view(&c, 1));
  return false;
}

void ReadConsoleLine(BoundedText<80>& line) {
  // A two-code key read half at a pause gives nothing to this line.
  gKeyboard.PendingScan = -1;
  LineEdit edit;
  for (;;) {
    int key = ReadKey();
    if (key == 0) ReadKey();  // the scan code: function and cursor keys put nothing in
    if (LineEditKey(edit, key)) break;
  }
  StoreText(line, std::string_view(edit.Chars, static_cast<std::size_t>(edit.Length)));
}

}  // namespace common
