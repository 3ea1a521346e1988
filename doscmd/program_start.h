// Finding and starting a program: directly, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

// The host path of the program that word names: a word with '/', '\' or a drive letter
// is a DOS or host path (resolved like every DOS name); any other word is looked up in
// the directories of PATH only (in order, empty entries skipped): the name as given in
// any of them first, then the name matched ignoring case. The file must be a regular
// file (links followed) that may be executed. Returns "" when there is none.
std::string FindProgram(std::string_view word);

// Runs the program at host_path in place of this process (execve), with argv (argv[0]
// included) and the inherited environment, descriptors, current directory and signal
// dispositions: its exit status, or the signal that ends it, is then the process's own.
// Returns only when it could not be started.
void ExecProgram(const std::string& host_path, const std::vector<std::string>& argv);

}  // namespace doscmd
