// Word-vector kernels, unrolled by four words. Products of two words are formed in the
// compiler's 128-bit type.
#include <cstring>

#include "crypto/bn_internal.h"

namespace zud {
namespace {

using Dword = unsigned __int128;

inline BN_ULONG Lo(Dword v) { return static_cast<BN_ULONG>(v); }
inline BN_ULONG Hi(Dword v) { return static_cast<BN_ULONG>(v >> 64); }

// One word of r = a * w + carry.
inline void MulStep(BN_ULONG* r, BN_ULONG a, BN_ULONG w, BN_ULONG* carry) {
  const Dword t = static_cast<Dword>(a) * w + *carry;
  *r = Lo(t);
  *carry = Hi(t);
}

// One word of r += a * w + carry (cannot overflow 128 bits).
inline void MulAddStep(BN_ULONG* r, BN_ULONG a, BN_ULONG w, BN_ULONG* carry) {
  const Dword t = static_cast<Dword>(a) * w + *r + *carry;
  *r = Lo(t);
  *carry = Hi(t);
}

inline void AddStep(BN_ULONG* r, BN_ULONG a, BN_ULONG b, BN_ULONG* carry) {
  const Dword t = static_cast<Dword>(a) + b + *carry;
  *r = Lo(t);
  *carry = Hi(t);
}

inline void SubStep(BN_ULONG* r, BN_ULONG a, BN_ULONG b, BN_ULONG* borrow) {
  const BN_ULONG t = a - b - *borrow;
  *borrow = (a < b || (a == b && *borrow != 0)) ? 1 : 0;
  *r = t;
}

// Accumulates a * b into the three-word column sum (c0, c1, c2).
inline void MulAddColumn(BN_ULONG a, BN_ULONG b, BN_ULONG* c0, BN_ULONG* c1, BN_ULONG* c2) {
  const Dword t = static_cast<Dword>(a) * b;
  const Dword low = static_cast<Dword>(*c0) + Lo(t);
  *c0 = Lo(low);
  const Dword high = static_cast<Dword>(*c1) + Hi(t) + Hi(low);
  *c1 = Lo(high);
  *c2 += Hi(high);
}

}  // namespace

BN_ULONG bn_mul_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w) {
  BN_ULONG carry = 0;
  if (n <= 0) return 0;
  for (; n >= 4; n -= 4, a += 4, r += 4) {
    MulStep(r, a[0], w, &carry);
    MulStep(r + 1, a[1], w, &carry);
    MulStep(r + 2, a[2], w, &carry);
    MulStep(r + 3, a[3], w, &carry);
  }
  for (; n > 0; --n) MulStep(r++, *a++, w, &carry);
  return carry;
}

BN_ULONG bn_mul_add_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w) {
  BN_ULONG carry = 0;
  if (n <= 0) return 0;
  for (; n >= 4; n -= 4, a += 4, r += 4) {
    MulAddStep(r, a[0], w, &carry);
    MulAddStep(r + 1, a[1], w, &carry);
    MulAddStep(r + 2, a[2], w, &carry);
    MulAddStep(r + 3, a[3], w, &carry);
  }
  for (; n > 0; --n) MulAddStep(r++, *a++, w, &carry);
  return carry;
}

BN_ULONG bn_add_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n) {
  BN_ULONG carry = 0;
  if (n <= 0) return 0;
  for (; n >= 4; n -= 4, a += 4, b += 4, r += 4) {
    AddStep(r, a[0], b[0], &carry);
    AddStep(r + 1, a[1], b[1], &carry);
    AddStep(r + 2, a[2], b[2], &carry);
    AddStep(r + 3, a[3], b[3], &carry);
  }
  for (; n > 0; --n) AddStep(r++, *a++, *b++, &carry);
  return carry;
}

BN_ULONG bn_sub_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n) {
  BN_ULONG borrow = 0;
  if (n <= 0) return 0;
  for (; n >= 4; n -= 4, a += 4, b += 4, r += 4) {
    SubStep(r, a[0], b[0], &borrow);
    SubStep(r + 1, a[1], b[1], &borrow);
    SubStep(r + 2, a[2], b[2], &borrow);
    SubStep(r + 3, a[3], b[3], &borrow);
  }
  for (; n > 0; --n) SubStep(r++, *a++, *b++, &borrow);
  return borrow;
}

BN_ULONG bn_sub_part_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int cl, int dl) {
  BN_ULONG borrow = bn_sub_words(r, a, b, cl);
  if (dl == 0) return borrow;
  r += cl;
  a += cl;
  b += cl;
  if (dl < 0) {
    for (int i = 0; i < -dl; ++i) SubStep(r + i, 0, b[i], &borrow);
  } else {
    for (int i = 0; i < dl; ++i) SubStep(r + i, a[i], 0, &borrow);
  }
  return borrow;
}

int bn_cmp_part_words(const BN_ULONG* a, const BN_ULONG* b, int cl, int dl) {
  if (dl < 0) {
    for (int i = cl - dl - 1; i >= cl; --i) {
      if (b[i] != 0) return -1;
    }
  } else {
    for (int i = cl + dl - 1; i >= cl; --i) {
      if (a[i] != 0) return 1;
    }
  }
  for (int i = cl - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

void bn_mul_comba8(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b) {
  BN_ULONG c0 = 0, c1 = 0, c2 = 0;
  for (int k = 0; k < 15; ++k) {
    const int first = k < 8 ? 0 : k - 7;
    const int last = k < 8 ? k : 7;
    for (int i = first; i <= last; ++i) MulAddColumn(a[i], b[k - i], &c0, &c1, &c2);
    r[k] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  r[15] = c0;
}

void bn_mul_normal(BN_ULONG* r, const BN_ULONG* a, int na, const BN_ULONG* b, int nb) {
  if (na < nb) {
    const BN_ULONG* t = a;
    a = b;
    b = t;
    const int n = na;
    na = nb;
    nb = n;
  }
  if (nb <= 0) {
    if (na > 0) memset(r, 0, sizeof(BN_ULONG) * static_cast<size_t>(na));
    return;
  }
  r[na] = bn_mul_words(r, a, na, b[0]);
  for (int i = 1; i < nb; ++i) r[na + i] = bn_mul_add_words(r + i, a, na, b[i]);
}

}  // namespace zud
