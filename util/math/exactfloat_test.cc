// ExactFloat specials, canonical form and limits. Random products and sums against Python's
// fractions are in util/geometry/geometry_exact_test.py.
#include "util/math/exactfloat.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zud {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ExactFloatTest, ConversionFromDouble) {
  struct Case {
    double x;
    int sgn;
    const char* mantissa;
    // The exponent belongs to the lowest bit of the odd mantissa. 0.1 is stored as
    // 0x1999999999999a * 2^-56; that mantissa is even, so one shift gives 0xccccccccccccd * 2^-55.
    int bn_exp;
  } cases[] = {
      {1.5, 1, "3", -1},
      {-1.5, -1, "3", -1},
      {1.0, 1, "1", 0},
      {0.1, 1, "ccccccccccccd", -55},
      {6.0, 1, "3", 1},
      {std::ldexp(1, -1074), 1, "1", -1074},  // the smallest subnormal
      {std::numeric_limits<double>::max(), 1, "1fffffffffffff", 971},
  };
  for (const Case& c : cases) {
    ExactFloat e(c.x);
    EXPECT_TRUE(e.is_normal()) << c.x;
    EXPECT_EQ(e.sgn(), c.sgn) << c.x;
    EXPECT_EQ(e.MantissaHex(), c.mantissa) << c.x;
    EXPECT_EQ(e.bn_exp(), c.bn_exp) << c.x;
  }
  EXPECT_EQ(ExactFloat(0.0).sgn(), 0);
  EXPECT_EQ(ExactFloat(-0.0).sgn(), 0);
  EXPECT_TRUE(ExactFloat(-0.0).is_zero());
  // sgn() is 0 for both zeros, so only sign_bit() can tell -0.0 from 0.0.
  EXPECT_TRUE(ExactFloat(-0.0).sign_bit());
  EXPECT_TRUE(ExactFloat(std::nan("")).is_nan());
  EXPECT_EQ(ExactFloat(std::nan("")).sgn(), 0);
  EXPECT_TRUE(ExactFloat(-kInf).is_inf());
  EXPECT_EQ(ExactFloat(-kInf).sgn(), -1);
  // For special values bn_exp() returns the marker itself, not a usable exponent.
  EXPECT_EQ(ExactFloat(0.0).bn_exp(), ExactFloat::kExpZero);
  EXPECT_EQ(ExactFloat(kInf).bn_exp(), ExactFloat::kExpInfinity);
  EXPECT_EQ(ExactFloat(std::nan("")).bn_exp(), ExactFloat::kExpNaN);
}

// The special cases of products and sums, with the normal operand 2.
TEST(ExactFloatTest, SpecialOperands) {
  ExactFloat inf(kInf), minf(-kInf), zero(0.0), mzero(-0.0), nan(std::nan("")), two(2.0);
  EXPECT_TRUE((inf * zero).is_nan());
  EXPECT_TRUE((zero * minf).is_nan());
  EXPECT_TRUE((inf + minf).is_nan());
  // Subtraction flips the second sign, so this becomes the sum of opposite infinities.
  EXPECT_TRUE((inf - inf).is_nan());
  EXPECT_TRUE((nan * two).is_nan());
  EXPECT_TRUE((two + nan).is_nan());
  EXPECT_EQ((inf * ExactFloat(-2.0)).sgn(), -1);
  EXPECT_TRUE((inf * ExactFloat(-2.0)).is_inf());
  EXPECT_TRUE((inf + inf).is_inf());
  EXPECT_EQ((two - inf).sgn(), -1);
  EXPECT_TRUE((two - inf).is_inf());
  EXPECT_TRUE((mzero * two).is_zero());
  EXPECT_TRUE((mzero * two).sign_bit());
  EXPECT_TRUE((zero * ExactFloat(-2.0)).sign_bit());
  // Zeros: the same sign is kept, different signs give +0.
  EXPECT_TRUE((mzero + mzero).sign_bit());
  EXPECT_FALSE((mzero + zero).sign_bit());
  EXPECT_FALSE((zero - zero).sign_bit());
  // With a zero on the left the result is a copy of the other operand, which must take the flipped
  // sign.
  EXPECT_EQ((zero - two).sgn(), -1);
  EXPECT_EQ((two + mzero).sgn(), 1);
  EXPECT_EQ((-two).sgn(), -1);
  EXPECT_TRUE((-nan).is_nan());
}

TEST(ExactFloatTest, ExactSumsAndProductsStayCanonical) {
  // 1 + 2^-200 needs 201 bits; subtracting 1 leaves exactly 2^-200.
  ExactFloat tiny(std::ldexp(1, -200));
  ExactFloat sum = ExactFloat(1.0) + tiny;
  // 1 is shifted left by 200 to meet the exponent -200, giving the mantissa 2^200 + 1, which is
  // already odd.
  EXPECT_EQ(sum.prec(), 201);
  ExactFloat back = sum - ExactFloat(1.0);
  EXPECT_EQ(back.MantissaHex(), "1");
  EXPECT_EQ(back.bn_exp(), -200);
  // Equal mantissas cancel to an empty one, which Canonicalize has to turn into the zero marker.
  EXPECT_TRUE((sum - sum).is_zero());
  // Cancelling to a small difference with the larger magnitude's sign.
  ExactFloat d = ExactFloat(3.0) - ExactFloat(3.5);
  // 3 * 2^0 is aligned to 6 * 2^-1 and compared with 7 * 2^-1; the operands swap, leaving 7 - 6 =
  // 1 with the negated sign of 3.5.
  EXPECT_EQ(d.sgn(), -1);
  EXPECT_EQ(d.MantissaHex(), "1");
  EXPECT_EQ(d.bn_exp(), -1);
  ExactFloat p = ExactFloat(1.5) * ExactFloat(1.5);  // 9/4
  EXPECT_EQ(p.MantissaHex(), "9");
  EXPECT_EQ(p.bn_exp(), -2);
  ExactFloat copy = p;
  // The product is built in a temporary before it is assigned, so using copy on both sides works.
  // 9 * 9 = 81 is 0x51, and p keeping its 9 shows that copies don't share a mantissa.
  copy = copy * copy;
  EXPECT_EQ(copy.MantissaHex(), "51");
  EXPECT_EQ(p.MantissaHex(), "9");
}

TEST(ExactFloatTest, ExponentLimitsGiveInfinityAndZero) {
  ExactFloat big(std::ldexp(1, 1000));
  // After k squarings the value is 2^(1000 * 2^k). The 18th gives the exponent 262144000, past
  // kMaxExp, so 20 rounds are enough. Stopping at the first non-normal value makes the infinity
  // come from the limit, not from multiplying infinities.
  for (int k = 0; k < 20 && big.is_normal(); ++k) big = big * big;
  EXPECT_TRUE(big.is_inf());
  EXPECT_EQ(big.sgn(), 1);
  ExactFloat small(-std::ldexp(1, -1000));
  // Multiplying by the negated value keeps the product negative, where a plain square would turn
  // positive; so the underflow must end in -0.
  for (int k = 0; k < 20 && small.is_normal(); ++k) small = small * ExactFloat(small).operator-();
  EXPECT_TRUE(small.is_zero());
  EXPECT_TRUE(small.sign_bit());
}

}  // namespace
}  // namespace zud
