// What the console and the keyboard share, and the line editor's step for tests.
// Internal to the platform layer; programs use console.h and keyboard.h.
#pragma once

namespace common {

// The descriptor of the controlling terminal opened by ConsoleInit, -1 when there is
// none (no ConsoleInit yet, or no terminal).
int ConsoleTerminal();

// Switches the terminal's echo off (line mode and Ctrl-C as a signal stay), so that keys
// typed while the program is not reading them do not land on the drawn screen. Only for
// the terminal's foreground process; restored by KeyboardRestore.
void KeyboardQuiet();

// Puts the terminal back into the mode it had before ConsoleInit. Safe to call
// any number of times and from a signal handler; does nothing when the mode was never
// changed.
void KeyboardRestore();

// While the keyboard is raw (Ctrl-C a byte, not a signal): takes in what has been typed
// without waiting and tells whether a Ctrl-C is among it (a Ctrl-Z among it stops the
// program at once). False in every other mode.
bool KeyboardBreakTyped();

// Draws at once when the terminal changed under the screen (a new size, a continue
// after a stop); for the key reads, which wait without drawing.
void ConsoleCatchUp();

// How many times the program has been continued after a stop.
int ConsoleResumes();

// The mode the keyboard has set at this moment (kKeyboardUnchanged: the terminal's own),
// and setting it again after the restore of a stop. After a real stop (resumed) the
// mode the terminal has now is taken as the one to restore at the end, and keys typed
// meanwhile are dropped. Both safe in a signal handler; the second acts only for the
// terminal's foreground process.
enum KeyboardMode { kKeyboardUnchanged, kKeyboardQuiet, kKeyboardRaw };
int KeyboardModeNow();
void KeyboardReenter(int mode, bool resumed);

// Writes text into the model without acting on a pending Ctrl-Break (for BreakExit).
void ConsoleWriteModel(const char* text, int length);

inline constexpr int kLineLimit = 126;  // characters one line may take

// The line being read by ReadConsoleLine.
struct LineEdit {
  char Chars[kLineLimit] = {};
  int Length = 0;
};

// Applies one key to the line and the screen: a character is taken and echoed (while
// fewer than kLineLimit are held), 8 erases the last one, 27 the whole line, 13 writes
// a line end and returns true. Every other key (0 for a two-code key whose scan code
// was consumed, control keys) changes nothing.
bool LineEditKey(LineEdit& edit, int key);

}  // namespace common
