// A *.MSG message area: a directory holding one file N.msg per message, N the message
// number; by convention 1.msg is the tossers' high-water mark, so messages are numbered
// from 2.
#pragma once

#include <string>
#include <vector>

// Largest message number a stored message can carry here (the announcer reads it as a
// 32-bit number).
inline constexpr long long kMaxMessageNumber = 2147483647;
inline constexpr long long kFirstMessageNumber = 2;

// The host path of the area named by a DOS or host name, resolved like every name of
// the system. Returns "" on success, else why it is no message area (missing, not a
// directory).
std::string FindMessageArea(const std::string& name, std::string& host_dir);

// The largest N of the entries named N.MSG (digits, then ".msg" in any case) in host_dir,
// 0 when there are none. Returns "" on success, else what went wrong (the directory
// unreadable, a number above kMaxMessageNumber).
std::string HighestMessageNumber(const std::string& host_dir, long long& highest);

// Writes each of files (the bytes of one message each) as the next free message file
// "N.msg" after highest, from kFirstMessageNumber on, each created exclusively (a name
// taken meanwhile is skipped, nothing is ever overwritten). All or nothing: when a
// create or a write fails, every file this call made is removed again. Returns "" on
// success (numbers then holds each file's number), else what went wrong.
std::string PostMessages(const std::string& host_dir, long long highest,
                         const std::vector<std::string>& files,
                         std::vector<long long>& numbers);
