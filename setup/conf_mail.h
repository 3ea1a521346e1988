// The check of RBBS's conference mail list: every line names a user file and a message
// file, split at its first comma, and both must exist.
#pragma once

#include "bounded_text.h"

namespace setup {

// Shows the check screen, opens the list at conf_path and tests its lines in order.
// Returns with the list closed when every line passed; at the first bad line it shows
// its report, closes the list and UTINAMES.DEF and exits with status 0. A failed open or
// read of the list ends the run under the failure rule.
void CheckConfMail(const common::BoundedText<80>& conf_path);

}  // namespace setup
