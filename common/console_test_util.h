// What the console's tests read back from the screen model.
#pragma once

#include <string>

#include "console.h"

namespace common {

// The model's text of one row (code page 437 bytes).
inline std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column)
    text.push_back(static_cast<char>(CellAt(column, row).Char));
  return text;
}

}  // namespace common
