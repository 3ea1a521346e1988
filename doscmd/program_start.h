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

// Why FindProgram found nothing for word, as one message for standard error: the host
// path looked at and the system's reason ("/srv/bbs/uti/UTIIMPRT: No such file or
// directory", "/srv/bbs/uti/UTIIMPRT: Permission denied"), or, for a bare name, a file
// of that name in PATH that cannot be executed, or that none is there ("RESET: not found
// in PATH (/usr/bin:/bin)").
std::string WhyNotFound(std::string_view word);

// Runs the program at host_path in place of this process (execve), with argv (argv[0]
// included) and the inherited environment, descriptors, current directory and signal
// dispositions: its exit status, or the signal that ends it, is then the process's own.
// Returns only when it could not be started, with errno telling why.
void ExecProgram(const std::string& host_path, const std::vector<std::string>& argv);

}  // namespace doscmd
