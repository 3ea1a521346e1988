// The "> FILE" of a command line: standard output sent to a file.
#pragma once

#include <string_view>

namespace doscmd {

// Creates (or truncates; with append, opens at its end) the file that the DOS name
// target names and makes it standard output. A read-only file (no owner write
// permission) is refused for every user, as on DOS. Returns 0, or the DOS error number
// (2, 3, 5, ...) when the file cannot be made; standard output is then unchanged.
int RedirectOutput(std::string_view target, bool append);

}  // namespace doscmd
