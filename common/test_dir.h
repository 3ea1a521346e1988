// Scratch files for the common tests: the harness's helpers, and the size on disk.
#pragma once

#include <sys/stat.h>

#include <string>

#include "term_harness.h"

namespace common {

inline std::string NewTestDir() { return MakeTempDir("common-test"); }

inline long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace common
