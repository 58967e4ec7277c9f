/*
 * Turns byte strings into 32-bit and 64-bit hashes by two separate schemes. Hash64 and Hash64A
 * choose a routine by length: short inputs are read as a few possibly overlapping words, long ones
 * run 64-byte blocks through a rolling state and then mix in the last 64 bytes. Hash32String and
 * Hash64StringWithSeed instead condense fixed-size chunks with prime multipliers and stir each
 * result into a running triple. No function keeps state between calls, so equal bytes, length and
 * seed give equal results. Any change to a constant, shift or statement order changes the hashes.
 */
#include "util/hash/hash.h"

#include <cstring>

namespace zud {
namespace {

// All three are odd, so multiplying by one modulo 2^64 loses no information. The multipliers
// derived below add only even amounts to them and so stay odd.
constexpr uint64_t K0 = 0xC3A5C85C97CB3127ULL;
constexpr uint64_t K1 = 0xB492B66FBE98F273ULL;
constexpr uint64_t K2 = 0x9AE16A3B2F90404FULL;

// Hash64 flips these bits of every result.
constexpr uint64_t kHash64Xor = 70;

// The sixteen smallest primes above 2^16 and above 2^32.
constexpr uint32_t kPrimes16[16] = {0x10001, 0x10003, 0x10007, 0x1000F, 0x10015, 0x1001B,
                                    0x1002B, 0x1002D, 0x10033, 0x1003F, 0x10049, 0x10051,
                                    0x1005D, 0x10061, 0x1006F, 0x10073};
// The chunk hashes multiply input by entries from index 8 on and the running hash by entries from
// index 0 on.
constexpr uint64_t kPrimes32[16] = {
    0x10000000FULL, 0x10000003DULL, 0x10000004BULL, 0x100000051ULL,
    0x10000005BULL, 0x10000005DULL, 0x1000000A3ULL, 0x1000000B5ULL,
    0x1000000C9ULL, 0x1000000D9ULL, 0x1000000F3ULL, 0x1000000F7ULL,
    0x1000000FDULL, 0x100000109ULL, 0x10000010BULL, 0x100000111ULL};

// Loads are little-endian; both targets (x86_64 host, AArch64 device) are.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// memcpy permits any alignment, which the tail reads at s + len - 8 need.
inline uint64_t F64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Widened to 64 bits, so that the shift by 3 in HashShort keeps the top bits.
inline uint64_t F32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Rotate right; r is never 0 here.
inline uint64_t R(uint64_t v, int r) { return (v >> r) | (v << (64 - r)); }
// Folds the top 17 bits into the lowest ones, which a multiplication alone leaves poorly mixed.
inline uint64_t S(uint64_t v) { return v ^ (v >> 47); }

// Hashes exactly 32 bytes at p, with s0 and s1 carrying in earlier windows. It ends without a
// multiplication; Hash64 multiplies when it combines the windows.
uint64_t WindowHash32(const char* p, uint64_t mul, uint64_t s0, uint64_t s1) {
  uint64_t a = F64(p) * K1;
  uint64_t b = F64(p + 8);
  uint64_t c = F64(p + 24) * mul;
  uint64_t d = F64(p + 16) * K2;
  uint64_t u = R(a + b, 43) + R(c, 30) + d + s0;
  uint64_t v = a + R(b + K2, 18) + c + s1;
  a = S((u ^ v) * mul);
  return S((v ^ a) * mul);
}

// Like HashMix16, but the last fold is a rotation by r, which must lie between 1 and 63.
uint64_t HashFinal(uint64_t x, uint64_t y, uint64_t mul, int r) {
  uint64_t a = S((x ^ y) * mul);
  uint64_t b = (y ^ a) * mul;
  return R(b, r) * mul;
}

// Lengths 0 to 16.
uint64_t HashShort(const char* s, size_t len) {
  // The first and last 8 bytes cover the whole input by overlapping: length 12 reads bytes 0-7 and
  // 4-11. At length 8, the size of a packed pair key, both loads return the same word.
  if (len >= 8) {
    uint64_t mul = K2 + 2 * len;
    uint64_t a = F64(s) + K2;
    uint64_t b = F64(s + len - 8);
    uint64_t c = R(b, 37) * mul + a;
    uint64_t d = (R(a, 25) + b) * mul;
    return HashMix16(c, d, mul);
  }
  // Same overlap with 4-byte loads: length 5 reads bytes 0-3 and 1-4. The length enters both the
  // multiplier and the first operand.
  if (len >= 4) {
    uint64_t mul = K2 + 2 * len;
    return HashMix16(len + (F32(s) << 3), F32(s + len - 4), mul);
  }
  // First, middle and last byte cover lengths 1 to 3; at length 1 all three are s[0].
  if (len > 0) {
    uint8_t a = static_cast<uint8_t>(s[0]);
    uint8_t b = static_cast<uint8_t>(s[len >> 1]);
    uint8_t c = static_cast<uint8_t>(s[len - 1]);
    uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
    uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(c) << 2);
    // Multiplication binds tighter than xor: this is (y * K2) ^ (z * K0), in 64 bits.
    return S(y * K2 ^ z * K0) * K2;
  }
  // Empty input returns a constant without reading s.
  return K2;
}

// Lengths 17 to 32.
uint64_t HashMedium(const char* s, size_t len) {
  // The first and last 16 bytes cover the input; at length 17 they overlap in 15 bytes.
  uint64_t mul = K2 + 2 * len;
  uint64_t a = F64(s) * K1;
  uint64_t b = F64(s + 8);
  uint64_t c = F64(s + len - 8) * mul;
  uint64_t d = F64(s + len - 16) * K2;
  return HashMix16(R(a + b, 43) + R(c, 30) + d, a + R(b + K2, 18) + c, mul);
}

// Lengths 33 to 64 of Hash64A.
uint64_t HashUpTo64A(const char* s, size_t len) {
  // Reads the first 32 and last 32 bytes, overlapping below 64. The hash of the outer 16 bytes at
  // each end, y and z, feeds into g and h, which chains the two halves.
  uint64_t mul = K2 + 2 * len;
  uint64_t a = F64(s) * K2;
  uint64_t b = F64(s + 8);
  uint64_t c = F64(s + len - 8) * mul;
  uint64_t d = F64(s + len - 16) * K2;
  uint64_t y = R(a + b, 43) + R(c, 30) + d;
  uint64_t z = HashMix16(y, a + R(b + K2, 18) + c, mul);
  uint64_t e = F64(s + 16) * mul;
  uint64_t f = F64(s + 24);
  uint64_t g = (y + F64(s + len - 32)) * mul;
  uint64_t h = (z + F64(s + len - 24)) * mul;
  return HashMix16(R(e + f, 43) + R(g, 30) + h, e + R(f + a, 18) + g, mul);
}

// End of the whole 64-byte blocks that precede the final (possibly overlapping) 64 bytes.
inline size_t BlockEnd(size_t len) { return 64 * ((len - 1) / 64); }

// Lengths above 64 of Hash64A (seed 81).
uint64_t HashLongA(const char* s, size_t len) {
  uint64_t x = 81 * K2 + F64(s);
  uint64_t y = 81 * K1 + 113;
  uint64_t z = S(y * K2 + 113) * K2;
  std::pair<uint64_t, uint64_t> v(0, 0), w(0, 0);
  // Leaves 1 to 64 bytes for the final step: length 128 loops once and ends with bytes 64-127,
  // while length 129 loops twice and ends with bytes 65-128, 63 of them already seen.
  for (size_t p = 0; p < BlockEnd(len); p += 64) {
    const char* q = s + p;
    x = R(x + y + v.first + F64(q + 8), 37) * K1;
    y = R(y + v.second + F64(q + 48), 42) * K1;
    x ^= w.second;
    y += v.first + F64(q + 40);
    z = R(z + w.first, 33) * K1;
    // Uses the x and w from before the next line replaces w, so these two statements cannot be
    // swapped.
    v = PairHash32(q, v.second * K1, x + w.first);
    w = PairHash32(q + 32, z + w.second, y + F64(q + 16));
    std::swap(z, x);
  }
  const char* q = s + len - 64;
  // The multiplier now depends on the state; the shift makes the addend even and keeps it odd.
  uint64_t mul = K1 + ((z & 0xFF) << 1);
  // Adds how far the input reaches into its last block: 0 for length 65, 63 for length 128.
  w.first += (len - 1) & 63;
  v.first += w.first;
  w.first += v.first;
  x = R(x + y + v.first + F64(q + 8), 37) * mul;
  y = R(y + v.second + F64(q + 48), 42) * mul;
  x ^= w.second * 9;
  y += v.first * 9 + F64(q + 40);
  z = R(z + w.first, 33) * mul;
  v = PairHash32(q, v.second * mul, x + w.first);
  w = PairHash32(q + 32, z + w.second, y + F64(q + 16));
  std::swap(z, x);
  return HashMix16(HashMix16(v.first, w.first, mul) + S(y) * K0 + z,
                   HashMix16(v.second, w.second, mul) + x, mul);
}

// Lengths above 256 of Hash64 (seeds 81 and 0), before the final xor.
uint64_t HashLong(const char* s, size_t len) {
  uint64_t x = 81;
  uint64_t y = 113;
  uint64_t z = S(113 * K2) * K2;
  std::pair<uint64_t, uint64_t> v(81, 0), w(0, 0);
  // Taken before x is multiplied by K2; u also selects the multiplier below.
  uint64_t u = x - z;
  x *= K2;
  // The mask keeps bits 1 and 7 only, so the addend is even and mul stays odd.
  const uint64_t mul = K2 + (u & 0x82);
  for (size_t p = 0; p < BlockEnd(len); p += 64) {
    const char* q = s + p;
    // Loaded once up front, since each word enters the state at least twice, before and after the
    // rotations.
    uint64_t a0 = F64(q), a1 = F64(q + 8), a2 = F64(q + 16), a3 = F64(q + 24);
    uint64_t a4 = F64(q + 32), a5 = F64(q + 40), a6 = F64(q + 48), a7 = F64(q + 56);
    x += a0 + a1;
    y += a2;
    z += a3;
    v.first += a4;
    v.second += a5 + a1;
    w.first += a6;
    w.second += a7;

    x = R(x, 26) * 9;
    y = R(y, 29);
    z *= mul;
    v.first = R(v.first, 33);
    v.second = R(v.second, 30);
    w.first = (w.first ^ x) * 9;
    z = R(z, 32) + w.second;
    w.second += z;
    z *= 9;
    // The swaps with u, here and at the end of the round, rotate a spare word through the state,
    // so y and z continue with values saved earlier.
    std::swap(u, y);

    z += a0 + a6;
    v.first += a2;
    v.second += a3;
    w.first += a4;
    w.second += a5 + a6;
    x += a1;
    y += a7;

    // Each statement uses the results of those before it: v.first already sees the new y.
    y += v.first;
    v.first += x - y;
    v.second += w.first;
    w.first += v.second;
    w.second += x - y;
    x += w.second;
    w.second = R(w.second, 34);
    std::swap(u, z);
  }
  // The last 64 bytes go through a different round with the state-dependent mul; as len exceeds
  // 256, they lie within the input.
  const char* q = s + len - 64;
  u *= 9;
  v.second = R(v.second, 28);
  v.first = R(v.first, 20);
  w.first += (len - 1) & 63;
  u += y;
  y += u;
  x = R(y - x + v.first + F64(q + 8), 37) * mul;
  y = R(y ^ v.second ^ F64(q + 48), 42) * mul;
  x ^= w.second * 9;
  y += v.first + F64(q + 40);
  z = R(z + w.first, 33) * mul;
  v = PairHash32(q, v.second * mul, x + w.first);
  w = PairHash32(q + 32, z + w.second, y + F64(q + 16));
  return HashFinal(HashMix16(v.first + x, w.first ^ y, mul) + z - u,
                   HashFinal(v.second + y, w.second + z, K2, 30) ^ x, K2, 31);
}

}  // namespace

// Folds two words into one. v enters twice, so swapping u and v generally changes the result.
uint64_t HashMix16(uint64_t u, uint64_t v, uint64_t mul) {
  uint64_t a = S((u ^ v) * mul);
  uint64_t b = S((v ^ a) * mul);
  return b * mul;
}

// Mixes 32 bytes into two seeds with additions and rotations only; the callers supply the
// multiplications.
std::pair<uint64_t, uint64_t> PairHash32(const char* p, uint64_t a, uint64_t b) {
  uint64_t w = F64(p), x = F64(p + 8), y = F64(p + 16), z = F64(p + 24);
  a += w;
  b = R(b + a + z, 21);
  // Keeps a as it is after the first word only, so the two returned halves depend differently on
  // the input.
  uint64_t c = a;
  a += x;
  a += y;
  b += R(a, 44);
  return {a + z, b + c};
}

// Up to 32 bytes, and from 97 to 256, this equals Hash64 without its final xor.
uint64_t Hash64A(const char* s, size_t len) {
  if (len <= 16) return HashShort(s, len);
  if (len <= 32) return HashMedium(s, len);
  if (len <= 64) return HashUpTo64A(s, len);
  return HashLongA(s, len);
}

uint64_t Hash64(const char* s, size_t len) {
  uint64_t r;
  if (len <= 16) {
    r = HashShort(s, len);
  } else if (len <= 32) {
    r = HashMedium(s, len);
  } else if (len <= 64) {
    // Two 32-byte windows, at the start and the end: length 40 hashes bytes 0-31 and 8-39.
    const uint64_t mul0 = K2 - 30;
    const uint64_t mul1 = K2 - 30 + 2 * len;
    uint64_t h0 = WindowHash32(s, mul0, 0, 0);
    uint64_t h1 = WindowHash32(s + len - 32, mul1, 0, 0);
    r = (h1 * mul1 + h0) * mul1;
  } else if (len <= 96) {
    // Three windows; the last is seeded with the hashes of the first two and overlaps the second
    // below length 96.
    const uint64_t mul0 = K2 - 114;
    const uint64_t mul1 = K2 - 114 + 2 * len;
    uint64_t h0 = WindowHash32(s, mul0, 0, 0);
    uint64_t h1 = WindowHash32(s + 32, mul1, 0, 0);
    uint64_t h2 = WindowHash32(s + len - 32, mul1, h0, h1);
    r = (h2 * 9 + (h0 >> 17) + (h1 >> 21)) * mul1;
  } else if (len <= 256) {
    r = HashLongA(s, len);
  } else {
    r = HashLong(s, len);
  }
  return r ^ kHash64Xor;
}

// Stirs three words in place. Each step changes one word using only the other two and could be
// undone, so different triples stay different.
void JenkinsMix32(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// The 64-bit counterpart, with four rounds instead of three and its own shifts.
void JenkinsMix64(uint64_t& a, uint64_t& b, uint64_t& c) {
  a -= b; a -= c; a ^= (c >> 43);
  b -= c; b -= a; b ^= (a << 9);
  c -= a; c -= b; c ^= (b >> 8);
  a -= b; a -= c; a ^= (c >> 38);
  b -= c; b -= a; b ^= (a << 23);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 35);
  b -= c; b -= a; b ^= (a << 49);
  c -= a; c -= b; c ^= (b >> 11);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 18);
  c -= a; c -= b; c ^= (b >> 22);
}

uint32_t ChunkHash16(const char* bytes, size_t n, uint32_t h) {
  // Read as unsigned, so bytes from 0x80 up do not sign-extend where char is signed.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 8, j = 0;
  for (size_t k = 0; k < n; k += 2) {
    uint32_t unit = p[k];
    // With an odd n the last byte stands alone as the low half: 3 bytes give one full unit and one
    // single-byte unit.
    if (k + 1 < n) unit |= static_cast<uint32_t>(p[k + 1]) << 8;
    // Input and running hash are multiplied by different primes before the xor, and both indices
    // advance, so a unit's position matters.
    h = unit * kPrimes16[i] ^ h * kPrimes16[j];
    i = (i + 1) % 16;
    j = (j + 1) % 16;
  }
  return h;
}

uint64_t ChunkHash32(const char* bytes, size_t n, uint64_t h) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 8, j = 0;
  for (size_t k = 0; k < n; k += 4) {
    uint64_t unit = 0;
    // Assembles up to 4 bytes, lowest first, and stops at n: 6 bytes give a unit of 4 and one of
    // 2.
    for (size_t b = 0; b < 4 && k + b < n; ++b) unit |= static_cast<uint64_t>(p[k + b]) << (8 * b);
    h = unit * kPrimes32[i] ^ h * kPrimes32[j];
    i = (i + 1) % 16;
    j = (j + 1) % 16;
  }
  return h;
}

uint32_t Hash32String(const char* s, size_t len) {
  uint32_t b = 0x12F905FF;
  uint32_t c = 314159265;
  // Each chunk is hashed starting from c, so later chunks depend on all earlier ones. The loop
  // leaves 1 to 12 bytes unless the input is empty, in which case the initial c is returned.
  while (len > 12) {
    uint32_t a = ChunkHash16(s, 12, c);
    JenkinsMix32(a, b, c);
    s += 12;
    len -= 12;
  }
  if (len > 0) {
    uint32_t a = ChunkHash16(s, len, c);
    JenkinsMix32(a, b, c);
  }
  return c;
}

uint64_t Hash64StringWithSeed(const char* s, size_t len, uint64_t seed) {
  uint64_t b = 0x2C2CA38CD0CC731BULL;
  // The seed is the starting c, so an empty string returns the seed itself.
  uint64_t c = seed;
  while (len > 24) {
    uint64_t a = ChunkHash32(s, 24, c);
    JenkinsMix64(a, b, c);
    s += 24;
    len -= 24;
  }
  // Handles the last 1 to 24 bytes: length 25 takes one pass of the loop and one byte here.
  if (len > 0) {
    uint64_t a = ChunkHash32(s, len, c);
    JenkinsMix64(a, b, c);
  }
  return c;
}

}  // namespace zud
