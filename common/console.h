// The text console: an 80x25 screen model with the DOS console's wrap and scroll rules,
// drawn lazily on the controlling terminal (/dev/tty) in UTF-8, never on standard output.
// Rows and columns count from 1. Every operation here first acts on a pending
// Ctrl-Break ("^C", a line end, terminal restored, exit 255).
//
// Before the first frame, what the terminal shows is scrolled up into its scrollback
// (line ends, as the text of a shell would scroll), so nothing of the user's is
// overwritten. The screen is then drawn from the terminal's top left corner by
// overwriting what is there, never by clearing the screen (a terminal may keep a copy of
// every cleared screen). A terminal smaller than 80x25 shows what fits, with a notice on
// its last row; with fewer rows than 25 the rows shown follow the cursor (its row and
// the row last written in view, the top rows giving way first). At the end its notice
// stays, and every row of text it never showed whole is written below it once, before
// the children's messages. A larger terminal shows the whole screen with nothing below
// it. A new size is drawn at once, also while a key is awaited. Ctrl-Z or SIGTSTP gives
// the terminal its mode back and stops the program; once continued, the console's mode
// is taken again, keys typed meanwhile are dropped and the whole screen is drawn again.
// At the end the terminal's cursor goes to a fresh line below the last row that shows
// text (below the notice in a smaller terminal).
#pragma once

#include <string_view>

namespace common {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct ScreenCell {
  unsigned char Char = ' ';  // code page 437
  bool High = false;         // intensity bit
};

// Sets up the console: the model, the terminal if there is one, the handlers that restore
// the terminal on every way out (exit, failure rule, signals) and SIGINT as Ctrl-Break.
// Until the end the terminal does not echo typed keys (they would land on the screen).
void ConsoleInit();

void ClearScreen();      // every cell blank in the current intensity; cursor to 1,1
void ClearToEndOfRow();  // from the cursor to column 80 of its row
void GotoXY(int column, int row);  // ignored outside the screen
int WhereX();
int WhereY();
void HighIntensity();
void LowIntensity();

// Writes code page 437 text at the cursor: past column 80 it goes on at column 1 of the
// next row, and past row 25 the screen scrolls up one row. Control bytes are shown as
// their code page 437 symbols, except that CR and LF act as the console's CR and LF.
void ConsoleWrite(std::string_view text);
// GotoXY(column, row), then ConsoleWrite(text), as one operation: for a text written
// at one place again and again. In a terminal with fewer rows than the screen, the rows
// shown follow the cursor and the row last written by ConsoleWrite or ConsoleWriteLine,
// not such a field (so the announcer's last log line stays in view beside its name).
void ConsoleWriteAt(int column, int row, std::string_view text);
// text, then a line end: column 1 of the next row, scrolling on row 25.
void ConsoleWriteLine(std::string_view text = {});

// The model, for tests and for drawing.
const ScreenCell& CellAt(int column, int row);

// Draws what changed since the last draw, now, and places the terminal cursor.
void ConsoleDraw();

// Around a child program: before it, the screen is drawn and the terminal handed over
// in the mode it had when the program started; after it, the console's own mode is
// taken back, and the next draw shows the whole model again.
void ConsoleBeforeChild();
void ConsoleAfterChild();

// Where a child program's descriptor fd (standard output or error) is to go: when fd is
// the console's terminal, a file of the console's that keeps what the children write,
// shown below the screen at the end, so that no draw of the screen covers it. fd itself
// otherwise (no terminal, a redirection), or when no such file can be made.
int ConsoleChildOutput(int fd);

// Draws, takes the cursor to a fresh line below the last row that shows text, restores
// the terminal's mode and writes what the children wrote for the terminal. Safe to call
// more than once and from the exit paths.
void ConsoleShutdown();

// The end with the failure report: when standard output is the console's terminal and
// the screen has been drawn, the report is written into the model at the cursor, where
// it stands on the terminal, and true is returned. Otherwise false, and the caller
// writes it to standard output (a file, a pipe, or the terminal where the shell left
// its cursor when nothing was drawn). Either way the console ends as ConsoleShutdown.
bool ConsoleShutdownWithReport(std::string_view report);

// Draws at once when the terminal changed under the screen (a new size, a continue
// after a stop); for the key reads, which wait without drawing.
void ConsoleCatchUp();

// How many times the program has been continued after a stop.
int ConsoleResumes();

// Acts on a pending Ctrl-Break; called by every console and keyboard operation.
void CheckBreak();

// Ctrl-Break now: "^C" and a line end at the cursor, drawn, terminal restored, exit 255.
[[noreturn]] void BreakExit();

}  // namespace common
