// The matrix-product dispatch by mode against numpy's float64 A · Bᵀ, the quantisation
// helpers, and the routing of the 8-bit modes to the hooks.
#include "learning/wharle/gemm_dispatch.h"

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/testing_oracles.h"

namespace zud {
namespace wharle {
namespace {

// One product from the oracle file: a is m × k, b is n × k and c the expected m × n result,
// row-major. c stays in double so that the reference adds no float rounding of its own.
struct GemmCase {
  int m, n, k;
  std::vector<float> a, b;
  std::vector<double> c;
};

// The file has no case count: each case is m, n and k as int32, then m · k floats, n · k floats
// and m · n doubles, until the reader is done. The fields must be taken in this order, since the
// sizes determine how much follows.
std::vector<GemmCase> ReadGemmCases() {
  OracleReader reader(ReadOracleFile(ZUD_WHARLE_GEMM_ORACLE));
  std::vector<GemmCase> cases;
  while (!reader.done() && reader.ok()) {
    GemmCase c;
    c.m = reader.TakeOne<int32_t>();
    c.n = reader.TakeOne<int32_t>();
    c.k = reader.TakeOne<int32_t>();
    c.a = reader.Take<float>(static_cast<size_t>(c.m) * c.k);
    c.b = reader.Take<float>(static_cast<size_t>(c.n) * c.k);
    c.c = reader.Take<double>(static_cast<size_t>(c.m) * c.n);
    cases.push_back(std::move(c));
  }
  // A read that fails also ends the loop, so this tells a damaged file from a complete one. It is
  // an EXPECT because gtest's ASSERT macros return void and cannot stand in a function with a
  // result.
  EXPECT_TRUE(reader.ok());
  return cases;
}

TEST(GemmDispatchTest, FloatModesMatchNumpy) {
  const std::vector<GemmCase> cases = ReadGemmCases();
  // Without a minimum, an empty oracle would let the loops below pass without comparing anything.
  ASSERT_GE(cases.size(), 8u);
  for (int mode : {0, 1, 2, 3}) {
    for (const GemmCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " m " << c.m << " n " << c.n
                                      << " k " << c.k);
      // Starts as NaN, which fails every EXPECT_NEAR, so an element the product leaves unwritten
      // is noticed.
      std::vector<float> out(static_cast<size_t>(c.m) * c.n, NAN);
      GemmDispatchInMode(mode, MakeGemmOperand(c.k, c.m, c.a.data(), nullptr),
                         MakeGemmOperand(c.k, c.n, c.b.data(), nullptr),
                         MakeGemmOperand(c.n, c.m, out.data(), nullptr));
      for (size_t i = 0; i < out.size(); ++i) {
        // The allowance grows with k because each element sums k rounded terms: for k = 10 it is
        // 1e-4.
        EXPECT_NEAR(out[i], c.c[i], 1e-5 * c.k) << "element " << i;
      }
    }
  }
}

TEST(GemmDispatchTest, ReferenceLoopAccumulatesWithFusedMultiplyAdds) {
  // (1 + 2^-23)^2 - 1 is 2^-22 + 2^-46 only when the product is not rounded before the sum.
  const float x = 1.0f + 0x1p-23f;
  const float a[2] = {-1.0f, x};
  const float b[2] = {1.0f, x};
  float c = 0;
  ReferenceGemm(1, 1, 2, a, 2, b, 2, &c, 1);
  EXPECT_EQ(c, 0x1p-22f + 0x1p-46f);
}

TEST(GemmDispatchTest, ModeOfTheCallingThreadDecides) {
  const float a[2] = {1, 2}, b[2] = {3, 4};
  float c = -7;
  // Mode 8 has no case in the dispatch, so c must keep its −7.
  SetMatrixProductMode(8);
  GemmDispatch(MakeGemmOperand(2, 1, a, nullptr), MakeGemmOperand(2, 1, b, nullptr),
               MakeGemmOperand(1, 1, &c, nullptr));
  EXPECT_EQ(c, -7);  // nothing computed
  {
    ScopedRunSettings run;
    run.set_mode(0);
    GemmDispatch(MakeGemmOperand(2, 1, a, nullptr), MakeGemmOperand(2, 1, b, nullptr),
                 MakeGemmOperand(1, 1, &c, nullptr));
    // 1 · 3 + 2 · 4 = 11, now that the run's mode 0 selects a float product.
    EXPECT_EQ(c, 11);
  }
  // The scope's mode ended with its block, and the thread's earlier setting is back.
  EXPECT_EQ(MatrixProductMode(), 8);
  // The setting outlives the test, so it is put back to 0 for tests that run later on this thread.
  SetMatrixProductMode(0);
}

TEST(QuantizationTest, HelperTables) {
  // The scale of [−1, 1] falls just under 127.5, so min · s rounds to −127 and not to −128.
  EXPECT_EQ(ZeroPoint(-1, 1), 127);
  EXPECT_EQ(ZeroPoint(0, 1), 0);
  const float values[] = {1.0f, 2.0f, -1.0f, 0.0f, NAN};
  const std::vector<uint8_t> codes = Quantize(values, 5, 0, 1);
  // On [0, 1] the scale is about 255: 1 gives 255, 2 is clamped to the same code, −1 and 0 give 0,
  // and the NaN counts as min.
  EXPECT_EQ(codes, (std::vector<uint8_t>{255, 255, 0, 0, 0}));
  const std::vector<float> back = Dequantize(codes.data(), 3, 0, 1);
  EXPECT_NEAR(back[0], 1.0f, 1e-6);
  // Code 0 decodes to min without rounding, hence the exact comparison; code 255 goes through 1 /
  // s and is only near 1.
  EXPECT_EQ(back[2], 0.0f);

  const float negative[] = {-3, -1};
  EXPECT_EQ(MinMax(negative, 2), std::make_pair(-3.0f, 1.1754944e-38f));
  EXPECT_EQ(MinMax(nullptr, 0), std::make_pair(3.4028235e38f, FLT_MIN));
  const float zeros[] = {0.0f, -0.0f};
  const float zeros_reversed[] = {-0.0f, 0.0f};
  // Both orders are tried because a plain comparison treats the two zeros as equal and would keep
  // whichever its tie rule favours.
  EXPECT_TRUE(std::signbit(MinMax(zeros, 2).first));
  EXPECT_TRUE(std::signbit(MinMax(zeros_reversed, 2).first));
  const float with_nan[] = {NAN, 2.0f, 5.0f};
  EXPECT_EQ(MinMax(with_nan, 3), std::make_pair(2.0f, 5.0f));

  // Fake quantisation stays on the grid and inside the range.
  const float spread[] = {-2.0f, 0.3f, 0.7f, 3.0f};
  const std::vector<float> fake = FakeQuantize(spread, 4, 0, 1);
  EXPECT_EQ(fake[0], 0.0f);
  EXPECT_EQ(fake[3], 1.0f);
  // Half a step is the largest rounding error inside the range, and 0.3 · 255 = 76.5 lies almost
  // midway between two steps, so this value comes close to it.
  EXPECT_NEAR(fake[1], 0.3f, 0.5f / 255);
}

TEST(GemmDispatchTest, SimulatedEightBitLeavesOnlyGridValues) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-3, 3);
  // Three different sizes, so that mixed-up dimensions do not go unnoticed.
  const int m = 9, n = 11, k = 6;
  std::vector<float> a(m * k), b(n * k), c(m * n);
  for (float& v : a) v = uniform(random);
  for (float& v : b) v = uniform(random);
  GemmDispatchInMode(4, MakeGemmOperand(k, m, a.data(), nullptr),
                     MakeGemmOperand(k, n, b.data(), nullptr),
                     MakeGemmOperand(n, m, c.data(), nullptr));
  float lo = c[0], hi = c[0];
  for (float v : c) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The grid is rebuilt from the snapped result: its smallest entry is step 0, which is the
  // measured minimum itself, and its largest is step 255 clamped to the maximum.
  const float s = QuantizationScale(lo, hi);
  int distinct_steps = 0;
  for (float v : c) {
    const long q = std::lroundf((v - lo) * s);
    // Exact equality holds only while this repeats the arithmetic of FakeQuantize, including the
    // fused multiply-add and the final clamp.
    EXPECT_EQ(v, std::fmin(std::fmax(std::fmaf(static_cast<float>(q), 1.0f / s, lo), lo), hi));
    // Counts the entries above step 0, repeated steps included; the check after the loop rules out
    // a result in which everything sits at the minimum.
    distinct_steps += q > 0;
  }
  EXPECT_GT(distinct_steps, 0);
}

// Fake 8-bit products that record how they were called.
struct HookCalls {
  int from_floats = 0, per_channel = 0, direct = 0;
  int mode = -1;
  float a_min = 0, a_max = 0, c_min = 0, c_max = 0;
};
// Global because the hooks are plain function pointers: the lambdas that fill them cannot capture
// a local recorder.
HookCalls calls;

QuantizedProductHooks RecordingHooks() {
  QuantizedProductHooks hooks;
  hooks.from_floats = [](int, int, int, const float*, const float*, float* c, int mode,
                         float a_min, float a_max, float, float, float c_min, float c_max) {
    ++calls.from_floats;
    calls.mode = mode;
    calls.a_min = a_min;
    calls.a_max = a_max;
    calls.c_min = c_min;
    calls.c_max = c_max;
    // A mark that shows the hook was handed C's own float buffer.
    c[0] = 42;
  };
  hooks.per_channel = [](int, int, int, const uint8_t*, float, float, const uint8_t*,
                         const std::vector<float>&, const std::vector<float>&, uint8_t*,
                         const std::vector<float>&, const std::vector<float>&) {
    ++calls.per_channel;
  };
  hooks.direct = [](const GemmOperand&, const GemmOperand&, const GemmOperand&, int mode) {
    ++calls.direct;
    calls.mode = mode;
  };
  return hooks;
}

TEST(GemmDispatchTest, EightBitModesGoToTheirHooks) {
  const float a[4] = {-1, 2, 0.5f, 1}, b[4] = {1, 1, 2, -2};
  const uint8_t codes[4] = {1, 2, 3, 4};
  float c[4] = {};
  uint8_t c_codes[4] = {};
  const std::vector<float> mins = {0, 0}, maxs = {1, 1};
  // Carries floats, codes and per-row ranges at once, so the same C serves each route; A and B
  // decide which one is taken.
  const GemmOperand c_op = MakeGemmOperand(2, 2, c, c_codes, mins, maxs);

  // Without hooks nothing is computed and nothing is called.
  InstallQuantizedProductHooks(QuantizedProductHooks());
  for (int mode : {5, 6, 7}) {
    GemmDispatchInMode(mode, MakeGemmOperand(2, 2, a, nullptr, -1, 2),
                       MakeGemmOperand(2, 2, b, nullptr), c_op);
    EXPECT_EQ(c[0], 0.0f);
  }

  InstallQuantizedProductHooks(RecordingHooks());
  // Cleared before each dispatch, so the counts below belong to that one call.
  calls = HookCalls();
  GemmDispatchInMode(5, MakeGemmOperand(2, 2, a, nullptr), MakeGemmOperand(2, 2, b, nullptr),
                     c_op);
  EXPECT_EQ(calls.from_floats, 1);
  EXPECT_EQ(calls.mode, 5);
  EXPECT_EQ(calls.a_min, -1.0f);  // measured on A
  EXPECT_EQ(calls.a_max, 2.0f);
  // The float reference product is [[-1+2, -2-4], [0.5+1, 1-2]] = [[1, -6], [1.5, -1]].
  EXPECT_EQ(calls.c_min, -6.0f);
  EXPECT_EQ(calls.c_max, 1.5f);
  EXPECT_EQ(c[0], 42.0f);

  // Mode 6: an A without codes goes to the float entry even with per-row ranges on B.
  calls = HookCalls();
  // The range −4 to 4 is wider than A's values, −1 to 2, so the check on a_min tells a range
  // passed through from a measured one.
  GemmDispatchInMode(6, MakeGemmOperand(2, 2, a, nullptr, -4, 4),
                     MakeGemmOperand(2, 2, b, codes, mins, maxs), c_op);
  EXPECT_EQ(calls.from_floats, 1);
  EXPECT_EQ(calls.per_channel, 0);
  EXPECT_EQ(calls.a_min, -4.0f);  // the operand's own range
  EXPECT_EQ(calls.mode, 6);

  calls = HookCalls();
  GemmDispatchInMode(7, MakeGemmOperand(2, 2, a, codes, -1, 1),
                     MakeGemmOperand(2, 2, b, codes, mins, maxs), c_op);
  // No check of the mode here, because this hook is not given one.
  EXPECT_EQ(calls.per_channel, 1);

  calls = HookCalls();
  // With codes on A and a single range on B, has_row_ranges() is false and the call goes to
  // direct.
  GemmDispatchInMode(7, MakeGemmOperand(2, 2, a, codes, -1, 1),
                     MakeGemmOperand(2, 2, b, codes, -1, 1), c_op);
  EXPECT_EQ(calls.direct, 1);
  EXPECT_EQ(calls.mode, 7);
  EXPECT_EQ(calls.from_floats + calls.per_channel, 0);
  // The table is process-wide, so the recording hooks are removed before other tests run.
  InstallQuantizedProductHooks(QuantizedProductHooks());
}

}  // namespace
}  // namespace wharle
}  // namespace zud
