// The run state of the setup utility: the answers and the open name file, held for the
// length of one run.
#pragma once

#include "bounded_text.h"
#include "text_file.h"

namespace setup {

// The name of TRELLIUM's name file, in the current directory.
inline constexpr char kNameFileName[] = "UTINAMES.DEF";

// The conference mail list's path as typed; upper-cased in place once it has passed the
// existence test.
extern common::BoundedText<80> ConfPath;
// The sysop's full name, upper-cased once read.
extern common::BoundedText<80> FullName;
// The sysop's remote login name, upper-cased once read.
extern common::BoundedText<80> RemoteName;
// UTINAMES.DEF, created empty at the start and open for writing until the run ends.
extern common::TextFile NameFile;

}  // namespace setup
