// The failure rule: a failed file operation ends the program at once.
#pragma once

#include <source_location>
#include <string_view>

namespace common {

// Writes "Runtime error NNN at XXXX:YYYY." CR LF on standard output at the cursor
// (the console drawn first, the terminal restored) and exits with status error. No file
// is flushed. The position names the test site: each call site has its own.
[[noreturn]] void RuntimeError(
    int error, std::source_location site = std::source_location::current());

// Ends the program like RuntimeError, with text (one line, CR LF added) as its report
// and status as its exit status: for the failures that are no failed file operation.
[[noreturn]] void FailureReport(std::string_view text, int status);

// The failure test that follows every file operation: error 0 goes on, any other
// number ends the run through RuntimeError with this call site's position.
inline void Check(int error,
                  std::source_location site = std::source_location::current()) {
  if (error != 0) RuntimeError(error, site);
}

// The "XXXX:YYYY" position of a test site (exposed for tests).
unsigned long FailurePosition(const std::source_location& site);
// The XXXX of the positions in a source file, named by its base name ("snapshot.cc").
unsigned FailureSegment(std::string_view file_name);

}  // namespace common
