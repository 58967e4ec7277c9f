// ExactFloat: binary floating-point numbers of unbounded precision whose products, sums and
// differences are exact, for the orientation predicates of the sphere geometry.
//
// A normal value is sign * mantissa * 2^bn_exp with an odd big-integer mantissa; zero (signed),
// infinity (signed) and NaN are marked by special exponents. The binary exponent of the leading
// bit stays within [kMinExp, kMaxExp] (beyond, a result becomes zero or infinity) and the
// mantissa within kMaxPrec bits (beyond, NaN). A failing big-number operation (out of memory)
// is a fatal check. Values belong to one thread at a time.
#ifndef ZUD_UTIL_MATH_EXACTFLOAT_H_
#define ZUD_UTIL_MATH_EXACTFLOAT_H_

#include <cstdint>
#include <string>

#include "crypto/bn.h"

namespace zud {

class ExactFloat {
 public:
  static constexpr int32_t kExpZero = 0x7ffffffd;
  static constexpr int32_t kExpInfinity = 0x7ffffffe;
  static constexpr int32_t kExpNaN = 0x7fffffff;
  static constexpr int kMinExp = -200000000;
  static constexpr int kMaxExp = 200000000;
  static constexpr int kMaxPrec = 0x4000000;  // mantissa bits

  // Positive zero.
  ExactFloat();
  // The exact value of `x`: NaN, a signed infinity, a signed zero or a normal value.
  ExactFloat(double x);  // NOLINT: implicit, as doubles mix freely with exact values
  ExactFloat(const ExactFloat& b);
  ExactFloat& operator=(const ExactFloat& b);
  ~ExactFloat();

  static ExactFloat SignedZero(int sign);
  static ExactFloat Infinity(int sign);
  static ExactFloat NaN();

  // -1, 0 or +1; 0 for zero of either sign and for NaN.
  int sgn() const { return (is_nan() || is_zero()) ? 0 : sign_; }
  bool is_zero() const { return bn_exp_ == kExpZero; }
  bool is_inf() const { return bn_exp_ == kExpInfinity; }
  bool is_nan() const { return bn_exp_ == kExpNaN; }
  bool is_normal() const { return bn_exp_ < kExpZero; }
  bool sign_bit() const { return sign_ < 0; }
  // For a normal value: the exponent of its lowest mantissa bit, and the mantissa's bit count.
  int bn_exp() const { return bn_exp_; }
  int prec() const { return BN_num_bits(&bn_); }
  // The mantissa in lower-case hexadecimal without leading zeros ("0" for special values).
  std::string MantissaHex() const;

  ExactFloat operator-() const;
  friend ExactFloat operator*(const ExactFloat& a, const ExactFloat& b);
  friend ExactFloat operator+(const ExactFloat& a, const ExactFloat& b);
  friend ExactFloat operator-(const ExactFloat& a, const ExactFloat& b);

 private:
  void set_zero(int sign);
  void set_inf(int sign);
  void set_nan();
  // Brings a normal value into canonical form (odd mantissa, limits applied).
  void Canonicalize();
  ExactFloat CopyWithSign(int sign) const;
  // (a_sign |a|) + (b_sign |b|).
  static ExactFloat SignedSum(int a_sign, const ExactFloat* a, int b_sign, const ExactFloat* b);

  int32_t sign_ = 1;
  int32_t bn_exp_ = kExpZero;
  BIGNUM bn_;
};

}  // namespace zud

#endif  // ZUD_UTIL_MATH_EXACTFLOAT_H_
