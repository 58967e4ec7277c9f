// Non-cryptographic hashes of byte strings. The values are part of stored data: the routing
// tile store names its tiles with Hash64 written as 16 lower-case hex digits, so every function
// here must keep its exact value. Multi-byte loads are little-endian and unaligned; all
// arithmetic wraps. Thread-safe: pure functions.
#ifndef ZUD_UTIL_HASH_HASH_H_
#define ZUD_UTIL_HASH_HASH_H_

#include <cstddef>
#include <cstdint>
#include <utility>

namespace zud {

// The general 64-bit string hash.
uint64_t Hash64(const char* bytes, size_t length);
// Its variant for long strings (equal to Hash64 xor 70 for lengths up to 32 and 97 to 256).
uint64_t Hash64A(const char* bytes, size_t length);
// Seeded hash over 24-byte chunks; the seed itself for an empty string.
uint64_t Hash64StringWithSeed(const char* bytes, size_t length, uint64_t seed);
// 32-bit hash over 12-byte chunks with a fixed seed; 314159265 for an empty string.
uint32_t Hash32String(const char* bytes, size_t length);
// The bucket of a key in a table of `bucket_count` (> 0) buckets.
inline size_t StringHashBucket(const char* bytes, size_t length, size_t bucket_count) {
  return Hash32String(bytes, length) % bucket_count;
}

// Building blocks, also used by the hashes of other modules.
uint64_t HashMix16(uint64_t u, uint64_t v, uint64_t mul);
// Mixes the 32 bytes at p into (a, b).
std::pair<uint64_t, uint64_t> PairHash32(const char* p, uint64_t a, uint64_t b);
// Bob Jenkins' lookup2 (32-bit) and lookup8 (64-bit) mixes, in place.
void JenkinsMix32(uint32_t& a, uint32_t& b, uint32_t& c);
void JenkinsMix64(uint64_t& a, uint64_t& b, uint64_t& c);
// Multiplicative chunk hashes: 2-byte units with the primes above 2^16, 4-byte units with the
// primes above 2^32; a short last unit is zero-padded at the top.
uint32_t ChunkHash16(const char* bytes, size_t n, uint32_t h);
uint64_t ChunkHash32(const char* bytes, size_t n, uint64_t h);

}  // namespace zud

#endif  // ZUD_UTIL_HASH_HASH_H_
