// The 8-bit products: the integer constants of a range, the codes of small products, the bit
// depth each mode hands to the quantised product, the per-channel product, the empty product
// from floats, the thread count and per-channel products on several threads at once.
#include "learning/wharle/eight_bit_products.h"

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "gemm/qgemm.h"
#include "gtest/gtest.h"
#include "learning/wharle/gemm_dispatch.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/threaded_gemm.h"

namespace zud {
namespace wharle {
namespace {

// Multiplies two single codes, with the same range for both operands and the result.
uint8_t DirectCode(uint8_t a, uint8_t b, float min, float max, int mode) {
  uint8_t c = 0;
  QuantizedGemmDirect(MakeGemmOperand(1, 1, nullptr, &a, min, max),
                      MakeGemmOperand(1, 1, nullptr, &b, min, max),
                      MakeGemmOperand(1, 1, nullptr, &c, min, max), mode);
  return c;
}

// A model that records no value ranges gives empty ones: the constants divide by zero, and
// must still be numbers the product can negate.
TEST(EightBitProductsTest, EmptyRangesGiveNegatableConstants) {
  // The three values reach the three outcomes of dividing by p = 0: 0/0 is a NaN and gives 0,
  // while −1/0 and 1/0 are infinite and stop at ∓2147483520. The multiplier is 0/0 each time.
  // INT32_MIN is the one int32_t whose negation overflows.
  for (const float c_min : {0.0f, -1.0f, 1.0f}) {
    const EightBitProductConstants q = ComputeEightBitProductConstants(0, 0, 0, 0, c_min, c_min);
    EXPECT_GT(q.c0, INT32_MIN) << c_min;
    EXPECT_GT(q.multiplier, INT32_MIN) << c_min;
  }
}

TEST(EightBitProductsTest, ConstantsAndCodesOfTheUnitAndSymmetricRanges) {
  const EightBitProductConstants unit = ComputeEightBitProductConstants(0, 1, 0, 1, 0, 1);
  EXPECT_EQ(unit.za, 0);
  EXPECT_EQ(unit.zb, 0);
  // 1/255², the value of one step of A times one step of B.
  EXPECT_FLOAT_EQ(unit.p, 1.5378702e-05f);
  EXPECT_EQ(unit.c0, 0);
  // 2^21 / 255 is 8224.1.
  EXPECT_EQ(unit.multiplier, 8224);
  const EightBitProductConstants symmetric = ComputeEightBitProductConstants(-1, 1, -1, 1, -1, 1);
  // Zero lies at 127.5 on a scale of 255 steps over [−1, 1]; the expected code is 127.
  EXPECT_EQ(symmetric.za, 127);
  EXPECT_EQ(symmetric.zb, 127);
  EXPECT_EQ(symmetric.c0, -16256);
  EXPECT_EQ(symmetric.multiplier, 16448);

  // Expected codes follow ((a − za)(b − zb) − c0) · multiplier, divided by 2^21 and rounded. On
  // [0, 1], 128 · 128 = 16384 times 8224 is 64.25 units of 2^21 and gives 64. On [−1, 1], codes 0
  // and 0 give 127² + 16256 = 32385, times 16448 about 253.996, so 254: the zero point of 127
  // instead of 127.5 costs one code.
  const struct {
    float min, max;
    uint8_t a, b, c;
  } cases[] = {
      {0, 1, 255, 255, 255}, {0, 1, 128, 128, 64},  {0, 1, 0, 0, 0},
      {-1, 1, 255, 255, 255},  // 256 before saturation
      {-1, 1, 0, 0, 254},    {-1, 1, 128, 128, 128},
  };
  for (const auto& c : cases) {
    // Both modes must agree on a product this small; LargeProduct has a size at which they part.
    for (int mode : {6, 7}) {
      SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] " << int{c.a}
                                      << " * " << int{c.b} << " mode " << mode);
      EXPECT_EQ(DirectCode(c.a, c.b, c.min, c.max, mode), c.c);
    }
  }
}

// A product large enough that 7/5-bit operands are used where asked for.
struct LargeProduct {
  static constexpr int m = 128, n = 112, k = 40;
  std::vector<uint8_t> a = std::vector<uint8_t>(m * k), b = std::vector<uint8_t>(n * k);
  LargeProduct() {
    // The fixed seed makes the codes the same in every run, and the standard fixes the sequence of
    // mt19937 on every platform. The casts below keep the low eight bits.
    std::mt19937 random(7);
    for (uint8_t& v : a) v = static_cast<uint8_t>(random());
    for (uint8_t& v : b) v = static_cast<uint8_t>(random());
  }
  // The quantised product's own result for the ranges [−1, 2], [−3, 1], [−40, 60].
  std::vector<uint8_t> Expected(int bit_depth) const {
    // Calls the quantised product directly with an explicit bit depth, so a test can tell which
    // depth a mode led to.
    const EightBitProductConstants q = ComputeEightBitProductConstants(-1, 2, -3, 1, -40, 60);
    std::vector<uint8_t> c(m * n);
    gemm::QGemmMultiply(false, n, m, k, b.data(), -q.zb, k, a.data(), -q.za, k, c.data(), -q.c0,
                        q.multiplier, n, bit_depth);
    return c;
  }
};

TEST(EightBitProductsTest, ModeSevenAsksForSevenAndFiveBitOperandsTheOthersForEight) {
  const LargeProduct product;
  // Both assertions guard the test itself: if the two depths gave equal codes, the loop below
  // would pass whatever depth a mode asked for.
  ASSERT_TRUE(gemm::RequantizationPays(product.n, product.m));
  const std::vector<uint8_t> eight = product.Expected(0), seven = product.Expected(1);
  ASSERT_NE(eight, seven);
  for (int mode : {5, 6, 7}) {
    std::vector<uint8_t> c(product.m * product.n);
    // Dimensions go in as columns, then rows: A is 128 rows of 40, B 112 rows of 40 and C 128 rows
    // of 112.
    QuantizedGemmDirect(MakeGemmOperand(product.k, product.m, nullptr, product.a.data(), -1, 2),
                        MakeGemmOperand(product.k, product.n, nullptr, product.b.data(), -3, 1),
                        MakeGemmOperand(product.n, product.m, nullptr, c.data(), -40, 60), mode);
    EXPECT_EQ(c, mode == 7 ? seven : eight) << "mode " << mode;
  }
}

TEST(EightBitProductsTest, FromFloatsQuantisesMultipliesAndDequantises) {
  const int m = 3, n = 2, k = 4;
  const std::vector<float> a = {0.1f, -0.5f, 0.9f, 0.3f, -1.0f, 1.0f, 0.0f, 0.25f,
                                0.7f, 0.7f,  -0.2f, -0.8f};
  const std::vector<float> b = {0.5f, 0.5f, -0.5f, 1.0f, -1.0f, 0.0f, 0.75f, 0.25f};
  const EightBitProductConstants q = ComputeEightBitProductConstants(-1, 1, -1, 1, -3, 3);
  // The same three steps done one by one, with bit depth 0 for mode 5. The comparison with the
  // function is exact, since both run the same arithmetic.
  const std::vector<uint8_t> a_codes = Quantize(a.data(), m * k, -1, 1);
  const std::vector<uint8_t> b_codes = Quantize(b.data(), n * k, -1, 1);
  std::vector<uint8_t> codes(m * n);
  gemm::QGemmMultiply(false, n, m, k, b_codes.data(), -q.zb, k, a_codes.data(), -q.za, k,
                      codes.data(), -q.c0, q.multiplier, n, 0);
  const std::vector<float> expected = Dequantize(codes.data(), m * n, -3, 3);
  // Filled with a value outside the range [−3, 3], so an element left unwritten shows up.
  std::vector<float> c(m * n, 99.0f);
  QuantizedGemmFromFloats(m, n, k, a.data(), k, b.data(), k, c.data(), n, 5, -1, 1, -1, 1, -3, 3);
  EXPECT_EQ(c, expected);
  // Within one output step of the float product.
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      float sum = 0;
      for (int t = 0; t < k; ++t) sum += a[i * k + t] * b[j * k + t];
      // One output step is 6/255 ≈ 0.024; the tolerance also leaves room for the rounding of the
      // operands' codes.
      EXPECT_NEAR(c[i * n + j], sum, 0.06f);
    }
  }
}

TEST(EightBitProductsTest, FromFloatsWithoutDepthGivesTheCodeOfAnEmptySum) {
  // An empty sum on [−1, 3]: 0 stands for 0.0, so every result is (nearly) 0.
  std::vector<float> c(6, 99.0f);
  // Null operands are allowed here because a depth of 0 leaves nothing to read from them.
  QuantizedGemmFromFloats(2, 3, 0, nullptr, 0, nullptr, 0, c.data(), 3, 6, -1, 1, -1, 1, -1, 3);
  const EightBitProductConstants q = ComputeEightBitProductConstants(-1, 1, -1, 1, -1, 3);
  // With c0 = −16256 and multiplier 8224 this is 16256 · 8224 / 2^21 ≈ 63.75, rounded to 64, which
  // dequantises to −1 + 64 · 4/255 ≈ 0.004. The multiplication is done in 64 bits, so it cannot
  // overflow.
  const int64_t code = std::clamp<int64_t>(((-q.c0) * int64_t{q.multiplier} + (1 << 20)) >> 21,
                                           0, 255);
  const uint8_t byte = static_cast<uint8_t>(code);
  const float expected = Dequantize(&byte, 1, -1, 3)[0];
  for (float v : c) EXPECT_EQ(v, expected);
  EXPECT_NEAR(expected, 0.0f, 4.0f / 255);
}

std::vector<uint8_t> PerChannel(int m, int n, int k, const std::vector<uint8_t>& a,
                                const std::vector<uint8_t>& b) {
  // Every channel gets different ranges, so a mix-up between channels changes the codes. Channel 0
  // has [−1, 1] for B and [−20, 25] for C, channel 2 has [−3, 2] and [−60, 75].
  std::vector<float> b_mins, b_maxs, c_mins, c_maxs;
  for (int j = 0; j < n; ++j) {
    b_mins.push_back(-1.0f - j);
    b_maxs.push_back(1.0f + 0.5f * j);
    c_mins.push_back(-20.0f * (j + 1));
    c_maxs.push_back(25.0f * (j + 1));
  }
  // One byte more than the result needs. It must still hold 77 afterwards, and so must the whole
  // buffer when the product is empty.
  std::vector<uint8_t> c(static_cast<size_t>(m) * n + 1, 77);
  QuantizedGemmPerChannel(m, n, k, a.data(), k, -2, 2, b.data(), k, b_mins, b_maxs, c.data(), n,
                          c_mins, c_maxs);
  return c;
}

// Channel j on its own, through the direct product with that channel's ranges.
uint8_t PerChannelByHand(int i, int j, int k, const std::vector<uint8_t>& a,
                         const std::vector<uint8_t>& b) {
  // These ranges repeat the ones PerChannel builds and must be changed together with them.
  const EightBitProductConstants q = ComputeEightBitProductConstants(
      -2, 2, -1.0f - j, 1.0f + 0.5f * j, -20.0f * (j + 1), 25.0f * (j + 1));
  // Plain 64-bit sums over the depth, independent of the quantised product and free of overflow.
  int64_t s = 0;
  for (int t = 0; t < k; ++t) s += (int64_t{b[j * k + t]} - q.zb) * (int64_t{a[i * k + t]} - q.za);
  // Adding 2^20, half of 2^21, before the shift rounds to the nearest integer, for negative values
  // too.
  const int64_t v = ((s - q.c0) * q.multiplier + (1 << 20)) >> 21;
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

TEST(EightBitProductsTest, PerChannelGivesEveryOutputChannelItsOwnRanges) {
  std::mt19937 random(11);
  for (const auto& [m, n, k] : std::vector<std::tuple<int, int, int>>{
           {1, 5, 9}, {7, 3, 16}, {20, 13, 5}, {1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << m << " x " << n << " x " << k);
    std::vector<uint8_t> a(m * k), b(n * k);
    for (uint8_t& v : a) v = static_cast<uint8_t>(random());
    for (uint8_t& v : b) v = static_cast<uint8_t>(random());
    const std::vector<uint8_t> c = PerChannel(m, n, k, a, b);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) EXPECT_EQ(c[i * n + j], PerChannelByHand(i, j, k, a, b));
    }
    EXPECT_EQ(c.back(), 77) << "written past the result";
  }
  // No channels, no columns or no depth: nothing is written.
  EXPECT_EQ(PerChannel(3, 0, 4, std::vector<uint8_t>(12), {}), std::vector<uint8_t>(1, 77));
  EXPECT_EQ(PerChannel(0, 2, 4, {}, std::vector<uint8_t>(8)), std::vector<uint8_t>(1, 77));
  // The four results and the guard byte all keep 77: without depth the per-channel product writes
  // nothing, whereas the product from floats writes the code of an empty sum.
  EXPECT_EQ(PerChannel(2, 2, 0, {}, {}), std::vector<uint8_t>(5, 77));
}

TEST(EightBitProductsTest, PerChannelProductsOnSeveralThreadsAtOnce) {
  SetNumThreadsSetting(2);
  const int m = 40, n = 24, k = 64;
  std::mt19937 random(3);
  std::vector<uint8_t> a(m * k), b(n * k);
  for (uint8_t& v : a) v = static_cast<uint8_t>(random());
  for (uint8_t& v : b) v = static_cast<uint8_t>(random());
  // Computed before the other threads start, so it serves as the undisturbed answer.
  const std::vector<uint8_t> expected = PerChannel(m, n, k, a, b);
  std::vector<std::thread> threads;
  // Each thread counts in an element of its own, which needs no lock, and the counts are read
  // after the joins.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) mismatches[t] += PerChannel(m, n, k, a, b) != expected;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  // Puts the setting back to 0 so that the count of 2 does not reach later tests.
  SetNumThreadsSetting(0);
}

TEST(EightBitProductsTest, ANegativeThreadCountRunsSingleThreaded) {
  SetNumThreadsSetting(-4);
  EXPECT_EQ(EightBitProductThreads(), 1);
  const LargeProduct product;
  std::vector<uint8_t> c(product.m * product.n);
  QuantizedGemmDirect(MakeGemmOperand(product.k, product.m, nullptr, product.a.data(), -1, 2),
                      MakeGemmOperand(product.k, product.n, nullptr, product.b.data(), -3, 1),
                      MakeGemmOperand(product.n, product.m, nullptr, c.data(), -40, 60), 6);
  // The clamped count must still produce the complete result, not just a valid number of threads.
  EXPECT_EQ(c, product.Expected(0));
  // A positive setting passes through unchanged.
  SetNumThreadsSetting(3);
  EXPECT_EQ(EightBitProductThreads(), 3);
  SetNumThreadsSetting(0);
}

TEST(EightBitProductsTest, InstalledHooksCarryTheDispatchOfModesFiveToSeven) {
  InstallEightBitProducts();
  const QuantizedProductHooks& hooks = InstalledQuantizedProductHooks();
  EXPECT_NE(hooks.direct, nullptr);
  EXPECT_NE(hooks.from_floats, nullptr);
  EXPECT_NE(hooks.per_channel, nullptr);
  uint8_t a = 128, b = 128, c = 0;
  ScopedRunSettings run;
  // Mode 6 sends the dispatch to the 8-bit product. The codes and ranges are those of the 128 ·
  // 128 case in the table above, so 64 shows that the installed hook did the work.
  run.set_mode(6);
  GemmDispatch(MakeGemmOperand(1, 1, nullptr, &a, 0, 1), MakeGemmOperand(1, 1, nullptr, &b, 0, 1),
               MakeGemmOperand(1, 1, nullptr, &c, 0, 1));
  EXPECT_EQ(c, 64);
}

}  // namespace
}  // namespace wharle
}  // namespace zud
