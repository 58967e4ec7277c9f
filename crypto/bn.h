// Arbitrary-precision signed integers on 64-bit words (`BIGNUM`) with addition, subtraction,
// shifts, comparison and multiplication (column-wise 8x8 products and Karatsuba recursion),
// and `BN_CTX`, a pool of temporaries.
//
// Functions return 1 (or a pointer) on success and 0 (or null) on failure, pushing the reason
// (library kErrLibBn) on the calling thread's error queue. A number holds at most 0x7FFFFF
// words. Records and contexts belong to one thread at a time; nothing here locks.
#ifndef ZUD_CRYPTO_BN_H_
#define ZUD_CRYPTO_BN_H_

#include <cstdint>

namespace zud {

using BN_ULONG = uint64_t;
constexpr int kBnBitsPerWord = 64;
constexpr int kBnMaxWords = 0x7FFFFF;

// Record flags.
constexpr int kBnFlagMalloced = 1;  // the record itself is on the heap, freed with its words
constexpr int kBnFlagStaticData = 2;  // the word array is never freed or grown

struct BIGNUM {
  BN_ULONG* d;  // words, least significant first
  int32_t top;  // used words; 0 is the value zero; d[top - 1] != 0 once normalised
  int32_t dmax;  // allocated words
  int32_t neg;   // 1 for negative
  int32_t flags;
};

struct BnPoolItem;

// A pool of temporaries handed out between BN_CTX_start and BN_CTX_end.
struct BN_CTX {
  struct {
    BnPoolItem* head;
    BnPoolItem* current;
    BnPoolItem* tail;
    uint32_t used;
    uint32_t size;
  } pool;
  struct {
    uint32_t* indexes;
    uint32_t depth;
    uint32_t size;
  } stack;
  uint32_t used;
  int32_t err_stack;  // frames opened after a failure
  int32_t too_many;
};

// The value 0 with no storage.
void BN_init(BIGNUM* a);
// Frees the words unless static; frees the record when it has kBnFlagMalloced, else leaves it
// as the value 0 with no storage. Accepts null.
void BN_free(BIGNUM* a);

// Grows `a` to at least `words` allocated words, keeping its value (new words undefined).
// Null with reason 102 for 0x800000 words or more, 106 for static words, 65 out of memory.
BIGNUM* BN_wexpand(BIGNUM* a, int words);
// Lowers `top` past leading zero words; a zero result is non-negative.
void bn_correct_top(BIGNUM* a);

int BN_num_bits_word(BN_ULONG w);
int BN_num_bits(const BIGNUM* a);

// `dest` = `src`; `dest` itself (unchanged when the same record), or null when growing fails.
BIGNUM* BN_copy(BIGNUM* dest, const BIGNUM* src);
int BN_set_word(BIGNUM* a, BN_ULONG w);

// Sign of abs(a) - abs(b).
int BN_ucmp(const BIGNUM* a, const BIGNUM* b);

// r = abs(a) + abs(b). r may be a or b.
int BN_uadd(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
// r = abs(a) - abs(b): 0 with reason 100 when a has fewer words than b, 0 without a reason
// when abs(a) < abs(b) with equal word counts. r may be a or b.
int BN_usub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
// Signed r = a + b and r = a - b. r may be a or b.
int BN_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);
int BN_sub(BIGNUM* r, const BIGNUM* a, const BIGNUM* b);

// r = a * 2^n with a's sign; 0 with reason 109 when n < 0. r may be a.
int BN_lshift(BIGNUM* r, const BIGNUM* a, int n);
// r = abs(a) / 2^n rounded down, with a's sign (zero is non-negative); 0 with reason 109 when
// n < 0. r may be a.
int BN_rshift(BIGNUM* r, const BIGNUM* a, int n);

// r = a * b, using temporaries of `ctx`. r may also be a or b.
int BN_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);

// A new context, or null with reason 65.
BN_CTX* BN_CTX_new();
void BN_CTX_start(BN_CTX* ctx);
// A temporary set to zero, valid until the frame's BN_CTX_end; null after a failure in the
// frame (reason 116 when the pool cannot grow).
BIGNUM* BN_CTX_get(BN_CTX* ctx);
void BN_CTX_end(BN_CTX* ctx);
// Wipes and frees every temporary, then the context. Accepts null.
void BN_CTX_free(BN_CTX* ctx);

}  // namespace zud

#endif  // ZUD_CRYPTO_BN_H_
