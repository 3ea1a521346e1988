// A *.MSG message area: a directory holding one file N.msg per message, N the message
// number; by convention 1.msg is the tossers' high-water mark, so messages are numbered
// from 2.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

// Largest message number a stored message can carry here (the announcer reads it as a
// 32-bit number).
inline constexpr long long kMaxMessageNumber = 2147483647;
inline constexpr long long kFirstMessageNumber = 2;
// Largest number an import gives a message: the readers and tossers of *.MSG areas keep
// message numbers (crashmail its high-water mark) in 16 bits.
inline constexpr long long kLastPostedNumber = 65535;

// The number the next message is posted after, as the HIGH program reports it: the
// highest number in use, and never below the high-water mark's 1, so that the numbers
// an announcer gives from it are the area's own from the first message on.
inline long long NumberPostedAfter(long long highest) {
  return highest < kFirstMessageNumber - 1 ? kFirstMessageNumber - 1 : highest;
}

// The number of a message file's name N.MSG (digits, then ".msg" in any case), or -1
// for any other name; numbers too large for a long long saturate above
// kMaxMessageNumber.
long long MessageNumberOfName(std::string_view name);

// The host path of the area named by a DOS or host name, resolved like every name of
// the system. Returns "" on success, else why it is no message area (missing, not a
// directory).
std::string FindMessageArea(const std::string& name, std::string& host_dir);

// The largest N of the entries named N.MSG (digits, then ".msg" in any case) in host_dir,
// 0 when there are none. Returns "" on success, else what went wrong (the directory
// unreadable, a number above kMaxMessageNumber).
std::string HighestMessageNumber(const std::string& host_dir, long long& highest);

// A message file of an area: its number and its name as the directory holds it.
struct MessageFile {
  long long Number = 0;
  std::string Name;
};

// The message files of the area in host_dir, from kFirstMessageNumber on (1.msg is the
// high-water mark, no message), by number (files of one number by name). Only reads the
// directory. Returns "" on success, else what went wrong (the directory unreadable).
std::string ListMessageFiles(const std::string& host_dir,
                             std::vector<MessageFile>& files);

// Takes the area's lock, an flock of its directory that lock_fd holds until it is
// closed, so that one import at a time posts into the area and the leftovers of one that
// was cut off are known to be such. Waits up to wait_seconds for another import to end.
// Returns "" on success, else what went wrong (lock_fd is then -1).
std::string LockMessageArea(const std::string& host_dir, int wait_seconds, int& lock_fd);

// With the area's lock: undoes what an import cut off by a kill or a power loss left,
// so that a later import of the same messages posts each of them once. Messages it had
// already put in place are removed again unless it had got as far as to commit them,
// and only where they still hold what it wrote (the digests its marker keeps): a file
// that another writer has written over since is left as it is. Its temporary files go.
// Returns "" on success (also when there was nothing to undo), else what went wrong.
std::string UndoCutImport(const std::string& host_dir);

// With the area's lock: writes each of files (the bytes of one message each) as the
// next free message file "N.msg" after NumberPostedAfter(highest). All or
// nothing, also when the program is killed at any point or the power fails: every
// message is first written under a temporary name that no *.MSG reader takes for a
// message (".msgimport-I.tmp", I its place in files) and synced, then each is linked to
// its N.msg (a name taken meanwhile is skipped, nothing is ever overwritten), and the
// marker ".msgimport-posting", made before the first temporary file, is removed as the
// commit. Before the commit each placed message is read back: one that another writer
// has written over (a tosser that takes no lock) fails the call. When a step fails,
// every message this call put in place that still holds what it wrote is removed
// again; a cut-off call is undone by UndoCutImport. No number beyond
// kLastPostedNumber is given: when none is left, the call fails with nothing written.
// Returns "" on success (numbers then holds each file's number), else what went wrong.
std::string PostMessages(const std::string& host_dir, long long highest,
                         const std::vector<std::string>& files,
                         std::vector<long long>& numbers);

}  // namespace msgbase
