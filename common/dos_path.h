// DOS-style file names resolved on the host.
#pragma once

#include <string>
#include <string_view>

// The host path for a DOS name: cut to its first 79 characters, backslashes become
// path separators, a leading drive "X:" names the host root, and every component that
// does not exist with its exact case is matched case-insensitively (ASCII letters)
// against its directory's entries; a component with no match is kept as given.
std::string ResolvePath(std::string_view dos_name);
