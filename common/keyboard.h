// The keyboard: keys read in raw mode from /dev/tty (standard input when there is no
// terminal). Function, cursor and Alt keys give two codes: 0, then the scan code at the
// next read. Enter is 13, Backspace 8, a lone Esc 27; typed UTF-8 becomes code page 437.
// Ctrl-C (0x03) is Ctrl-Break. The end of keyboard input is taken as Ctrl-Break. An
// escape sequence the keyboard does not know, invalid UTF-8 and a character that code
// page 437 lacks give no key at all.
#pragma once

namespace common {

// One key code, without echo and without Enter. The console is drawn first.
int ReadKey();

// Forgets the scan code of a two-code key whose 0 has been read: the next ReadKey
// reads a new key.
void DropScanCode();

}  // namespace common
