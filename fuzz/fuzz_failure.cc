// RuntimeError for the fuzz targets: the program code's failure tests throw FuzzFailure,
// which the target catches and checks, instead of ending the process.
#include "fuzz_failure.h"

#include "runtime_error.h"

namespace common {

unsigned long FailurePosition(const std::source_location& site) { return site.line(); }

void RuntimeError(int error, std::source_location) { throw FuzzFailure{error}; }

void FailureReport(std::string_view, int status) { throw FuzzFailure{status}; }

}  // namespace common
