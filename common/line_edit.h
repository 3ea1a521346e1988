// The line editor: a line read from the keyboard with echo on the console.
#pragma once

#include "bounded_text.h"

namespace common {

inline constexpr int kLineLimit = 126;  // characters one line may take

// Reads a line with echo and editing: Backspace erases the last character, Esc the
// whole line, function, cursor and control keys put nothing in, at most 126 characters
// are taken, Enter ends it and moves the cursor to column 1 of the next row. The first
// 80 characters are stored.
void ReadConsoleLine(BoundedText<80>& line);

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
