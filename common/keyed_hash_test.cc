// The keyed hash: the same bytes under the same key always give the same hash, and
// every byte, the length and the key reach it.

#include "keyed_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace common {

namespace {

TEST(KeyedHash, EveryByteTheLengthAndTheKeyCount) {
  const std::uint64_t key[2] = {0x0123456789abcdefull, 0xfedcba9876543210ull};
  std::set<std::uint64_t> seen;
  std::size_t made = 0;
  for (std::size_t length = 0; length <= 20; ++length) {
    std::string bytes(length, 'A');
    EXPECT_EQ(KeyedHash(bytes, key), KeyedHash(std::string(length, 'A'), key));
    seen.insert(KeyedHash(bytes, key));
    ++made;
    for (std::size_t i = 0; i < length; ++i) {
      std::string other = bytes;
      other[i] = static_cast<char>(0xC1);
      seen.insert(KeyedHash(other, key));
      ++made;
    }
  }
  EXPECT_EQ(seen.size(), made);
  const std::uint64_t other_key[2] = {key[0] ^ 1, key[1]};
  EXPECT_NE(KeyedHash("README  TXT", key), KeyedHash("README  TXT", other_key));
}

TEST(KeyedHash, EveryKeyIsNew) {
  std::uint64_t first[2] = {0, 0}, second[2] = {0, 0};
  NewHashKey(first);
  NewHashKey(second);
  EXPECT_FALSE(first[0] == second[0] && first[1] == second[1]);
}

}  // namespace

}  // namespace common
