// GHASH on a 4-bit table: Htable[n] = H times the polynomial of nibble n, so a product takes
// one lookup per nibble of Xi, Horner-style from the last nibble, with a 4-bit shift and a
// reduction between lookups.
#include "crypto/gcm.h"

#include <cstring>

namespace zud {
namespace {

// Reduction of the 4 bits shifted out, for the top 16 bits of the high word: entry i is the
// XOR of 0xE100 >> (3 - k) over the set bits k of i.
constexpr uint64_t kRem4Bit[16] = {
    0x0000, 0x1C20, 0x3840, 0x2460, 0x7080, 0x6CA0, 0x48C0, 0x54E0,
    0xE100, 0xFD20, 0xD940, 0xC560, 0x9180, 0x8DA0, 0xA9C0, 0xB5E0,
};

void StoreBe64(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// Multiplication by x: a right shift by one bit, reduced when a 1 falls out.
u128 TimesX(u128 v) {
  const uint64_t carry = v.lo & 1;
  u128 r;
  r.lo = (v.lo >> 1) | (v.hi << 63);
  r.hi = (v.hi >> 1) ^ (carry != 0 ? uint64_t{0xE1} << 56 : 0);
  return r;
}

u128 Xor(u128 a, u128 b) { return {a.hi ^ b.hi, a.lo ^ b.lo}; }

// Z = Xi times H for Xi given as 16 bytes.
void Multiply(const uint8_t* x, const u128* Htable, uint8_t* out) {
  u128 z = Htable[x[15] & 0xF];
  auto step = [&](uint8_t nibble) {
    const uint64_t rem = z.lo & 0xF;
    z.lo = (z.lo >> 4) | (z.hi << 60);
    z.hi = (z.hi >> 4) ^ (kRem4Bit[rem] << 48);
    z = Xor(z, Htable[nibble]);
  };
  step(x[15] >> 4);
  for (int i = 14; i >= 0; --i) {
    step(x[i] & 0xF);
    step(x[i] >> 4);
  }
  StoreBe64(out, z.hi);
  StoreBe64(out + 8, z.lo);
}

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

void gcm_gmult_4bit(uint8_t* Xi, const u128* Htable) { Multiply(Xi, Htable, Xi); }

void gcm_ghash_4bit(uint8_t* Xi, const u128* Htable, const uint8_t* in, size_t len) {
  uint8_t x[16];
  for (; len >= 16; len -= 16, in += 16) {
    for (int i = 0; i < 16; ++i) x[i] = Xi[i] ^ in[i];
    Multiply(x, Htable, Xi);
  }
}

}  // namespace zud
