#include "crypto/bn.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/bn_internal.h"
#include "crypto/err.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

// Owns a stack record.
class Bn {
 public:
  Bn() { BN_init(&bn_); }
  explicit Bn(const std::string& hex) : Bn() { Set(hex); }
  ~Bn() { BN_free(&bn_); }
  Bn(const Bn&) = delete;
  Bn& operator=(const Bn&) = delete;

  // A signed hexadecimal value, most significant digit first.
  void Set(const std::string& hex) {
    const bool neg = !hex.empty() && hex[0] == '-';
    const std::string digits = neg ? hex.substr(1) : hex;
    const int words = static_cast<int>((digits.size() + 15) / 16);
    ASSERT_NE(BN_wexpand(&bn_, words), nullptr);
    for (int w = 0; w < words; ++w) {
      const size_t end = digits.size() - 16 * static_cast<size_t>(w);
      const size_t begin = end >= 16 ? end - 16 : 0;
      bn_.d[w] = std::stoull(digits.substr(begin, end - begin), nullptr, 16);
    }
    bn_.top = words;
    bn_.neg = neg ? 1 : 0;
    bn_correct_top(&bn_);
  }

  std::string Hex() const {
    if (bn_.top == 0) return bn_.neg ? "-0" : "0";
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (int w = bn_.top - 1; w >= 0; --w) {
      for (int shift = 60; shift >= 0; shift -= 4) s += kDigits[(bn_.d[w] >> shift) & 15];
    }
    s.erase(0, s.find_first_not_of('0'));
    return (bn_.neg ? "-" : "") + s;
  }

  BIGNUM* get() { return &bn_; }

 private:
  BIGNUM bn_;
};

uint32_t BnError(int reason) { return ErrPackError(kErrLibBn, reason); }

void ClearErrors() {
  while (ERR_get_error() != 0) {
  }
}

struct BnVector {
  const char* op;
  const char* a;
  const char* b;
  const char* r;
};
const BnVector kVectors[] = {
#include "crypto/bn_vectors.inc"
};

// Sums, differences, products and shifts of random operands of many sizes and both signs,
// against Python's integers. Each operation also runs with the result aliasing an operand.
TEST(BnTest, MatchesPythonIntegers) {
  BN_CTX* ctx = BN_CTX_new();
  ASSERT_NE(ctx, nullptr);
  for (const BnVector& v : kVectors) {
    const std::string op = v.op;
    SCOPED_TRACE(op + " " + std::string(v.a).substr(0, 20) + " " + std::string(v.b).substr(0, 20));
    Bn a(v.a), r, alias(v.a);
    if (op == "lshift" || op == "rshift") {
      const int n = std::atoi(v.b);
      auto shift = op == "lshift" ? BN_lshift : BN_rshift;
      ASSERT_EQ(shift(r.get(), a.get(), n), 1);
      EXPECT_EQ(r.Hex(), v.r);
      ASSERT_EQ(shift(alias.get(), alias.get(), n), 1);
      EXPECT_EQ(alias.Hex(), v.r) << "in place";
      continue;
    }
    Bn b(v.b);
    auto run = op == "mul"   ? [](BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX* c) {
      return BN_mul(r, a, b, c);
    }
               : op == "add" ? [](BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*) {
                   return BN_add(r, a, b);
                 }
                             : [](BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*) {
                                 return BN_sub(r, a, b);
                               };
    ASSERT_EQ(run(r.get(), a.get(), b.get(), ctx), 1);
    EXPECT_EQ(r.Hex(), v.r);
    ASSERT_EQ(run(alias.get(), alias.get(), b.get(), ctx), 1);
    EXPECT_EQ(alias.Hex(), v.r) << "result is the first operand";
  }
  BN_CTX_free(ctx);
}

TEST(BnTest, MulByZeroIsNonNegativeZero) {
  BN_CTX* ctx = BN_CTX_new();
  Bn zero, neg("-123456789abcdef0123"), r("77");
  ASSERT_EQ(BN_mul(r.get(), zero.get(), neg.get(), ctx), 1);
  EXPECT_EQ(r.get()->top, 0);
  EXPECT_EQ(r.get()->neg, 0);
  ASSERT_EQ(BN_mul(r.get(), neg.get(), zero.get(), ctx), 1);
  EXPECT_EQ(r.Hex(), "0");
  // Differences that vanish are non-negative too.
  Bn other("-123456789abcdef0123");
  ASSERT_EQ(BN_add(r.get(), neg.get(), Bn("123456789abcdef0123").get()), 1);
  EXPECT_EQ(r.Hex(), "0");
  ASSERT_EQ(BN_sub(r.get(), neg.get(), other.get()), 1);
  EXPECT_EQ(r.Hex(), "0");
  BN_CTX_free(ctx);
}

TEST(BnTest, WordKernelsAgreeWithSchoolbook) {
  std::vector<BN_ULONG> a(8), b(8);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 8; ++i) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      a[i] = round % 4 == 0 ? ~0ull : x;
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      b[i] = round % 5 == 0 ? ~0ull : x;
    }
    BN_ULONG comba[16], normal[16];
    bn_mul_comba8(comba, a.data(), b.data());
    bn_mul_normal(normal, a.data(), 8, b.data(), 8);
    EXPECT_EQ(std::vector<BN_ULONG>(comba, comba + 16), std::vector<BN_ULONG>(normal, normal + 16));
  }
  // Borrows and comparisons over parts of different lengths.
  const BN_ULONG lo[3] = {5, 0, 0}, hi[1] = {7};
  BN_ULONG r[3];
  EXPECT_EQ(bn_sub_part_words(r, hi, lo, 1, -2), 0u);  // 7 - 5 with b's extra zero words
  EXPECT_EQ(r[0], 2u);
  EXPECT_EQ(bn_sub_part_words(r, lo, hi, 1, 2), 1u);  // 5 - 7 borrows through a's zeros
  EXPECT_EQ(r[2], ~0ull);
  EXPECT_EQ(bn_cmp_part_words(lo, hi, 1, 2), -1);
  const BN_ULONG lo_high[3] = {5, 0, 1};
  EXPECT_EQ(bn_cmp_part_words(lo_high, hi, 1, 2), 1);
  EXPECT_EQ(bn_cmp_part_words(hi, lo_high, 1, -2), -1);
  EXPECT_EQ(bn_mul_words(r, lo, 0, 3), 0u);
}

TEST(BnTest, UnsignedSubtractionFailures) {
  ClearErrors();
  Bn one_word("5"), two_words("10000000000000000"), r;
  EXPECT_EQ(BN_usub(r.get(), one_word.get(), two_words.get()), 0);
  EXPECT_EQ(ERR_get_error(), BnError(kBnReasonArg2LtArg3));
  Bn small("5"), big("6");
  EXPECT_EQ(BN_usub(r.get(), small.get(), big.get()), 0);
  EXPECT_EQ(ERR_get_error(), 0u);
  ASSERT_EQ(BN_usub(r.get(), two_words.get(), one_word.get()), 1);
  EXPECT_EQ(r.Hex(), "fffffffffffffffb");
  EXPECT_EQ(r.get()->top, 1);
}

TEST(BnTest, UnsignedAdditionCarriesIntoNewWord) {
  Bn a("ffffffffffffffff"), b("1"), r;
  ASSERT_EQ(BN_uadd(r.get(), a.get(), b.get()), 1);
  EXPECT_EQ(r.get()->top, 2);
  EXPECT_EQ(r.get()->d[1], 1u);
  EXPECT_EQ(r.get()->d[0], 0u);
  ASSERT_EQ(BN_uadd(b.get(), b.get(), a.get()), 1);  // result is the shorter operand
  EXPECT_EQ(b.Hex(), "10000000000000000");
}

TEST(BnTest, ExpansionLimits) {
  ClearErrors();
  Bn a;
  EXPECT_EQ(BN_wexpand(a.get(), 0x800000), nullptr);
  EXPECT_EQ(ERR_get_error(), BnError(kBnReasonBignumTooLong));
  EXPECT_EQ(BN_wexpand(a.get(), 0x7FFFFF), a.get());
  EXPECT_EQ(a.get()->dmax, 0x7FFFFF);
  BN_ULONG words[2] = {1, 2};
  BIGNUM fixed = {words, 2, 2, 0, kBnFlagStaticData};
  EXPECT_EQ(BN_wexpand(&fixed, 2), &fixed);
  EXPECT_EQ(BN_wexpand(&fixed, 3), nullptr);
  EXPECT_EQ(ERR_get_error(), BnError(kBnReasonExpandOnStaticData));
  BN_free(&fixed);  // static words are not freed
  EXPECT_EQ(words[1], 2u);
}

TEST(BnTest, ShiftEdges) {
  ClearErrors();
  Bn a("123456789abcdef0fedcba9876543210"), r;
  EXPECT_EQ(BN_lshift(r.get(), a.get(), -1), 0);
  EXPECT_EQ(ERR_get_error(), BnError(kBnReasonInvalidShift));
  EXPECT_EQ(BN_rshift(r.get(), a.get(), -1), 0);
  EXPECT_EQ(ERR_get_error(), BnError(kBnReasonInvalidShift));
  EXPECT_EQ(BN_lshift(r.get(), a.get(), 0x7FFFFFFF), 0);
  EXPECT_EQ(ERR_get_error(), BnError(kBnReasonBignumTooLong));
  ASSERT_EQ(BN_lshift(r.get(), a.get(), 64), 1);
  EXPECT_EQ(r.get()->top, 3);
  EXPECT_EQ(r.get()->d[0], 0u);
  EXPECT_EQ(r.get()->d[1], a.get()->d[0]);
  EXPECT_EQ(r.get()->d[2], a.get()->d[1]);
  ASSERT_EQ(BN_lshift(r.get(), a.get(), 0), 1);
  EXPECT_EQ(r.Hex(), a.Hex());
  // In place by 65 of a two-word number leaves one word; a one-word number by 64 is zero.
  ASSERT_EQ(BN_rshift(a.get(), a.get(), 65), 1);
  EXPECT_EQ(a.get()->top, 1);
  EXPECT_EQ(a.Hex(), "91a2b3c4d5e6f78");
  Bn one("-ffff");
  ASSERT_EQ(BN_rshift(one.get(), one.get(), 64), 1);
  EXPECT_EQ(one.Hex(), "0");
  Bn neg("-10000000000000000");
  ASSERT_EQ(BN_rshift(r.get(), neg.get(), 100), 1);
  EXPECT_EQ(r.Hex(), "0") << "no negative zero";
}

TEST(BnTest, BitLengths) {
  struct Case {
    BN_ULONG w;
    int bits;
  } words[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {0xFF, 8}, {0x100, 9}, {0xFFFFFFFF, 32},
               {0x100000000ull, 33}, {1ull << 63, 64}, {~0ull, 64}};
  for (const Case& c : words) EXPECT_EQ(BN_num_bits_word(c.w), c.bits) << c.w;
  EXPECT_EQ(BN_num_bits(Bn("0").get()), 0);
  EXPECT_EQ(BN_num_bits(Bn("1").get()), 1);
  EXPECT_EQ(BN_num_bits(Bn("10000000000000000").get()), 65);
  EXPECT_EQ(BN_num_bits(Bn("-ffffffffffffffff").get()), 64);
}

TEST(BnTest, CopyAndSetWord) {
  Bn a("-abcdef0123456789abcdef"), r("5");
  ASSERT_EQ(BN_copy(r.get(), a.get()), r.get());
  EXPECT_EQ(r.Hex(), a.Hex());
  EXPECT_EQ(BN_copy(r.get(), r.get()), r.get());
  ASSERT_EQ(BN_set_word(r.get(), 0), 1);
  EXPECT_EQ(r.get()->top, 0);
  EXPECT_EQ(r.get()->neg, 0);
  Bn empty;
  ASSERT_EQ(BN_set_word(empty.get(), 0), 1);
  EXPECT_EQ(empty.get()->d, nullptr) << "zero needs no storage";
  ASSERT_EQ(BN_set_word(empty.get(), ~0ull), 1);
  EXPECT_EQ(empty.Hex(), "ffffffffffffffff");
}

TEST(BnTest, ContextPoolsTemporaries) {
  BN_CTX* ctx = BN_CTX_new();
  ASSERT_NE(ctx, nullptr);
  std::vector<BIGNUM*> first;
  BN_CTX_start(ctx);
  for (int i = 0; i < 17; ++i) {
    BIGNUM* t = BN_CTX_get(ctx);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(BN_set_word(t, static_cast<BN_ULONG>(i + 1)), 1);
    first.push_back(t);
  }
  EXPECT_EQ(ctx->pool.size, 32u) << "17 temporaries span two items";
  BN_CTX_start(ctx);  // a nested frame continues after them
  BIGNUM* nested = BN_CTX_get(ctx);
  EXPECT_EQ(nested, &first[16][1]);
  BN_CTX_end(ctx);
  BN_CTX_end(ctx);
  BN_CTX_start(ctx);
  for (int i = 0; i < 17; ++i) {
    BIGNUM* t = BN_CTX_get(ctx);
    EXPECT_EQ(t, first[i]) << i;
    EXPECT_EQ(t->top, 0) << "handed out as zero";
    EXPECT_NE(t->d, nullptr) << "words kept for reuse";
  }
  EXPECT_EQ(ctx->pool.size, 32u);
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
}

TEST(BnTest, FreeOfHeapRecordAndOfEmbeddedRecord) {
  BIGNUM* heap = static_cast<BIGNUM*>(malloc(sizeof(BIGNUM)));
  BN_init(heap);
  heap->flags = kBnFlagMalloced;
  ASSERT_EQ(BN_set_word(heap, 7), 1);
  BN_free(heap);  // frees words and record; a leak would show under the sanitizer
  BIGNUM local;
  BN_init(&local);
  ASSERT_EQ(BN_set_word(&local, 7), 1);
  BN_free(&local);
  EXPECT_EQ(local.d, nullptr);
  EXPECT_EQ(local.top, 0);
  ASSERT_EQ(BN_set_word(&local, 9), 1);  // usable again
  BN_free(&local);
  BN_free(nullptr);
}

}  // namespace
}  // namespace zud
