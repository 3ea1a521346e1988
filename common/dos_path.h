// DOS-style file names resolved on the host.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The host path for a DOS name: cut to its first 79 characters, backslashes become
// path separators, a leading drive "X:" names the host root, and every component that
// does not exist with its exact bytes is looked for: a component with code page 437
// characters above 127 first as its UTF-8 spelling; then, in one pass over its
// directory, as the first name (in byte order) equal to it ignoring the case of ASCII
// letters, else as the first UTF-8 name that converts to the same code page 437 text
// ignoring case (Cp437Capital), so that ÜBER in code page 437 finds a host directory
// über. A component with no match is kept as given.
std::string ResolvePath(std::string_view dos_name);

// The same host path with the last component (the one no separator follows) kept as
// given: only the directories on the way are looked for, never the last one's
// directory, so that naming a file beside many others costs no pass over them.
std::string ResolveDirectories(std::string_view dos_name);

}  // namespace common
