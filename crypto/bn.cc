/*
 * Manages the storage of BIGNUM values and sizes, copies and compares them. Memory is obtained
 * only in BN_wexpand, which BN_copy and BN_set_word call before writing, so a failure leaves the
 * destination's value intact. Bit counts and BN_ucmp rely on top, so values must be normalised
 * first, as bn_correct_top does.
 */
#include "crypto/bn.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "crypto/err.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/bn/bn";

constexpr std::array<uint8_t, 256> MakeBitLengths() {
  std::array<uint8_t, 256> t{};
  // Halving drops one bit, so t[5] = t[2] + 1 = t[1] + 2 = 3.
  for (int i = 1; i < 256; ++i) t[i] = static_cast<uint8_t>(t[i / 2] + 1);
  return t;
}
constexpr std::array<uint8_t, 256> kBitLengths = MakeBitLengths();

}  // namespace

// Old words are not freed, so use this only on a record that owns none.
void BN_init(BIGNUM* a) { memset(a, 0, sizeof(*a)); }

void BN_free(BIGNUM* a) {
  if (a == nullptr) return;
  if ((a->flags & kBnFlagStaticData) == 0) free(a->d);
  if ((a->flags & kBnFlagMalloced) != 0) {
    free(a);
    return;
  }
  // The record stays usable as the value 0.
  a->d = nullptr;
  a->top = 0;
  a->dmax = 0;
  a->neg = 0;
}

BIGNUM* BN_wexpand(BIGNUM* a, int words) {
  if (words <= a->dmax) return a;
  if (words > kBnMaxWords) {
    ERR_put_error(kErrLibBn, kBnReasonBignumTooLong, kErrFile, __LINE__);
    return nullptr;
  }
  if ((a->flags & kBnFlagStaticData) != 0) {
    ERR_put_error(kErrLibBn, kBnReasonExpandOnStaticData, kErrFile, __LINE__);
    return nullptr;
  }
  // The old array is released only after the copy, so a failed allocation changes nothing.
  BN_ULONG* d = static_cast<BN_ULONG*>(malloc(sizeof(BN_ULONG) * static_cast<size_t>(words)));
  if (d == nullptr) {
    ERR_put_error(kErrLibBn, kErrReasonMallocFailure, kErrFile, __LINE__);
    return nullptr;
  }
  if (a->top > 0) memcpy(d, a->d, sizeof(BN_ULONG) * static_cast<size_t>(a->top));
  free(a->d);
  a->d = d;
  a->dmax = words;
  return a;
}

void bn_correct_top(BIGNUM* a) {
  while (a->top > 0 && a->d[a->top - 1] == 0) --a->top;
  if (a->top == 0) a->neg = 0;
}

int BN_num_bits_word(BN_ULONG w) {
  int bits = 0;
  if ((w & 0xFFFFFFFF00000000ull) != 0) {
    w >>= 32;
    bits += 32;
  }
  if ((w & 0xFFFF0000ull) != 0) {
    w >>= 16;
    bits += 16;
  }
  if ((w & 0xFF00ull) != 0) {
    w >>= 8;
    bits += 8;
  }
  // w is below 256 here. For 0x12345 the 16-bit step leaves w = 1, giving 16 + 1 = 17.
  return bits + kBitLengths[w];
}

int BN_num_bits(const BIGNUM* a) {
  if (a->top == 0) return 0;
  return (a->top - 1) * kBnBitsPerWord + BN_num_bits_word(a->d[a->top - 1]);
}

BIGNUM* BN_copy(BIGNUM* dest, const BIGNUM* src) {
  if (dest == src) return dest;
  if (BN_wexpand(dest, src->top) == nullptr) return nullptr;
  if (src->top > 0) memcpy(dest->d, src->d, sizeof(BN_ULONG) * static_cast<size_t>(src->top));
  dest->top = src->top;
  dest->neg = src->neg;
  return dest;
}

int BN_set_word(BIGNUM* a, BN_ULONG w) {
  if (w == 0) {
    a->top = 0;
    a->neg = 0;
    return 1;
  }
  if (BN_wexpand(a, 1) == nullptr) return 0;
  a->d[0] = w;
  a->top = 1;
  a->neg = 0;
  return 1;
}

int BN_ucmp(const BIGNUM* a, const BIGNUM* b) {
  // More words means a larger magnitude only when neither number has leading zero words.
  if (a->top != b->top) return a->top < b->top ? -1 : 1;
  for (int i = a->top - 1; i >= 0; --i) {
    if (a->d[i] != b->d[i]) return a->d[i] > b->d[i] ? 1 : -1;
  }
  return 0;
}

}  // namespace zud
