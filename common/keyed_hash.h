// A keyed hash for the programs' slot tables: with a key taken anew for each run, no set
// of names (uploads) can be made to meet in one slot. Nothing a run writes depends on
// the key. Beside it FNV-1a, the plain hash for values that must come out the same on
// every run and machine (DOS aliases, failure positions).
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// SipHash-1-3 of bytes under key: 64 bits, none foreseeable without the key.
std::uint64_t KeyedHash(std::string_view bytes, const std::uint64_t key[2]);

// A fresh key from the system's source of randomness (the clock and the process where
// there is none). Never fails.
void NewHashKey(std::uint64_t key[2]);

// FNV-1a (64 bits) of bytes, continuing from hash: 14695981039346656037 starts it.
std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes);

// FNV-1a (32 bits) of bytes, continuing from hash: 2166136261 starts it.
std::uint32_t Fnv1a32(std::uint32_t hash, std::string_view bytes);

}  // namespace common
