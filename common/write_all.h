// Writing to a file descriptor that may take the bytes in parts.
#pragma once

#include <string_view>

namespace common {

// Writes all of bytes to fd, again after a signal and after a partial write; false with
// errno set when they could not all be written (a full disk, a closed output); a write
// that takes no byte counts as a full disk (ENOSPC).
bool WriteAll(int fd, std::string_view bytes);

// WriteAll at offset in fd (pwrite), leaving the file offset alone.
bool WriteAllAt(int fd, std::string_view bytes, long long offset);

}  // namespace common
