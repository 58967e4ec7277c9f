// GHASH over the ARMv8 64-bit polynomial multiply (PMULL). Built for AArch64 only (with the
// crypto extension enabled for this file); reached only when `crypto_cpu_caps` has
// kCpuCapPmull.
//
// Read big-endian, a GHASH block is its polynomial bit-reflected: bit 127 - j holds the
// coefficient of x^j. A carry-less product of two reflected values then holds coefficient j
// at bit 254 - j, one place short of a 256-bit reflection. Multiplying by the "twisted" key
// H * x^-1 instead of H absorbs that place, so the 256-bit product T holds x^j at bit 255 - j
// and only needs reducing modulo x^128 + x^7 + x^2 + x + 1: its low 128 bits (degrees 128 to
// 255) are folded into the high 128 bits in two 64-bit steps, each a plain XOR for the 1 term
// and a product with 0xC2 << 56 for the x + x^2 + x^7 terms.
#include "crypto/gcm.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace zud {
namespace {

constexpr uint64_t kReduction = uint64_t{0xC2} << 56;

struct Wide {  // a 256-bit carry-less product, w3 most significant
  uint64_t w0, w1, w2, w3;
};

// 64 x 64 -> 128 carry-less product as {low, high}.
inline void ClMul(uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
  const uint64x2_t p = vreinterpretq_u64_p128(vmull_p64(a, b));
  *lo = vgetq_lane_u64(p, 0);
  *hi = vgetq_lane_u64(p, 1);
}

// Karatsuba: three products; `mid_key` is key.hi ^ key.lo, precomputed.
inline Wide Product(u128 x, u128 key, uint64_t mid_key) {
  uint64_t l0, l1, h0, h1, m0, m1;
  ClMul(x.lo, key.lo, &l0, &l1);
  ClMul(x.hi, key.hi, &h0, &h1);
  ClMul(x.hi ^ x.lo, mid_key, &m0, &m1);
  m0 ^= l0 ^ h0;
  m1 ^= l1 ^ h1;
  return {l0, l1 ^ m0, h0 ^ m1, h1};
}

inline Wide XorWide(Wide a, Wide b) { return {a.w0 ^ b.w0, a.w1 ^ b.w1, a.w2 ^ b.w2, a.w3 ^ b.w3}; }

inline u128 Reduce(Wide t) {
  uint64_t lo, hi;
  // Degrees 192..255 (w0) fold into degrees 64..134 (w2 and w1).
  ClMul(t.w0, kReduction, &lo, &hi);
  t.w2 ^= t.w0 ^ hi;
  t.w1 ^= lo;
  // Degrees 128..191 (w1) fold into degrees 0..70 (w3 and w2).
  ClMul(t.w1, kReduction, &lo, &hi);
  t.w3 ^= t.w1 ^ hi;
  t.w2 ^= lo;
  return {t.w3, t.w2};
}

inline u128 Load(const uint8_t* p) {
  const uint8x16_t v = vrev64q_u8(vld1q_u8(p));
  const uint64x2_t w = vreinterpretq_u64_u8(v);
  return {vgetq_lane_u64(w, 0), vgetq_lane_u64(w, 1)};
}

inline void Store(uint8_t* p, u128 v) {
  const uint64x2_t w = vcombine_u64(vcreate_u64(v.hi), vcreate_u64(v.lo));
  vst1q_u8(p, vrev64q_u8(vreinterpretq_u8_u64(w)));
}

// H * x^-1: a left shift, with x^-1 = x^127 + x^6 + x + 1 added for the bit shifted out.
inline u128 Twist(u128 h) {
  const bool carry = (h.hi >> 63) != 0;
  u128 r = {(h.hi << 1) | (h.lo >> 63), h.lo << 1};
  if (carry) {
    r.hi ^= kReduction;
    r.lo ^= 1;
  }
  return r;
}

// Htable layout: [0] twisted H, [1] {hi ^ lo of twisted H^2, hi ^ lo of twisted H}, [2] twisted
// H^2.
inline u128 KeyH(const u128* t) { return t[0]; }
inline u128 KeyH2(const u128* t) { return t[2]; }
inline uint64_t MidH(const u128* t) { return t[1].lo; }
inline uint64_t MidH2(const u128* t) { return t[1].hi; }

}  // namespace

void gcm_init_pmull(u128* Htable, const uint64_t* H) {
  const u128 h = {H[0], H[1]};
  const u128 twisted = Twist(h);
  const uint64_t mid = twisted.hi ^ twisted.lo;
  const u128 h2 = Twist(Reduce(Product(h, twisted, mid)));
  Htable[0] = twisted;
  Htable[1] = {h2.hi ^ h2.lo, mid};
  Htable[2] = h2;
}

void gcm_gmult_pmull(uint8_t* Xi, const u128* Htable) {
  Store(Xi, Reduce(Product(Load(Xi), KeyH(Htable), MidH(Htable))));
}

void gcm_ghash_pmull(uint8_t* Xi, const u128* Htable, const uint8_t* in, size_t len) {
  u128 x = Load(Xi);
  // Two blocks per pass: (X ^ B1) * H^2 ^ B2 * H, one reduction.
  for (; len >= 32; len -= 32, in += 32) {
    const u128 b1 = Load(in), b2 = Load(in + 16);
    const u128 first = {x.hi ^ b1.hi, x.lo ^ b1.lo};
    x = Reduce(XorWide(Product(first, KeyH2(Htable), MidH2(Htable)),
                       Product(b2, KeyH(Htable), MidH(Htable))));
  }
  if (len >= 16) {
    const u128 b = Load(in);
    x = Reduce(Product({x.hi ^ b.hi, x.lo ^ b.lo}, KeyH(Htable), MidH(Htable)));
  }
  Store(Xi, x);
}

}  // namespace zud

#endif  // defined(__aarch64__)
