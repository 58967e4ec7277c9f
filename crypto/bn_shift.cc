#include "crypto/bn.h"
#include "crypto/err.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/bn/shift";

}  // namespace

int BN_lshift(BIGNUM* r, const BIGNUM* a, int n) {
  if (n < 0) {
    ERR_put_error(kErrLibBn, kBnReasonInvalidShift, kErrFile, __LINE__);
    return 0;
  }
  const int nw = n / kBnBitsPerWord, lb = n % kBnBitsPerWord;
  const int top = a->top;
  if (top > kBnMaxWords - nw - 1) {
    ERR_put_error(kErrLibBn, kBnReasonBignumTooLong, kErrFile, __LINE__);
    return 0;
  }
  const int neg = a->neg;
  if (BN_wexpand(r, top + nw + 1) == nullptr) return 0;
  // From the top down, so that r may be a.
  const BN_ULONG* f = a->d;
  BN_ULONG* t = r->d;
  t[top + nw] = 0;
  if (lb == 0) {
    for (int i = top - 1; i >= 0; --i) t[nw + i] = f[i];
  } else {
    for (int i = top - 1; i >= 0; --i) {
      const BN_ULONG l = f[i];
      t[nw + i + 1] |= l >> (kBnBitsPerWord - lb);
      t[nw + i] = l << lb;
    }
  }
  for (int i = 0; i < nw; ++i) t[i] = 0;
  r->top = top + nw + 1;
  r->neg = neg;
  bn_correct_top(r);
  return 1;
}

int BN_rshift(BIGNUM* r, const BIGNUM* a, int n) {
  if (n < 0) {
    ERR_put_error(kErrLibBn, kBnReasonInvalidShift, kErrFile, __LINE__);
    return 0;
  }
  const int nw = n / kBnBitsPerWord, rb = n % kBnBitsPerWord;
  if (nw >= a->top) {
    r->top = 0;
    r->neg = 0;
    return 1;
  }
  const int new_top = (BN_num_bits(a) - n + kBnBitsPerWord - 1) / kBnBitsPerWord;
  const int words = a->top - nw;
  const int neg = a->neg;
  if (r != a) {
    if (BN_wexpand(r, new_top) == nullptr) return 0;
  } else if (n == 0) {
    return 1;
  }
  // From the bottom up, so that r may be a.
  const BN_ULONG* f = a->d + nw;
  BN_ULONG* t = r->d;
  if (rb == 0) {
    for (int i = 0; i < words; ++i) t[i] = f[i];
  } else {
    BN_ULONG l = f[0];
    for (int i = 1; i < words; ++i) {
      const BN_ULONG next = f[i];
      t[i - 1] = (l >> rb) | (next << (kBnBitsPerWord - rb));
      l = next;
    }
    l >>= rb;
    if (l != 0) t[words - 1] = l;
  }
  r->top = new_top;
  r->neg = new_top == 0 ? 0 : neg;
  return 1;
}

}  // namespace zud
