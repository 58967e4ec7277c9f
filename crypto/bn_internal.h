// Word-vector kernels of the big-number code. Lengths are word counts; arrays are least
// significant word first and must not overlap unless said.
#ifndef ZUD_CRYPTO_BN_INTERNAL_H_
#define ZUD_CRYPTO_BN_INTERNAL_H_

#include "crypto/bn.h"

namespace zud {

// r[0..n) = a[0..n) * w; returns the high word (0 for n <= 0). r may be a.
BN_ULONG bn_mul_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w);
// r[0..n) += a[0..n) * w; returns the high word.
BN_ULONG bn_mul_add_words(BN_ULONG* r, const BN_ULONG* a, int n, BN_ULONG w);
// r = a + b over n words, returning the carry; r may be a or b.
BN_ULONG bn_add_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n);
// r = a - b over n words, returning the borrow; r may be a or b.
BN_ULONG bn_sub_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n);
// r = a - b, both with cl common words and |dl| extra words in a (dl > 0) or b (dl < 0), the
// missing words counting as zero; r gets cl + |dl| words. Returns the borrow.
BN_ULONG bn_sub_part_words(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int cl, int dl);
// Compares a and b of cl common words and |dl| extra words as above: -1, 0 or 1.
int bn_cmp_part_words(const BN_ULONG* a, const BN_ULONG* b, int cl, int dl);
// r[0..16) = a[0..8) * b[0..8), column by column.
void bn_mul_comba8(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b);
// r[0..na+nb) = a * b, schoolbook.
void bn_mul_normal(BN_ULONG* r, const BN_ULONG* a, int na, const BN_ULONG* b, int nb);
// Karatsuba: n2 a power of two; a has n2 + dna words, b n2 + dnb words (dna, dnb <= 0);
// r gets 2 * n2 words; t is scratch of 4 * n2 words.
void bn_mul_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n2, int dna,
                      int dnb, BN_ULONG* t);
// Karatsuba with short upper parts: a has n + tna words, b n + tnb words (0 <= tna, tnb < n);
// r gets 4 * n words; t is scratch of 8 * n words.
void bn_mul_part_recursive(BN_ULONG* r, const BN_ULONG* a, const BN_ULONG* b, int n, int tna,
                           int tnb, BN_ULONG* t);

}  // namespace zud

#endif  // ZUD_CRYPTO_BN_INTERNAL_H_
