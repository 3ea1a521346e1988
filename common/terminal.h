// The controlling terminal, in one place: its descriptor (/dev/tty, opened once), the
// mode it had before the program changed it, the two modes the program sets (quiet: no
// echo; raw: keys one by one, Ctrl-C a byte) and the restore, its size, and the bytes
// typed on it that no key has been made of yet. Under both the console and the keyboard.
#pragma once

#include <string>

namespace common {

// Opens /dev/tty once; later calls do nothing.
void TerminalOpen();

// The descriptor of the controlling terminal, -1 when there is none (not opened yet, or
// no terminal). Safe in a signal handler.
int TerminalDescriptor();

// Where keys are read from: the terminal, or standard input when there is none.
int InputDescriptor();

// The terminal's size in columns and rows; both 0 when it is not known.
struct TerminalSize {
  int Columns = 0;
  int Rows = 0;
};
TerminalSize ReadTerminalSize();

// Switches the terminal's echo off (line mode and Ctrl-C as a signal stay), so that keys
// typed while the program is not reading them do not land on the drawn screen. Only for
// the terminal's foreground process, and only while the mode is the saved one.
void TerminalQuiet();

// Keys one by one, without echo, Ctrl-C a byte and not a signal; output processing stays
// as it was. Nothing when the terminal is raw already.
void TerminalRaw();

// Puts the terminal back into the mode it had before the program changed it. Safe to
// call any number of times and from a signal handler; does nothing when the mode was
// never changed.
void TerminalRestore();

// The mode set at this moment (kTerminalUnchanged: the terminal's own), and setting it
// again after the restore of a stop. After a real stop (resumed) the mode the terminal
// has now is taken as the one to restore at the end, and keys typed meanwhile are
// dropped. Both safe in a signal handler; the second acts only for the terminal's
// foreground process.
enum TerminalMode { kTerminalUnchanged, kTerminalQuiet, kTerminalRaw };
int TerminalModeNow();
void TerminalReenter(int mode, bool resumed);

// What has been read from the input and not yet taken as keys, and whether the input
// has ended.
struct TypedInput {
  std::string Pending;
  bool AtEnd = false;
};
TypedInput& TypedAhead();

// Reads once from the input what it holds (waiting when it holds nothing) and adds it
// to TypedAhead's Pending; a read of nothing marks the end of the input. Returns what
// read returned (-1 with errno on a failure).
long ReadTyped();

// While the terminal is raw (Ctrl-C a byte, not a signal): takes in what has been typed
// without waiting and tells whether a Ctrl-C is among it (a Ctrl-Z among it stops the
// program at once). False in every other mode.
bool BreakTyped();

}  // namespace common
