// A keyed hash for the programs' slot tables: with a key taken anew for each run, no set
// of names (uploads) can be made to meet in one slot. Nothing a run writes depends on
// the key.
#pragma once

#include <cstdint>
#include <string_view>

// SipHash-1-3 of bytes under key: 64 bits, none foreseeable without the key.
std::uint64_t KeyedHash(std::string_view bytes, const std::uint64_t key[2]);

// A fresh key from the system's source of randomness (the clock and the process where
// there is none). Never fails.
void NewHashKey(std::uint64_t key[2]);
