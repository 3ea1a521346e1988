// What every stand-in for an outside program does first: it appends how it was called
// to CALLS.LOG in its current directory, so that tests can see which programs ran, in
// which order, with which arguments. Test-only.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kCallsLog = "CALLS.LOG";

// Appends one line to CALLS.LOG: name, then each argument in square brackets after a
// blank, then LF. Returns false when the record cannot be written.
bool RecordCall(std::string_view name, int argc, char** argv);

// The whole content of a host file ("" when it cannot be read), and whether it exists.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes bytes to a host file, creating it or replacing what it held; appends when
// append is true.
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool append);
