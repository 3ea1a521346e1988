/*
 * Looks up the build directories afresh on each call, an environment variable winning unless it is
 * empty.
 */
#include "test_programs.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

std::string TestBinDir() {
  const char* value = getenv("TEST_BIN_DIR");
  if (value != nullptr && *value != '\0') return value;
  std::error_code ignored;
  // An unreadable link raises no exception and yields an empty string.
  return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
}

std::string BinDir() {
  const char* value = getenv("BIN_DIR");
  if (value != nullptr && *value != '\0') return value;
  // /b/tests gives /b/bin, but with a trailing slash, /b/tests/ gives /b/tests/bin.
  return std::filesystem::path(TestBinDir()).parent_path().string() + "/bin";
}

std::string SourceDir() { return BBS_SOURCE_DIR; }
