/*
 * Does exact binary arithmetic on big-integer mantissas held in BIGNUMs. Products and sums settle
 * NaN, infinity and zero first, then build an exact mantissa and exponent in a fresh result and
 * hand it to Canonicalize, which applies the limits and strips trailing zero bits. The mantissa
 * itself stays non-negative, as the sign lives in sign_ alone. The kind of a value is encoded in
 * bn_exp_, so a result needs its bn_exp_ set before Canonicalize, which returns at once for
 * anything not normal.
 */
#include "util/math/exactfloat.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/logging.h"

namespace zud {
namespace {

// The mantissa of a double as an integer: frexp's fraction times 2^53.
constexpr int kDoubleMantissaBits = std::numeric_limits<double>::digits;

// The number of zero bits below the lowest set bit of a non-zero `bn`.
int LowestSetBit(const BIGNUM* bn) {
  for (int w = 0; w < bn->top; ++w) {
    // Zero words must be skipped, since __builtin_ctzll is undefined for 0. For words {0, 8} the
    // result is one word's bits plus 3.
    if (bn->d[w] != 0) return w * kBnBitsPerWord + __builtin_ctzll(bn->d[w]);
  }
  return 0;
}

}  // namespace

ExactFloat::ExactFloat() { BN_init(&bn_); }

ExactFloat::ExactFloat(double x) {
  BN_init(&bn_);
  // signbit, unlike x < 0, also sees the sign of -0.0.
  sign_ = std::signbit(x) ? -1 : 1;
  if (std::isnan(x)) {
    set_nan();
  } else if (std::isinf(x)) {
    set_inf(sign_);
  } else {
    int exp;
    double f = std::frexp(std::fabs(x), &exp);
    // The scaled fraction is a whole number below 2^53, so the cast loses nothing. For 1.5, frexp
    // gives 0.75 and exp 1, so v = 3 * 2^51 and bn_exp_ = -52; Canonicalize shifts by 51 to reach
    // 3 * 2^-1. For 0.0 the mantissa is 0 and Canonicalize makes it a signed zero.
    uint64_t v = static_cast<uint64_t>(std::ldexp(f, kDoubleMantissaBits));
    BIGNUM* bn = &bn_;
    CHECK(BN_set_word(bn, v));
    bn_exp_ = exp - kDoubleMantissaBits;
    Canonicalize();
  }
}

ExactFloat::ExactFloat(const ExactFloat& b) : sign_(b.sign_), bn_exp_(b.bn_exp_) {
  BN_init(&bn_);
  CHECK(BN_copy(&bn_, &b.bn_) != nullptr);
}

ExactFloat& ExactFloat::operator=(const ExactFloat& b) {
  if (this != &b) {
    sign_ = b.sign_;
    bn_exp_ = b.bn_exp_;
    CHECK(BN_copy(&bn_, &b.bn_) != nullptr);
  }
  return *this;
}

ExactFloat::~ExactFloat() { BN_free(&bn_); }

ExactFloat ExactFloat::SignedZero(int sign) {
  ExactFloat r;
  r.set_zero(sign);
  return r;
}

ExactFloat ExactFloat::Infinity(int sign) {
  ExactFloat r;
  r.set_inf(sign);
  return r;
}

ExactFloat ExactFloat::NaN() {
  ExactFloat r;
  r.set_nan();
  return r;
}

void ExactFloat::set_zero(int sign) {
  sign_ = sign;
  bn_exp_ = kExpZero;
  BN_free(&bn_);
}

void ExactFloat::set_inf(int sign) {
  sign_ = sign;
  bn_exp_ = kExpInfinity;
  BN_free(&bn_);
}

void ExactFloat::set_nan() {
  sign_ = 1;
  bn_exp_ = kExpNaN;
  BN_free(&bn_);
}

std::string ExactFloat::MantissaHex() const {
  if (!is_normal() || bn_.top == 0) return "0";
  std::string out;
  char word[17];
  for (int w = bn_.top - 1; w >= 0; --w) {
    // Only the top word goes unpadded; lower words need all 16 digits, or their leading zeros
    // would vanish from the middle of the number.
    std::snprintf(word, sizeof(word), w == bn_.top - 1 ? "%llx" : "%016llx",
                  static_cast<unsigned long long>(bn_.d[w]));
    out += word;
  }
  return out;
}

void ExactFloat::Canonicalize() {
  if (!is_normal()) return;
  // The magnitude lies in [2^(my_exp - 1), 2^my_exp); for 1.0 my_exp is 1. The shift below leaves
  // my_exp unchanged, as prec() drops by what bn_exp_ gains, so the limits can be tested first.
  int my_exp = bn_exp_ + prec();
  if (bn_.top == 0 || my_exp < kMinExp) {
    set_zero(sign_);
  } else if (my_exp > kMaxExp) {
    set_inf(sign_);
  } else {
    int shift = LowestSetBit(&bn_);
    if (shift > 0) {
      CHECK(BN_rshift(&bn_, &bn_, shift));
      bn_exp_ += shift;
    }
  }
  // Tested after the shift so that trailing zero bits don't count towards the limit; the value may
  // have become zero or infinity above.
  if (is_normal() && prec() > kMaxPrec) set_nan();
}

ExactFloat ExactFloat::CopyWithSign(int sign) const {
  ExactFloat r(*this);
  if (!r.is_nan()) r.sign_ = sign;
  return r;
}

ExactFloat ExactFloat::operator-() const { return CopyWithSign(-sign_); }

ExactFloat operator*(const ExactFloat& a, const ExactFloat& b) {
  int result_sign = a.sign_ * b.sign_;
  if (!a.is_normal() || !b.is_normal()) {
    if (a.is_nan()) return a;
    if (b.is_nan()) return b;
    if (a.is_inf()) {
      if (b.is_zero()) return ExactFloat::NaN();
      return ExactFloat::Infinity(result_sign);
    }
    if (b.is_inf()) {
      if (a.is_zero()) return ExactFloat::NaN();
      return ExactFloat::Infinity(result_sign);
    }
    // With NaN and infinity ruled out, at least one operand is zero here.
    return ExactFloat::SignedZero(result_sign);
  }
  ExactFloat r;
  r.sign_ = result_sign;
  // Within the exponent and precision limits this sum fits 32 bits and stays far below kExpZero,
  // so it can't be mistaken for a special marker.
  r.bn_exp_ = a.bn_exp_ + b.bn_exp_;
  BN_CTX* ctx = BN_CTX_new();
  CHECK(ctx != nullptr);
  CHECK(BN_mul(&r.bn_, &a.bn_, &b.bn_, ctx));
  BN_CTX_free(ctx);
  r.Canonicalize();
  return r;
}

ExactFloat operator+(const ExactFloat& a, const ExactFloat& b) {
  return ExactFloat::SignedSum(a.sign_, &a, b.sign_, &b);
}

ExactFloat operator-(const ExactFloat& a, const ExactFloat& b) {
  return ExactFloat::SignedSum(a.sign_, &a, -b.sign_, &b);
}

// The signs come as arguments and override those stored in a and b, which lets operator- negate b
// without copying its mantissa.
ExactFloat ExactFloat::SignedSum(int a_sign, const ExactFloat* a, int b_sign,
                                 const ExactFloat* b) {
  if (!a->is_normal() || !b->is_normal()) {
    if (a->is_nan()) return *a;
    if (b->is_nan()) return *b;
    if (a->is_inf()) {
      if (b->is_inf() && a_sign != b_sign) return NaN();
      return Infinity(a_sign);
    }
    if (b->is_inf()) return Infinity(b_sign);
    if (a->is_zero()) {
      if (!b->is_zero()) return b->CopyWithSign(b_sign);
      return SignedZero(a_sign == b_sign ? a_sign : 1);
    }
    return a->CopyWithSign(a_sign);  // b is zero
  }
  // Align the mantissas on the smaller exponent.
  if (a->bn_exp_ < b->bn_exp_) {
    // Makes a the operand with the larger exponent, so the left shift below is never negative.
    std::swap(a_sign, b_sign);
    std::swap(a, b);
  }
  ExactFloat r;
  r.bn_exp_ = b->bn_exp_;
  CHECK(BN_lshift(&r.bn_, &a->bn_, a->bn_exp_ - b->bn_exp_));
  // The aligned copy of a lives in r, so the add or subtract below overwrites one of its own
  // operands.
  a = &r;
  if (a_sign == b_sign) {
    CHECK(BN_add(&r.bn_, &a->bn_, &b->bn_));
    r.sign_ = a_sign;
  } else {
    // The smaller magnitude comes off the larger; the result takes the larger's sign.
    if (BN_ucmp(&a->bn_, &b->bn_) < 0) {
      // Keeps the difference non-negative, so the sign is carried by a_sign and not by the BIGNUM.
      std::swap(a_sign, b_sign);
      std::swap(a, b);
    }
    CHECK(BN_sub(&r.bn_, &a->bn_, &b->bn_));
    r.sign_ = a_sign;
  }
  r.Canonicalize();
  return r;
}

}  // namespace zud
