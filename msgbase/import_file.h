// The message import file (FILEMESS.UTI) as the announcer writes it: messages one after
// the other, each 8 header lines (to, from, subject, number, "0", MM/DD/YY, HH:MM,
// "PRIVATE"), an optional "TEXT:" line, the body, and the line holding the single byte
// 0xFF. Text-file rules: CR ends a line, a LF right after it belongs to the line end,
// the first Ctrl-Z ends the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "stored_message.h"

namespace msgbase {

// The bounds of an import file: a line holds at most kMostLineLength characters, a
// message (its lines, each line end counted as one) at most kMostMessageLength. A file
// is read line by line, so that it can be of any length.
inline constexpr std::size_t kMostLineLength = 65535;
inline constexpr std::size_t kMostMessageLength = 1048576;

// Every message of the file's bytes as a stored message (Local, plus Private for
// "PRIVATE"; body lines ended by CR). The whole text is checked before anything is
// kept: returns "" on success, else what is wrong and on which line, and messages is
// then empty.
std::string ParseImportText(std::string_view bytes, std::vector<StoredMessage>& messages);

// Reads the messages of the import file name (a DOS or host name, resolved like every
// name; no regular file, such as a FIFO or a device, is read) under the text-file
// rules, checked as ParseImportText checks them. Returns 0 or the DOS error number of
// a failed read; when the file is read but refused, problem says why (messages then
// empty).
int ReadImportFile(std::string_view name, std::vector<StoredMessage>& messages,
                   std::string& problem);

}  // namespace msgbase
