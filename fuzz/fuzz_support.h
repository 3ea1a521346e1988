// What several fuzz targets share: the input widened so that small inputs reach the edge
// of the 65536-byte read buffer, a text file over bytes in memory, and the text-file
// rules written out plainly as the reference the targets compare the program with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text_file.h"

// The bytes a target works on: the input after its first byte. When the first byte's top
// four bits are set, the second and third give a count and a filler byte, and that many
// fillers (65408 to 65550) stand in front of the rest after them, so that what follows
// lands at the read buffer's edge.
std::string WidenedInput(const std::uint8_t* data, std::size_t size);

// Opens file for reading over bytes (a memory file, no name). Aborts when it cannot.
void OpenBytes(common::TextFile& file, std::string_view bytes);

// The reference: what is left of bytes for reading, up to the first Ctrl-Z.
std::string_view TextContent(std::string_view bytes);

// The reference: the lines of a text content, each its characters up to the CR (the
// first 80 kept), a LF right after the CR belonging to the line end.
std::vector<std::string> TextLines(std::string_view content);

// The reference: the line at pos (its first 80 characters); pos moves past its end.
std::string NextTextLine(std::string_view content, std::size_t& pos);

// Ends the process with a message when a check fails, so that libFuzzer reports it.
void Require(bool holds, const char* what);

// Makes a scratch directory tag.XXXXXX (in /dev/shm where the machine has a tmpfs
// there, else in /tmp) holding an empty directory W, makes it the current directory and
// has it removed, with everything in it, when the fuzzer ends. Aborts when it cannot.
void EnterScratchDirectory(const char* tag);
