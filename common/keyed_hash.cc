#include "keyed_hash.h"

#include <sys/random.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <exception>
#include <random>

namespace common {

namespace {

std::uint64_t RotateLeft(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

void SipRound(std::uint64_t v[4]) {
  v[0] += v[1];
  v[1] = RotateLeft(v[1], 13) ^ v[0];
  v[0] = RotateLeft(v[0], 32);
  v[2] += v[3];
  v[3] = RotateLeft(v[3], 16) ^ v[2];
  v[0] += v[3];
  v[3] = RotateLeft(v[3], 21) ^ v[0];
  v[2] += v[1];
  v[1] = RotateLeft(v[1], 17) ^ v[2];
  v[2] = RotateLeft(v[2], 32);
}

// The count bytes at bytes (at most 8) as a number, the first the lowest: one load where
// the machine keeps numbers so.
std::uint64_t LittleEndianWord(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, count);
  } else {
    for (std::size_t k = count; k-- > 0;)
      word = (word << 8) | static_cast<unsigned char>(bytes[k]);
  }
  return word;
}

void Compress(std::uint64_t v[4], std::uint64_t m) {
  v[3] ^= m;
  SipRound(v);
  v[0] ^= m;
}

}  // namespace

std::uint64_t KeyedHash(std::string_view bytes, const std::uint64_t key[2]) {
  std::uint64_t v[4] = {key[0] ^ 0x736f6d6570736575ull, key[1] ^ 0x646f72616e646f6dull,
                        key[0] ^ 0x6c7967656e657261ull, key[1] ^ 0x7465646279746573ull};
  std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8)
    Compress(v, LittleEndianWord(bytes.data() + i, 8));
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
  if (whole < bytes.size())
    last |= LittleEndianWord(bytes.data() + whole, bytes.size() - whole);
  Compress(v, last);
  v[2] ^= 0xFF;
  SipRound(v);
  SipRound(v);
  SipRound(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

void NewHashKey(std::uint64_t key[2]) {
  // One system call. std::random_device asks the processor what it has (CPUID) and
  // draws with RDRAND: in a virtual machine, which may emulate both, some 100 us a key.
  // It is kept for a system without getrandom, or before the kernel's pool is ready.
  std::uint64_t drawn[2];
  if (getrandom(drawn, sizeof drawn, GRND_NONBLOCK) ==
      static_cast<ssize_t>(sizeof drawn)) {
    key[0] = drawn[0];
    key[1] = drawn[1];
    return;
  }
  try {
    std::random_device random;
    for (int i = 0; i < 2; ++i)
      key[i] = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  } catch (const std::exception&) {
    key[0] ^= static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    key[1] ^= static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull;
  }
}

namespace {

template <typename Word>
Word Fnv1aWith(Word prime, Word hash, std::string_view bytes) {
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= prime;
  }
  return hash;
}

}  // namespace

std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
  return Fnv1aWith<std::uint64_t>(1099511628211ull, hash, bytes);
}

std::uint32_t Fnv1a32(std::uint32_t hash, std::string_view bytes) {
  return Fnv1aWith<std::uint32_t>(16777619u, hash, bytes);
}

}  // namespace common
