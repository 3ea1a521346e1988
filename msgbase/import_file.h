// The message import file (FILEMESS.UTI) as the announcer writes it: messages one after
// the other, each 8 header lines (to, from, subject, number, "0", MM/DD/YY, HH:MM,
// "PRIVATE"), an optional "TEXT:" line, the body, and the line holding the single byte
// 0xFF. Text-file rules: CR ends a line, a LF right after it belongs to the line end,
// the first Ctrl-Z ends the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stored_message.h"

namespace msgbase {

// Every message of the file's bytes as a stored message (Local, plus Private for
// "PRIVATE"; body lines ended by CR). The whole text is checked before anything is
// kept: returns "" on success, else what is wrong and on which line, and messages is
// then empty.
std::string ParseImportText(std::string_view bytes, std::vector<StoredMessage>& messages);

// Reads the import file name (a DOS or host name, resolved like every name) under the
// text-file rules into bytes. Returns 0 or the DOS error number.
int ReadImportFile(std::string_view name, std::string& bytes);

}  // namespace msgbase
