// The demonstration's screen viewer: runs a program (arguments as given, in the current
// directory, environment inherited) with an 80x25 pseudo-terminal as its controlling
// terminal, keeps the screen it draws there, and prints the 25 rows in a frame once the
// program has ended; exits with the program's status.
//
// It follows what the programs draw: UTF-8 text, CR, LF (scrolling at the last row), BS,
// the cursor position (ESC [ row ; column H), erasing (ESC [ J, ESC [ K) and cursor
// moves; intensity and the cursor's visibility change nothing it prints.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Screen {
  char32_t Cells[kRows][kColumns];
  int Row = 0;
  int Column = 0;
  bool WrapPending = false;  // a character was written in the last column
  enum { kText, kEscape, kSequence } State = kText;
  std::string Parameters;  // of the control sequence being read
  char32_t Code = 0;       // the UTF-8 character being read
  int Continuations = 0;   // its bytes still to come
};

Screen gScreen;

void Erase(int row, int from, int to) {
  for (int column = from; column < to; ++column) gScreen.Cells[row][column] = U' ';
}

void LineFeed() {
  if (gScreen.Row < kRows - 1) {
    ++gScreen.Row;
    return;
  }
  for (int row = 1; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      gScreen.Cells[row - 1][column] = gScreen.Cells[row][column];
  Erase(kRows - 1, 0, kColumns);
}

void Put(char32_t c) {
  if (gScreen.WrapPending) {
    gScreen.Column = 0;
    LineFeed();
    gScreen.WrapPending = false;
  }
  gScreen.Cells[gScreen.Row][gScreen.Column] = c;
  if (gScreen.Column == kColumns - 1)
    gScreen.WrapPending = true;
  else
    ++gScreen.Column;
}

// The n-th number of the sequence's parameters, or fallback when it is absent or 0.
int Parameter(int n, int fallback) {
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    pos = gScreen.Parameters.find(';', pos);
    if (pos == std::string::npos) return fallback;
    ++pos;
  }
  int value = std::atoi(gScreen.Parameters.c_str() + pos);
  return value > 0 ? value : fallback;
}

int Clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

void EndSequence(char final) {
  bool private_mode = !gScreen.Parameters.empty() && gScreen.Parameters[0] == '?';
  int erase = std::atoi(gScreen.Parameters.c_str());
  int& row = gScreen.Row;
  int& column = gScreen.Column;
  gScreen.WrapPending =
      gScreen.WrapPending && (final == 'm' || final == 'h' || final == 'l');
  if (private_mode) return;
  switch (final) {
    case 'H':
    case 'f':
      row = Clamp(Parameter(0, 1), 1, kRows) - 1;
      column = Clamp(Parameter(1, 1), 1, kColumns) - 1;
      break;
    case 'A':
      row = Clamp(row - Parameter(0, 1), 0, kRows - 1);
      break;
    case 'B':
      row = Clamp(row + Parameter(0, 1), 0, kRows - 1);
      break;
    case 'C':
      column = Clamp(column + Parameter(0, 1), 0, kColumns - 1);
      break;
    case 'D':
      column = Clamp(column - Parameter(0, 1), 0, kColumns - 1);
      break;
    case 'J':
      if (erase == 0 || erase == 2) {
        if (erase == 0) Erase(row, column, kColumns);
        for (int r = erase == 0 ? row + 1 : 0; r < kRows; ++r) Erase(r, 0, kColumns);
      }
      if (erase == 1 || erase == 2) {
        for (int r = 0; r < row; ++r) Erase(r, 0, kColumns);
        Erase(row, 0, erase == 1 ? column + 1 : kColumns);
      }
      break;
    case 'K':
      Erase(row, erase == 0 ? column : 0, erase == 1 ? column + 1 : kColumns);
      break;
    default:
      break;  // intensity and the like: nothing to keep
  }
}

void Feed(unsigned char byte) {
  switch (gScreen.State) {
    case Screen::kEscape:
      gScreen.State = byte == '[' ? Screen::kSequence : Screen::kText;
      gScreen.Parameters.clear();
      return;
    case Screen::kSequence:
      if (byte >= 0x40 && byte <= 0x7E) {
        gScreen.State = Screen::kText;
        EndSequence(static_cast<char>(byte));
      } else {
        gScreen.Parameters += static_cast<char>(byte);
      }
      return;
    case Screen::kText:
      break;
  }
  if (gScreen.Continuations > 0 && (byte & 0xC0) == 0x80) {
    gScreen.Code = (gScreen.Code << 6) | (byte & 0x3F);
    if (--gScreen.Continuations == 0) Put(gScreen.Code);
    return;
  }
  gScreen.Continuations = 0;
  if (byte == 0x1B) {
    gScreen.State = Screen::kEscape;
  } else if (byte == '\r') {
    gScreen.Column = 0;
    gScreen.WrapPending = false;
  } else if (byte == '\n') {
    LineFeed();
    gScreen.WrapPending = false;
  } else if (byte == '\b') {
    if (gScreen.Column > 0) --gScreen.Column;
    gScreen.WrapPending = false;
  } else if (byte >= 0xC0) {
    gScreen.Continuations = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    gScreen.Code = byte & (0x3F >> gScreen.Continuations);
  } else if (byte >= 0x20 && byte < 0x80) {
    Put(byte);
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Starts argv in a new session whose controlling terminal is the pseudo-terminal's
// other end; returns the child's id and the master, or -1.
pid_t StartInTerminal(char** argv, int& master) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const char* name = ptsname(master);
  // Opened before the fork, so that the terminal is open from the start until the
  // program and its children have all closed it.
  int slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
  if (slave < 0) return -1;
  struct winsize size = {};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  ioctl(slave, TIOCSWINSZ, &size);
  pid_t pid = fork();
  if (pid != 0) {
    close(slave);
    return pid;
  }
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
  if (slave > 2) close(slave);
  close(master);
  execvp(argv[0], argv);
  std::fprintf(stderr, "screen_view: cannot start %s\n", argv[0]);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_view PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  for (auto& row : gScreen.Cells)
    for (char32_t& cell : row) cell = U' ';
  int master = -1;
  pid_t pid = StartInTerminal(argv + 1, master);
  if (pid < 0) {
    std::perror("screen_view: pseudo-terminal");
    return 127;
  }
  // Everything the program and its children draw, until the last of them lets go of
  // the terminal (the read then fails with EIO).
  unsigned char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) Feed(buffer[i]);
  }
  close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string out = "+" + std::string(kColumns, '-') + "+\n";
  std::string border = out;
  for (const auto& row : gScreen.Cells) {
    out += '|';
    for (char32_t cell : row) AppendUtf8(out, cell);
    out += "|\n";
  }
  out += border;
  std::fputs(out.c_str(), stdout);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
