// GHASH on a 4-bit table: Htable[n] = H times the polynomial of nibble n, so a product takes
// one lookup per nibble of Xi, Horner-style from the last nibble, with a 4-bit shift and a
// reduction between lookups.
//
// Xi is held as two big-endian 64-bit words while it is multiplied. The bulk hash keeps it in
// registers across all its blocks and takes a byte per step: beside Htable it uses, built
// once per call, the table times x^4, so that both nibbles of a byte need one 8-bit shift and
// one reduction lookup between them instead of two 4-bit ones.
#include "crypto/gcm.h"

#include "crypto/byte_order.h"
#include "crypto/mem.h"

namespace zud {
namespace {

// What a right shift by `shift` (4 or 8) bits leaves to XOR into the top 16 bits of the high
// word: the XOR of 0xE100 >> (shift - 1 - k) over the set bits k of the bits shifted out (bit
// 0 the lowest). For a nibble, entry 1 = 0x1C20, 2 = 0x3840, 4 = 0x7080, 8 = 0xE100.
constexpr uint16_t Reduction(unsigned bits, int shift) {
  uint16_t r = 0;
  for (int k = 0; k < shift; ++k) {
    if ((bits >> k & 1) != 0) r ^= static_cast<uint16_t>(0xE100 >> (shift - 1 - k));
  }
  return r;
}

// Entries already in the top 16 bits of a 64-bit word.
template <int kShift>
struct ReductionTable {
  constexpr ReductionTable() {
    for (unsigned i = 0; i < (1u << kShift); ++i) entry[i] = uint64_t{Reduction(i, kShift)} << 48;
  }
  uint64_t entry[1 << kShift] = {};
};

constexpr ReductionTable<4> kRem4Bit;
constexpr ReductionTable<8> kRem8Bit;
static_assert(kRem4Bit.entry[1] >> 48 == 0x1C20 && kRem4Bit.entry[2] >> 48 == 0x3840 &&
              kRem4Bit.entry[4] >> 48 == 0x7080 && kRem4Bit.entry[8] >> 48 == 0xE100);

// Multiplication by x: a right shift by one bit, reduced when a 1 falls out.
u128 TimesX(u128 v) {
  const uint64_t carry = v.lo & 1;
  u128 r;
  r.lo = (v.lo >> 1) | (v.hi << 63);
  r.hi = (v.hi >> 1) ^ (carry != 0 ? uint64_t{0xE1} << 56 : 0);
  return r;
}

// Multiplication by x^4.
inline u128 TimesX4(u128 v) {
  const unsigned rem = static_cast<unsigned>(v.lo & 0xF);
  return {(v.hi >> 4) ^ kRem4Bit.entry[rem], (v.lo >> 4) | (v.hi << 60)};
}

// Multiplication by x^8.
inline u128 TimesX8(u128 v) {
  const unsigned rem = static_cast<unsigned>(v.lo & 0xFF);
  return {(v.hi >> 8) ^ kRem8Bit.entry[rem], (v.lo >> 8) | (v.hi << 56)};
}

u128 Xor(u128 a, u128 b) { return {a.hi ^ b.hi, a.lo ^ b.lo}; }

// Z = X times H, X given as {hi, lo}, one nibble per step.
inline u128 Multiply(u128 x, const u128* Htable) {
  u128 z = Htable[x.lo & 0xF];
#pragma GCC unroll 16
  for (int shift = 4; shift < 64; shift += 4) {
    z = Xor(TimesX4(z), Htable[(x.lo >> shift) & 0xF]);
  }
#pragma GCC unroll 16
  for (int shift = 0; shift < 64; shift += 4) {
    z = Xor(TimesX4(z), Htable[(x.hi >> shift) & 0xF]);
  }
  return z;
}

// Z = X times H, one byte per step; `htable4` is Htable times x^4.
// The low nibble of a byte comes first, so it is multiplied by x^4 once more than the high one.
inline u128 ByteTerm(uint64_t word, int shift, const u128* Htable, const u128* htable4) {
  return Xor(htable4[(word >> shift) & 0xF], Htable[(word >> (shift + 4)) & 0xF]);
}

inline u128 MultiplyByBytes(u128 x, const u128* Htable, const u128* htable4) {
  u128 z = ByteTerm(x.lo, 0, Htable, htable4);
#pragma GCC unroll 8
  for (int shift = 8; shift < 64; shift += 8) {
    z = Xor(TimesX8(z), ByteTerm(x.lo, shift, Htable, htable4));
  }
#pragma GCC unroll 8
  for (int shift = 0; shift < 64; shift += 8) {
    z = Xor(TimesX8(z), ByteTerm(x.hi, shift, Htable, htable4));
  }
  return z;
}

// Below this many bytes building the table times x^4 costs more than the byte steps save.
constexpr size_t kMinBytesForByteSteps = 32;

}  // namespace

void gcm_init_4bit(u128* Htable, const uint64_t* H) {
  Htable[0] = {0, 0};
  Htable[8] = {H[0], H[1]};
  Htable[4] = TimesX(Htable[8]);
  Htable[2] = TimesX(Htable[4]);
  Htable[1] = TimesX(Htable[2]);
  Htable[3] = Xor(Htable[1], Htable[2]);
  Htable[5] = Xor(Htable[4], Htable[1]);
  Htable[6] = Xor(Htable[4], Htable[2]);
  Htable[7] = Xor(Htable[4], Htable[3]);
  for (int i = 1; i < 8; ++i) Htable[8 + i] = Xor(Htable[8], Htable[i]);
}

void gcm_gmult_4bit(uint8_t* Xi, const u128* Htable) {
  const u128 z = Multiply({LoadBe64(Xi), LoadBe64(Xi + 8)}, Htable);
  StoreBe64(Xi, z.hi);
  StoreBe64(Xi + 8, z.lo);
}

void gcm_ghash_4bit(uint8_t* Xi, const u128* Htable, const uint8_t* in, size_t len) {
  u128 z = {LoadBe64(Xi), LoadBe64(Xi + 8)};
  if (len < kMinBytesForByteSteps) {
    for (; len >= 16; len -= 16, in += 16) {
      z = Multiply({z.hi ^ LoadBe64(in), z.lo ^ LoadBe64(in + 8)}, Htable);
    }
    StoreBe64(Xi, z.hi);
    StoreBe64(Xi + 8, z.lo);
    return;
  }
  u128 htable4[16];
  for (int i = 0; i < 16; ++i) htable4[i] = TimesX4(Htable[i]);
  for (; len >= 16; len -= 16, in += 16) {
    z = MultiplyByBytes({z.hi ^ LoadBe64(in), z.lo ^ LoadBe64(in + 8)}, Htable, htable4);
  }
  StoreBe64(Xi, z.hi);
  StoreBe64(Xi + 8, z.lo);
  SecureZero(htable4, sizeof(htable4));  // H times constants: as secret as Htable
}

}  // namespace zud
