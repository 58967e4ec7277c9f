// Multiplication: column-wise 8x8 products, Karatsuba recursion for operands of at least 16
// words whose lengths differ by at most one word (split at powers of two), and the schoolbook
// kernel for every other shape.
#include <cstring>

#include "crypto/bn.h"
#include "crypto/bn_internal.h"

namespace zud {
namespace {

void Zero(BN_ULONG* r, int n) {
  if (n > 0) memset(r, 0, sizeof(BN_ULONG) * static_cast<size_t>(n));
}

// r[0..2*n2) holds the low product in its lower n2 words and the high product in its upper
// n2 words; t[n2..2*n2) holds the middle product (a difference product, negative when `neg`).
// Adds low + high -/+ middle at word n2 / 2.
void Combine(BN_ULONG* r, BN_ULONG* t, int n2, bool neg) {
  const int n = n2 / 2;
  BN_ULONG c = bn_add_words(t, r, r + n2, n2);
  if (neg) {
    c -= bn_sub_words(t + n2, t, t + n2, n2);
  } else {
    c += bn_add_words(t + n2, t + n2, t, n2);
  }
  c += bn_add_words(r + n, r + n, t + n2, n2);
  // The total fits 2 * n2 words, so the carry stops inside r.
  for (BN_ULONG* p = r + n + n2; c != 0; ++p) {
    const BN_ULONG sum = *p + c;
    c = sum < c ? 1 : 0;
    *p = sum;
  }
}

}  // namespace

void bn_mul_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n2, int dna,
                      int dnb, BN_ULONG* t) {
  if (n2 == 8 && dna == 0 && dnb == 0) {
    bn_mul_comba8(r, a, b);
    return;
  }
  if (n2 < 16) {
    bn_mul_normal(r, a, n2 + dna, b, n2 + dnb);
    if (dna + dnb < 0) Zero(r + 2 * n2 + dna + dnb, -(dna + dnb));
    return;
  }
  const int n = n2 / 2;
  const int tna = n + dna, tnb = n + dnb;
  const int c1 = bn_cmp_part_words(a, a + n, tna, n - tna);  // a_lo against a_hi
  const int c2 = bn_cmp_part_words(b + n, b, tnb, tnb - n);  // b_hi against b_lo
  bool zero = false, neg = false;
  switch (c1 * 3 + c2) {
    case -4:
      bn_sub_part_words(t, a + n, a, tna, tna - n);      // a_hi - a_lo
      bn_sub_part_words(t + n, b, b + n, tnb, n - tnb);  // b_lo - b_hi
      break;
    case -2:
      bn_sub_part_words(t, a + n, a, tna, tna - n);      // a_hi - a_lo
      bn_sub_part_words(t + n, b + n, b, tnb, tnb - n);  // b_hi - b_lo
      neg = true;
      break;
    case 2:
      bn_sub_part_words(t, a, a + n, tna, n - tna);      // a_lo - a_hi
      bn_sub_part_words(t + n, b, b + n, tnb, n - tnb);  // b_lo - b_hi
      neg = true;
      break;
    case 4:
      bn_sub_part_words(t, a, a + n, tna, n - tna);      // a_lo - a_hi
      bn_sub_part_words(t + n, b + n, b, tnb, tnb - n);  // b_hi - b_lo
      break;
    default:  // one of the differences is zero
      zero = true;
      break;
  }
  BN_ULONG* scratch = t + 2 * n2;
  if (n == 8 && dna == 0 && dnb == 0) {
    if (zero) {
      Zero(t + n2, n2);
    } else {
      bn_mul_comba8(t + n2, t, t + n);
    }
    bn_mul_comba8(r, a, b);
    bn_mul_comba8(r + n2, a + n, b + n);
  } else {
    if (zero) {
      Zero(t + n2, n2);
    } else {
      bn_mul_recursive(t + n2, t, t + n, n, 0, 0, scratch);
    }
    bn_mul_recursive(r, a, b, n, 0, 0, scratch);
    bn_mul_recursive(r + n2, a + n, b + n, n, dna, dnb, scratch);
  }
  Combine(r, t, n2, neg);
}

void bn_mul_part_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n, int tna,
                           int tnb, BN_ULONG* t) {
  const int n2 = n * 2;
  if (n < 8) {
    bn_mul_normal(r, a, n + tna, b, n + tnb);
    return;
  }
  const int c1 = bn_cmp_part_words(a, a + n, tna, n - tna);
  const int c2 = bn_cmp_part_words(b + n, b, tnb, tnb - n);
  bool neg = false;
  // Without a zero case: a zero difference makes the middle product zero whatever the other
  // difference holds.
  switch (c1 * 3 + c2) {
    case -4:
      bn_sub_part_words(t, a + n, a, tna, tna - n);
      bn_sub_part_words(t + n, b, b + n, tnb, n - tnb);
      break;
    case -3:
    case -2:
      bn_sub_part_words(t, a + n, a, tna, tna - n);
      bn_sub_part_words(t + n, b + n, b, tnb, tnb - n);
      neg = true;
      break;
    case -1:
    case 0:
    case 1:
    case 2:
      bn_sub_part_words(t, a, a + n, tna, n - tna);
      bn_sub_part_words(t + n, b, b + n, tnb, n - tnb);
      neg = true;
      break;
    default:  // 3, 4
      bn_sub_part_words(t, a, a + n, tna, n - tna);
      bn_sub_part_words(t + n, b + n, b, tnb, tnb - n);
      break;
  }
  BN_ULONG* scratch = t + 2 * n2;
  if (n == 8) {
    bn_mul_comba8(t + n2, t, t + n);
    bn_mul_comba8(r, a, b);
    bn_mul_normal(r + n2, a + n, tna, b + n, tnb);
    Zero(r + n2 + tna + tnb, n2 - tna - tnb);
  } else {
    bn_mul_recursive(t + n2, t, t + n, n, 0, 0, scratch);
    bn_mul_recursive(r, a, b, n, 0, 0, scratch);
    int i = n / 2;
    const int j = (tna > tnb ? tna : tnb) - i;
    if (j == 0) {
      bn_mul_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, scratch);
      Zero(r + n2 + 2 * i, n2 - 2 * i);
    } else if (j > 0) {
      bn_mul_part_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, scratch);
      Zero(r + n2 + tna + tnb, n2 - tna - tnb);
    } else {
      Zero(r + n2, n2);
      if (tna < 16 && tnb < 16) {
        bn_mul_normal(r + n2, a + n, tna, b + n, tnb);
      } else {
        for (;;) {
          i /= 2;
          if (i < tna || i < tnb) {
            bn_mul_part_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, scratch);
            break;
          }
          if (i == tna || i == tnb) {
            bn_mul_recursive(r + n2, a + n, b + n, i, tna - i, tnb - i, scratch);
            break;
          }
        }
      }
    }
  }
  Combine(r, t, n2, neg);
}

int BN_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx) {
  const int al = a->top, bl = b->top;
  if (al == 0 || bl == 0) {
    r->top = 0;
    r->neg = 0;
    return 1;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  // A result that is one of the operands is computed in a temporary and copied.
  BIGNUM* rr = (r == a || r == b) ? BN_CTX_get(ctx) : r;
  if (rr == nullptr) {
    BN_CTX_end(ctx);
    return 0;
  }
  const int neg = a->neg ^ b->neg;
  const int top = al + bl;
  const int diff = al - bl;
  if (diff == 0 && al == 8) {
    if (BN_wexpand(rr, 16) == nullptr) goto end;
    rr->top = 16;
    bn_mul_comba8(rr->d, a->d, b->d);
  } else if (al >= 16 && bl >= 16 && diff >= -1 && diff <= 1) {
    const int j = 1 << (BN_num_bits_word(static_cast<BN_ULONG>(al > bl ? al : bl)) - 1);
    BIGNUM* t = BN_CTX_get(ctx);
    if (t == nullptr) goto end;
    if (al > j || bl > j) {
      if (BN_wexpand(t, 8 * j) == nullptr || BN_wexpand(rr, 8 * j) == nullptr) goto end;
      bn_mul_part_recursive(rr->d, a->d, b->d, j, al - j, bl - j, t->d);
    } else {
      if (BN_wexpand(t, 4 * j) == nullptr || BN_wexpand(rr, 4 * j) == nullptr) goto end;
      bn_mul_recursive(rr->d, a->d, b->d, j, al - j, bl - j, t->d);
    }
    rr->top = top;
  } else {
    if (BN_wexpand(rr, top) == nullptr) goto end;
    rr->top = top;
    bn_mul_normal(rr->d, a->d, al, b->d, bl);
  }
  rr->neg = neg;
  bn_correct_top(rr);
  if (rr != r && BN_copy(r, rr) == nullptr) goto end;
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace zud
