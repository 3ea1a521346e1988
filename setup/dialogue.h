// The setup dialogue: its screens, the key pause, the answer prompt and the whole run.
#pragma once

#include "bounded_text.h"

namespace setup {

// Shows " Press a Key to Continue" on the cursor's row, waits for one key (no echo) and
// clears that row again, leaving the cursor at its column 1.
void PressAnyKey();

// Shows "-> " and reads one edited line into answer (its first 80 characters).
void AnswerPrompt(common::BoundedText<80>& answer);

// The whole run: creates UTINAMES.DEF, leads through the pages and questions, writes the
// name file and returns after the final screen. Its other ends (list not found, a bad
// line in the list) exit with status 0 themselves; a failed file operation ends it under
// the failure rule.
void RunSetup();

}  // namespace setup
