#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace common {

namespace {

// The terminal's run state.
struct TerminalState {
  int Descriptor = -1;  // /dev/tty, -1 when there is none
  bool Opened = false;
  termios Saved = {};  // the terminal's mode before the program changed it
  bool ModeSaved = false;
  TypedInput Input;
};

TerminalState gTerminal;

// Set while the terminal's mode differs from the saved one; the restore clears both.
volatile std::sig_atomic_t gModeChanged = 0;
volatile std::sig_atomic_t gRawMode = 0;

bool SaveMode(int terminal) {
  if (!gTerminal.ModeSaved && tcgetattr(terminal, &gTerminal.Saved) == 0)
    gTerminal.ModeSaved = true;
  return gTerminal.ModeSaved;
}

// tcsetattr, again when a signal handler (a new size, a continue) interrupted it.
bool SetTerminalMode(int terminal, const termios& mode) {
  int result;
  do {
    result = tcsetattr(terminal, TCSANOW, &mode);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// The program is the terminal's foreground process: a program started in the background
// must not be stopped for touching the mode.
bool InForeground(int terminal) { return tcgetpgrp(terminal) == getpgrp(); }

void SetMode(int terminal, const termios& mode, bool raw) {
  gModeChanged = 1;
  gRawMode = raw;
  if (!SetTerminalMode(terminal, mode)) TerminalRestore();
}

}  // namespace

void TerminalOpen() {
  if (gTerminal.Opened) return;
  gTerminal.Opened = true;
  gTerminal.Descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

int TerminalDescriptor() { return gTerminal.Descriptor; }

int InputDescriptor() {
  int terminal = TerminalDescriptor();
  return terminal >= 0 ? terminal : STDIN_FILENO;
}

TerminalSize ReadTerminalSize() {
  winsize size = {};
  if (ioctl(gTerminal.Descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0)
    return {size.ws_col, size.ws_row};
  return {};
}

void TerminalQuiet() {
  int terminal = TerminalDescriptor();
  if (terminal < 0 || gModeChanged || !InForeground(terminal)) return;
  if (!SaveMode(terminal)) return;
  termios quiet = gTerminal.Saved;
  quiet.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  SetMode(terminal, quiet, false);
}

void TerminalRaw() {
  int terminal = TerminalDescriptor();
  if (terminal < 0 || gRawMode || !SaveMode(terminal)) return;
  termios raw = gTerminal.Saved;
  // Keys one by one, no echo, Ctrl-C as a byte; output processing stays as it was.
  raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SetMode(terminal, raw, true);
}

void TerminalRestore() {
  if (!gModeChanged) return;
  gModeChanged = 0;
  gRawMode = 0;
  SetTerminalMode(TerminalDescriptor(), gTerminal.Saved);
}

int TerminalModeNow() {
  if (!gModeChanged) return kTerminalUnchanged;
  return gRawMode ? kTerminalRaw : kTerminalQuiet;
}

void TerminalReenter(int mode, bool resumed) {
  int terminal = TerminalDescriptor();
  if (mode == kTerminalUnchanged || terminal < 0 || gModeChanged ||
      !InForeground(terminal))
    return;
  if (resumed) {
    // The mode the shell gave the terminal back in is the one to restore at the end.
    if (tcgetattr(terminal, &gTerminal.Saved) == 0) gTerminal.ModeSaved = true;
    tcflush(terminal, TCIFLUSH);
  }
  if (mode == kTerminalRaw) TerminalRaw();
  if (mode == kTerminalQuiet) TerminalQuiet();
}

TypedInput& TypedAhead() { return gTerminal.Input; }

long ReadTyped() {
  TypedInput& input = gTerminal.Input;
  char buffer[256];
  ssize_t n = read(InputDescriptor(), buffer, sizeof buffer);
  if (n > 0)
    input.Pending.append(buffer, static_cast<std::size_t>(n));
  else if (n == 0)
    input.AtEnd = true;
  return n;
}

bool BreakTyped() {
  if (!gRawMode) return false;
  TypedInput& input = gTerminal.Input;
  pollfd p = {InputDescriptor(), POLLIN, 0};
  if (!input.AtEnd && poll(&p, 1, 0) > 0) ReadTyped();
  // Ctrl-Z typed while the program is busy stops it now, as the terminal would.
  if (std::size_t stop = input.Pending.find('\x1a'); stop != std::string::npos) {
    input.Pending.erase(stop, 1);
    kill(0, SIGTSTP);
  }
  return input.Pending.find('\x03') != std::string::npos;
}

}  // namespace common
