// The top of every screen of the setup utility.
#pragma once

namespace setup {

// Clears the screen and draws the top of every screen (title on row 2, credit on row 3,
// both in high intensity); the cursor is left at column 1 of row 5 in low intensity.
void ShowBanner();

}  // namespace setup
