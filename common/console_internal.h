// The keyboard's line editor step, for its tests. Internal to the platform layer;
// programs use keyboard.h.
#pragma once

namespace common {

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
