// Keys and key hashes of the caches the stores and the search index build on SimpleLRUCache.
//
// The hashes are fixed bit for bit (all arithmetic modulo 2^64); they only spread keys over
// buckets, so nothing stored depends on them. Thread-safe: pure functions.
#ifndef ZUD_UTIL_CACHE_LRU_KEY_HASHES_H_
#define ZUD_UTIL_CACHE_LRU_KEY_HASHES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/hash/hash.h"

namespace zud {

inline constexpr uint64_t kLruHashOffset = 0x170F50358B5D5BFull;
inline constexpr uint64_t kLruHashMultiplier = 0xC6A4A7935BD1E995ull;

constexpr uint64_t LruRotateRight(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Byte-string keys of the paint store's caches.
struct LruStringHash {
  size_t operator()(const std::string& k) const {
    return Hash64(k.data(), k.size()) + kLruHashOffset;
  }
};

// Key of the search index's block cache: the block's two words and the reader number.
struct LruWord3Key {
  uint64_t a;
  uint64_t b;
  uint64_t c;
  friend bool operator==(const LruWord3Key&, const LruWord3Key&) = default;
};

struct LruWord3Hash {
  size_t operator()(const LruWord3Key& k) const {
    const uint64_t m = kLruHashMultiplier;
    uint64_t h = LruRotateRight((k.a + kLruHashOffset) * m, 43);
    h = LruRotateRight((h + k.b) * m, 43);
    return kLruHashOffset + (h + k.c) * m;
  }
};

// Key of the search index's cache of loaded strings.
struct LruWord2Key {
  uint32_t a;
  uint32_t b;
  friend bool operator==(const LruWord2Key&, const LruWord2Key&) = default;
};

struct LruWord2Hash {
  size_t operator()(const LruWord2Key& k) const {
    return kLruHashOffset + k.b +
           LruRotateRight((static_cast<uint64_t>(k.a) + 109) * kLruHashMultiplier, 43);
  }
};

struct LruUint32Hash {
  size_t operator()(uint32_t k) const { return k + kLruHashOffset; }
};

// Hash of a tile coordinate from its first three fields: their product times 31^3 in signed
// 32-bit arithmetic (wrapping), widened with its sign.
constexpr uint64_t TileCoordinateHashValue(int32_t f1, int32_t f2, int32_t f3) {
  const uint32_t product =
      static_cast<uint32_t>(f1) * static_cast<uint32_t>(f2) * static_cast<uint32_t>(f3) * 29791u;
  return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(product)));
}

}  // namespace zud

#endif  // ZUD_UTIL_CACHE_LRU_KEY_HASHES_H_
