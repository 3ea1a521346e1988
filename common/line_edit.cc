#include "line_edit.h"

#include <string_view>

#include "console.h"
#include "keyboard.h"

namespace common {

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
  DropScanCode();
  LineEdit edit;
  for (;;) {
    int key = ReadKey();
    if (key == 0) ReadKey();  // the scan code: function and cursor keys put nothing in
    if (LineEditKey(edit, key)) break;
  }
  StoreText(line, std::string_view(edit.Chars, static_cast<std::size_t>(edit.Length)));
}

}  // namespace common
