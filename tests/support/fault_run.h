// Runs of the real programs with one fault made for them: the preloaded fault library
// (fault_inject.cc) or a lowered resource limit (resource_limit.cc). Test-only.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_programs.h"

namespace fault_test {

// One fault of the preloaded library; an empty File means no fault.
struct Fault {
  std::string File;
  std::string Op;       // open, read, write, close, unlink
  std::string Errno;    // ENOSPC, EIO, EMFILE, EACCES, EROFS, ENOENT
  long Skip = 0;        // opens (deletes) of the file that pass before the fault is armed
  long long After = 0;  // bytes that pass on each armed descriptor
  long Times = 0;       // open, unlink: calls that fail before they pass again; 0: all
};

// The environment entries that preload the library with this fault. A program built
// with AddressSanitizer is told not to insist on being first in the library order.
inline std::vector<std::string> FaultEnv(const Fault& fault) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asan_options =
      asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  asan_options += "verify_asan_link_order=0";
  std::vector<std::string> env = {"ASAN_OPTIONS=" + asan_options};
  if (fault.File.empty()) return env;
  env.push_back("LD_PRELOAD=" + FaultLibrary());
  env.push_back("FAULT_FILE=" + fault.File);
  env.push_back("FAULT_OP=" + fault.Op);
  env.push_back("FAULT_ERRNO=" + fault.Errno);
  env.push_back("FAULT_SKIP=" + std::to_string(fault.Skip));
  env.push_back("FAULT_AFTER=" + std::to_string(fault.After));
  env.push_back("FAULT_TIMES=" + std::to_string(fault.Times));
  return env;
}

// The command line that runs program with a resource limit lowered: resource is
// "nofile" (open files), "fsize" (bytes of any one file) or "as" (bytes of memory);
// limit 0 lowers nothing.
inline std::vector<std::string> LimitedArgv(const std::string& program,
                                            const std::string& resource,
                                            long long limit) {
  if (limit == 0) return {program};
  return {ResourceLimitProgram(), resource, std::to_string(limit), program};
}

// What a file holds after a failed run when only whole buffers of block bytes (128 by
// default) reached it: the first bytes of complete, up to the last multiple of block
// not past written.
inline std::string Flushed(const std::string& complete, std::size_t written,
                           std::size_t block = 128) {
  std::size_t n = written / block * block;
  return complete.substr(0, n < complete.size() ? n : complete.size());
}

// Mounts an empty tmpfs on dir, in a mount namespace of this process (and of the
// programs it starts), so that it vanishes with it. False where mounting is not allowed.
inline bool MountTmpfs(const std::string& dir, const char* options) {
  static const bool kOwnNamespace =
      unshare(CLONE_NEWNS) == 0 &&
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (!kOwnNamespace) return false;
  std::filesystem::create_directories(dir);
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
}

inline bool RemountReadOnly(const std::string& dir) {
  return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Mounts dir again writable, with new options (a new size).
inline bool Remount(const std::string& dir, const char* options) {
  return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT, options) == 0;
}

}  // namespace fault_test
