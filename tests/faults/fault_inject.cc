// A fault-injection library for tests, preloaded into one program run (LD_PRELOAD). It
// makes one kind of call fail on one file, the way a full disk, a broken drive or a
// crowded process would, and leaves every other call alone. Test-only.
//
//   FAULT_FILE   base name of the file (as the program names it when it opens it)
//   FAULT_OP     open | read | write | close | unlink | rename | fsync | limit | statvfs
//   |
//                readdir | signal | crash
//                (rename: a rename whose source is the file fails; fsync: an fsync or
//                fdatasync of the file fails;
//                crash: counts the calls this library sees, of every kind, and at the
//                FAULT_AFTER-th one, before it is made, kills with SIGKILL the process
//                alone (FAULT_FILE "self") or its whole process group (FAULT_FILE
//                "tree"); for "tree" the programs it starts carry the library and count
//                on, in the 8-byte counter file FAULT_COUNTER that all of them share)
//                (statvfs: every free-space query fails, whatever FAULT_FILE says;
//                readdir: every directory read (readdir, getdents64) fails once
//                FAULT_AFTER entries have been read in the process, whatever
//                FAULT_FILE says;
//                signal: the first write to the file sends the process the signal
//                numbered FAULT_ERRNO, as a Ctrl-C or a kill in the middle of the
//                work, and then writes)
//                (limit: once the file is open, the open-file limit is lowered to the
//                descriptors in use, so that the kernel refuses the next open with
//                "too many open files"; programs started earlier keep their limit)
//   FAULT_ERRNO  ENOSPC, EIO, EMFILE, EACCES, EROFS, ENOENT (or a number)
//   FAULT_SKIP   opens (deletes, renames) of the file that pass untouched before the
//   fault is
//                armed; 0 when unset
//   FAULT_TIMES  open, unlink and rename: how many calls fail before they pass again; 0
//   (unset):
//                every call from then on
//   FAULT_AFTER  read and write: bytes that still pass on each armed descriptor before
//                the calls fail; a call that crosses the mark passes its part first,
//                as a disk that fills up takes the bytes that fit; 0 when unset
//
// A descriptor that dup2 or dup3 makes of an armed one is armed too, with the bytes
// passed so far (a redirected standard output).
//
// The constructor takes these variables and LD_PRELOAD out of the environment, so the
// programs the tested program starts run without the library.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum FaultOp {
  kNone,
  kOpen,
  kRead,
  kWrite,
  kClose,
  kUnlink,
  kLimit,
  kStatvfs,
  kReaddir,
  kSignal,
  kRename,
  kFsync,
  kCrash
};

constexpr int kMaxFd = 1024;

struct FaultPlan {
  char File[256] = {};
  FaultOp Op = kNone;
  int Errno = 0;
  long Skip = 0;
  long Times = 0;
  long long After = 0;
  long Opens = 0;              // matching opens seen
  long Unlinks = 0;            // matching deletes seen
  long Renames = 0;            // matching renames seen
  bool WholeTree = false;      // crash: the process group, not the process alone
  long long* Calls = nullptr;  // crash: the shared count of calls
  int Trace = -1;              // crash: where each counted call is noted
};

FaultPlan Plan;
bool Armed[kMaxFd];
long long Passed[kMaxFd];  // bytes passed on an armed descriptor

int ErrnoByName(const char* name) {
  struct Named {
    const char* Name;
    int Value;
  };
  static const Named kNames[] = {
      {"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EMFILE", EMFILE},
      {"EACCES", EACCES}, {"EROFS", EROFS},   {"ENOENT", ENOENT},
      {"EPERM", EPERM},   {"ENFILE", ENFILE}, {"EDQUOT", EDQUOT}};
  for (const Named& n : kNames)
    if (std::strcmp(n.Name, name) == 0) return n.Value;
  return std::atoi(name);
}

FaultOp OpByName(const char* name) {
  if (std::strcmp(name, "open") == 0) return kOpen;
  if (std::strcmp(name, "read") == 0) return kRead;
  if (std::strcmp(name, "write") == 0) return kWrite;
  if (std::strcmp(name, "close") == 0) return kClose;
  if (std::strcmp(name, "unlink") == 0) return kUnlink;
  if (std::strcmp(name, "limit") == 0) return kLimit;
  if (std::strcmp(name, "statvfs") == 0) return kStatvfs;
  if (std::strcmp(name, "readdir") == 0) return kReaddir;
  if (std::strcmp(name, "signal") == 0) return kSignal;
  if (std::strcmp(name, "rename") == 0) return kRename;
  if (std::strcmp(name, "fsync") == 0) return kFsync;
  if (std::strcmp(name, "crash") == 0) return kCrash;
  return kNone;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void TakePlan() {
  const char* file = std::getenv("FAULT_FILE");
  const char* op = std::getenv("FAULT_OP");
  const char* error = std::getenv("FAULT_ERRNO");
  const char* skip = std::getenv("FAULT_SKIP");
  const char* after = std::getenv("FAULT_AFTER");
  const char* times = std::getenv("FAULT_TIMES");
  if (file != nullptr && op != nullptr && error != nullptr) {
    std::strncpy(Plan.File, file, sizeof Plan.File - 1);
    Plan.Op = OpByName(op);
    Plan.Errno = ErrnoByName(error);
    Plan.Skip = skip != nullptr ? std::atol(skip) : 0;
    Plan.After = after != nullptr ? std::atoll(after) : 0;
    Plan.Times = times != nullptr ? std::atol(times) : 0;
  }
  if (Plan.Op == kCrash) {
    Plan.WholeTree = std::strcmp(Plan.File, "tree") == 0;
    const char* counter = std::getenv("FAULT_COUNTER");
    int fd = counter != nullptr ? Next<int (*)(const char*, int, ...)>("open")(
                                      counter, O_RDWR | O_CLOEXEC)
                                : -1;
    void* shared = fd >= 0 ? mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE,
                                  MAP_SHARED, fd, 0)
                           : MAP_FAILED;
    if (fd >= 0) Next<int (*)(int)>("close")(fd);
    if (const char* trace = std::getenv("FAULT_TRACE"))
      Plan.Trace = Next<int (*)(const char*, int, ...)>("open")(
          trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (shared == MAP_FAILED) {
      Plan.Op = kNone;
    } else {
      Plan.Calls = static_cast<long long*>(shared);
      // The programs started from here carry the library and count on.
      if (Plan.WholeTree) return;
    }
  }
  static const char* const kVariables[] = {"FAULT_FILE",    "FAULT_OP",    "FAULT_ERRNO",
                                           "FAULT_SKIP",    "FAULT_AFTER", "FAULT_TIMES",
                                           "FAULT_COUNTER", "FAULT_TRACE", "LD_PRELOAD"};
  for (const char* name : kVariables) unsetenv(name);
}

// crash: counts one call and kills at the chosen one. With FAULT_TRACE naming a file,
// each call counted is noted there ("number name pid").
void Count(const char* name) {
  if (Plan.Op != kCrash) return;
  long long call = __atomic_add_fetch(Plan.Calls, 1, __ATOMIC_SEQ_CST);
  if (Plan.Trace >= 0) {
    char line[96];
    int n = snprintf(line, sizeof line, "%lld %s %d\n", call, name, getpid());
    if (n > 0) Next<ssize_t (*)(int, const void*, size_t)>("write")(Plan.Trace, line, n);
  }
  if (call != Plan.After) return;
  if (Plan.WholeTree) kill(0, SIGKILL);
  raise(SIGKILL);
}

bool NamesTheFile(const char* path) {
  if (Plan.Op == kNone || path == nullptr) return false;
  const char* base = std::strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  return std::strcmp(base, Plan.File) == 0;
}

// Whether the count-th matching call (from 1) of an open or a delete fails.
bool CallFails(long count) {
  return count > Plan.Skip && (Plan.Times == 0 || count <= Plan.Skip + Plan.Times);
}

// Before an open of path: true when this open is to fail.
bool OpenFails(const char* path, bool& arm) {
  arm = false;
  if (!NamesTheFile(path)) return false;
  ++Plan.Opens;
  if (Plan.Op == kOpen) return CallFails(Plan.Opens);
  if (Plan.Opens <= Plan.Skip) return false;
  arm = true;
  return false;
}

int AfterOpen(int fd, bool arm) {
  if (fd >= 0 && arm && Plan.Op == kLimit) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      limit.rlim_cur = static_cast<rlim_t>(fd) + 1;
      setrlimit(RLIMIT_NOFILE, &limit);
    }
  }
  if (fd >= 0 && fd < kMaxFd) {
    Armed[fd] = arm;
    Passed[fd] = 0;
  }
  return fd;
}

// new_fd, a copy of old_fd, is armed as old_fd is.
int CopyArm(int old_fd, int new_fd) {
  if (new_fd >= 0 && new_fd < kMaxFd && old_fd >= 0 && old_fd < kMaxFd &&
      new_fd != old_fd) {
    Armed[new_fd] = Armed[old_fd];
    Passed[new_fd] = Passed[old_fd];
  }
  return new_fd;
}

bool IsArmed(int fd, FaultOp op) {
  return fd >= 0 && fd < kMaxFd && Armed[fd] && Plan.Op == op;
}

// How many of count bytes may still pass on an armed descriptor (0: fail now).
size_t Allowance(int fd, size_t count) {
  long long left = Plan.After - Passed[fd];
  if (left <= 0) return 0;
  return static_cast<unsigned long long>(left) < count ? static_cast<size_t>(left)
                                                       : count;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);

int DoOpen(const char* name, const char* path, int flags, mode_t mode) {
  Count(name);
  bool arm;
  if (OpenFails(path, arm)) {
    errno = Plan.Errno;
    return -1;
  }
  return AfterOpen(Next<OpenFn>(name)(path, flags, mode), arm);
}

int DoOpenAt(const char* name, int dir, const char* path, int flags, mode_t mode) {
  Count(name);
  bool arm;
  if (OpenFails(path, arm)) {
    errno = Plan.Errno;
    return -1;
  }
  return AfterOpen(Next<OpenAtFn>(name)(dir, path, flags, mode), arm);
}

mode_t ModeArgument(int flags, va_list args) {
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
    return static_cast<mode_t>(va_arg(args, int));
  return 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return DoOpen("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return DoOpen("open64", path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return DoOpenAt("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return DoOpenAt("openat64", dir, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  return DoOpen("open", path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode) {
  return DoOpen("open64", path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int dup2(int old_fd, int new_fd) {
  static auto next = Next<int (*)(int, int)>("dup2");
  return CopyArm(old_fd, next(old_fd, new_fd));
}

int dup3(int old_fd, int new_fd, int flags) {
  static auto next = Next<int (*)(int, int, int)>("dup3");
  return CopyArm(old_fd, next(old_fd, new_fd, flags));
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  Count("read");
  if (IsArmed(fd, kRead) && count > 0) {
    size_t allowed = Allowance(fd, count);
    if (allowed == 0) {
      errno = Plan.Errno;
      return -1;
    }
    ssize_t n = next(fd, buffer, allowed);
    if (n > 0) Passed[fd] += n;
    return n;
  }
  return next(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  Count("write");
  if (IsArmed(fd, kSignal)) {
    Armed[fd] = false;
    Plan.Op = kNone;
    raise(Plan.Errno);
  }
  if (IsArmed(fd, kWrite) && count > 0) {
    size_t allowed = Allowance(fd, count);
    if (allowed == 0) {
      errno = Plan.Errno;
      return -1;
    }
    ssize_t n = next(fd, buffer, allowed);
    if (n > 0) Passed[fd] += n;
    return n;
  }
  return next(fd, buffer, count);
}

int close(int fd) {
  static auto next = Next<int (*)(int)>("close");
  Count("close");
  bool fails = IsArmed(fd, kClose);
  if (fd >= 0 && fd < kMaxFd) Armed[fd] = false;
  int result = next(fd);
  if (fails) {
    // The descriptor is gone either way, as after a close that reports an I/O error.
    errno = Plan.Errno;
    return -1;
  }
  return result;
}

int unlink(const char* path) {
  static auto next = Next<int (*)(const char*)>("unlink");
  Count("unlink");
  if (Plan.Op == kUnlink && NamesTheFile(path) && CallFails(++Plan.Unlinks)) {
    errno = Plan.Errno;
    return -1;
  }
  return next(path);
}

int unlinkat(int dir, const char* path, int flags) {
  static auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  Count("unlinkat");
  if (Plan.Op == kUnlink && NamesTheFile(path) && CallFails(++Plan.Unlinks)) {
    errno = Plan.Errno;
    return -1;
  }
  return next(dir, path, flags);
}

int statvfs(const char* path, struct statvfs* result) {
  static auto next = Next<int (*)(const char*, struct statvfs*)>("statvfs");
  if (Plan.Op == kStatvfs) {
    errno = Plan.Errno;
    return -1;
  }
  return next(path, result);
}

int statvfs64(const char* path, struct statvfs64* result) {
  static auto next = Next<int (*)(const char*, struct statvfs64*)>("statvfs64");
  if (Plan.Op == kStatvfs) {
    errno = Plan.Errno;
    return -1;
  }
  return next(path, result);
}

// Directory entries read so far, for the readdir fault.
static long long EntriesRead = 0;

dirent* readdir(DIR* dir) {
  static auto next = Next<dirent* (*)(DIR*)>("readdir");
  Count("readdir");
  if (Plan.Op == kReaddir && EntriesRead >= Plan.After) {
    errno = Plan.Errno;
    return nullptr;
  }
  ++EntriesRead;
  return next(dir);
}

dirent64* readdir64(DIR* dir) {
  static auto next = Next<dirent64* (*)(DIR*)>("readdir64");
  Count("readdir64");
  if (Plan.Op == kReaddir && EntriesRead >= Plan.After) {
    errno = Plan.Errno;
    return nullptr;
  }
  ++EntriesRead;
  return next(dir);
}

// The same for a program that reads the entries in batches: a batch that crosses the
// mark passes the entries before it, and the next read fails.
ssize_t getdents64(int fd, void* buffer, size_t size) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("getdents64");
  Count("getdents64");
  if (Plan.Op == kReaddir && EntriesRead >= Plan.After) {
    errno = Plan.Errno;
    return -1;
  }
  ssize_t n = next(fd, buffer, size);
  if (n <= 0 || Plan.Op != kReaddir) return n;
  ssize_t pos = 0;
  while (pos < n && EntriesRead < Plan.After) {
    pos += reinterpret_cast<const dirent64*>(static_cast<char*>(buffer) + pos)->d_reclen;
    ++EntriesRead;
  }
  return pos;
}

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  Count("rename");
  if (Plan.Op == kRename && NamesTheFile(from) && CallFails(++Plan.Renames)) {
    errno = Plan.Errno;
    return -1;
  }
  return next(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  Count("renameat");
  if (Plan.Op == kRename && NamesTheFile(from) && CallFails(++Plan.Renames)) {
    errno = Plan.Errno;
    return -1;
  }
  return next(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to,
              unsigned flags) {
  static auto next =
      Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  Count("renameat2");
  if (Plan.Op == kRename && NamesTheFile(from) && CallFails(++Plan.Renames)) {
    errno = Plan.Errno;
    return -1;
  }
  return next(from_dir, from, to_dir, to, flags);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  Count("pwrite");
  return next(fd, buffer, count, offset);
}

int ftruncate(int fd, off_t length) {
  static auto next = Next<int (*)(int, off_t)>("ftruncate");
  Count("ftruncate");
  return next(fd, length);
}

int link(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("link");
  Count("link");
  return next(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  Count("linkat");
  return next(from_dir, from, to_dir, to, flags);
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  Count("fsync");
  if (IsArmed(fd, kFsync)) {
    errno = Plan.Errno;
    return -1;
  }
  return next(fd);
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  Count("fdatasync");
  if (IsArmed(fd, kFsync)) {
    errno = Plan.Errno;
    return -1;
  }
  return next(fd);
}

int flock(int fd, int operation) {
  static auto next = Next<int (*)(int, int)>("flock");
  Count("flock");
  return next(fd, operation);
}

}  // extern "C"
