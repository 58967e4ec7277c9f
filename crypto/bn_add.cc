/*
 * Adds and subtracts signed numbers held as sign and magnitude. BN_add and BN_sub choose between
 * BN_uadd and BN_usub from the signs, ordering the operands with BN_ucmp before a subtraction,
 * then set the sign that those two leave at 0. The result may be an operand, so the sign is read
 * before the magnitudes are computed.
 */
#include <cstring>

#include "crypto/bn.h"
#include "crypto/bn_internal.h"
#include "crypto/err.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/bn/add";

}  // namespace

int BN_uadd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  if (a->top < b->top) {
    const BIGNUM* t = a;
    a = b;
    b = t;
  }
  const int max = a->top, min = b->top;
  // The extra word holds a final carry.
  if (BN_wexpand(r, max + 1) == nullptr) return 0;
  // Pointers are taken after growing: r may be a or b.
  const BN_ULONG* ap = a->d;
  const BN_ULONG* bp = b->d;
  BN_ULONG* rp = r->d;
  r->top = max;
  BN_ULONG carry = bn_add_words(rp, ap, bp, min);
  int i = min;
  for (; carry != 0 && i < max; ++i) {
    // The sum is 0 only when the word was all ones, and only then does the carry go on.
    const BN_ULONG t = ap[i] + 1;
    rp[i] = t;
    carry = t == 0 ? 1 : 0;
  }
  if (carry != 0) {
    rp[max] = 1;
    r->top = max + 1;
  }
  if (rp != ap && i < max) memcpy(rp + i, ap + i, sizeof(BN_ULONG) * static_cast<size_t>(max - i));
  r->neg = 0;
  return 1;
}

int BN_usub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  const int max = a->top, min = b->top;
  if (max < min) {
    ERR_put_error(kErrLibBn, kBnReasonArg2LtArg3, kErrFile, __LINE__);
    return 0;
  }
  if (BN_wexpand(r, max) == nullptr) return 0;
  const BN_ULONG* ap = a->d;
  const BN_ULONG* bp = b->d;
  BN_ULONG* rp = r->d;
  BN_ULONG borrow = bn_sub_words(rp, ap, bp, min);
  int i = min;
  if (borrow != 0) {
    // abs(a) < abs(b) with equal word counts.
    if (i >= max) return 0;
    while (i < max) {
      const BN_ULONG t = ap[i];
      // A zero word wraps to all ones and passes the borrow on. For words {0, 1} minus {1}, the
      // low word becomes all ones, the next becomes 0, and bn_correct_top lowers top to 1.
      rp[i] = t - 1;
      ++i;
      if (t != 0) break;
    }
  }
  if (rp != ap && i < max) memcpy(rp + i, ap + i, sizeof(BN_ULONG) * static_cast<size_t>(max - i));
  r->top = max;
  r->neg = 0;
  bn_correct_top(r);
  return 1;
}

int BN_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  if (a->neg == b->neg) {
    const int neg = a->neg;
    if (!BN_uadd(r, a, b)) return 0;
    r->neg = r->top == 0 ? 0 : neg;
    return 1;
  }
  // Signs differ: a is taken as the non-negative operand.
  if (a->neg) {
    const BIGNUM* t = a;
    a = b;
    b = t;
  }
  if (BN_ucmp(a, b) < 0) {
    if (!BN_usub(r, b, a)) return 0;
    // abs(a) is strictly smaller, so the result is nonzero and may be negative.
    r->neg = 1;
  } else {
    if (!BN_usub(r, a, b)) return 0;
    r->neg = 0;
  }
  return 1;
}

int BN_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  if (a->neg != b->neg) {
    // -|a| - |b| or |a| + |b|.
    const int neg = a->neg;
    if (!BN_uadd(r, a, b)) return 0;
    r->neg = r->top == 0 ? 0 : neg;
    return 1;
  }
  if (a->neg) {
    // (-|a|) - (-|b|) = |b| - |a|.
    const BIGNUM* t = a;
    a = b;
    b = t;
  }
  if (BN_wexpand(r, a->top > b->top ? a->top : b->top) == nullptr) return 0;
  if (BN_ucmp(a, b) < 0) {
    if (!BN_usub(r, b, a)) return 0;
    r->neg = 1;
  } else {
    if (!BN_usub(r, a, b)) return 0;
    r->neg = 0;
  }
  return 1;
}

}  // namespace zud
