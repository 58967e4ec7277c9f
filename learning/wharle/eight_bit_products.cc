/*
 * Turns value ranges into integer offsets and a multiplier and hands 8-bit operands to the
 * quantised matrix product, in three forms: codes with one range per operand, floats that are
 * quantised before and dequantised after, and codes with a range per output channel. The first two
 * share ComputeEightBitProductConstants and set the thread count on the global context before they
 * multiply. The third applies the same formulas channel by channel and runs on a separate context
 * behind its own mutex. InstallEightBitProducts makes the three reachable through the dispatch
 * hooks.
 */
#include "learning/wharle/eight_bit_products.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/logging.h"
#include "base/port/mutex.h"
#include "gemm/matrix_view.h"
#include "gemm/output_stages.h"
#include "gemm/qgemm.h"
#include "gemm/qgemm_context.h"
#include "learning/wharle/threaded_gemm.h"

namespace zud {
namespace wharle {
namespace {

// The float nearest 1/255.
constexpr float kInverse255 = 0.003921569f;
// Gives the integer multiplier 21 fractional bits, which the result shift of the product takes off
// again.
constexpr float kShiftScale = 2097152.0f;  // 2^21

// Rounds to the nearest integer within ±(2^31 − 1), 0 for NaN. Empty or missing value ranges
// in a model divide by zero here; the result must still be a number whose negation the
// product can take.
int32_t RoundToInt32(float value) {
  // 2^31 − 1 has no float of its own and would round up to 2^31, which does not fit an int32_t.
  // The NaN test has to come before the clamp, which lets a NaN through. A quotient of −1/0
  // becomes −2147483520, and 0/0 becomes 0.
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::lroundf(std::clamp(value, -kLimit, kLimit)));
}

int32_t BitDepthOfMode(int32_t mode) {
  return static_cast<int32_t>(mode == 7 ? gemm::QGemmBitDepth::kLhs7Rhs5
                                        : gemm::QGemmBitDepth::kLhs8Rhs8);
}

void SetGlobalThreadCount() {
  // Read before the lock is taken, so the lock covers just the write to the shared context.
  const int32_t threads = EightBitProductThreads();
  MutexLock lock(gemm::QGemmGlobalLock());
  gemm::QGemmGlobalContext()->max_threads = threads;
}

// The per-channel context with the mutex that gives it to one product at a time. Created on
// first use; its workers are joined and its arenas freed at exit.
struct PerChannelContext {
  Mutex mutex;
  gemm::QGemmContext context;
};

// Null until the first per-channel product. The object is never deleted, so its mutex stays valid
// while the exit handler holds it.
PerChannelContext* per_channel_context = nullptr;

void DestroyPerChannelContext() {
  // Waits for a product that still holds the context before its workers and arenas go.
  MutexLock lock(&per_channel_context->mutex);
  gemm::DestroyQGemmContext(&per_channel_context->context);
}

PerChannelContext* GetPerChannelContext() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The pointer is set before the handler is registered, so the handler always finds a context.
    // Threads that arrive during the first call wait in call_once and then read the finished
    // pointer.
    per_channel_context = new PerChannelContext;
    std::atexit(&DestroyPerChannelContext);
  });
  return per_channel_context;
}

}  // namespace

EightBitProductConstants ComputeEightBitProductConstants(float a_min, float a_max, float b_min,
                                                         float b_max, float c_min, float c_max) {
  EightBitProductConstants k;
  k.za = ZeroPoint(a_min, a_max);
  k.zb = ZeroPoint(b_min, b_max);
  k.p = ((a_max - a_min) * kInverse255) * ((b_max - b_min) * kInverse255);
  // Cmin counted in units of the integer product. For [−1, 1] on all three operands p is (2/255)²
  // ≈ 6.15e-5, so c0 is −16256 and the multiplier 2^21 · 2/255 ≈ 16448.
  k.c0 = RoundToInt32(c_min / k.p);
  k.multiplier = RoundToInt32(((k.p * 255.0f) / (c_max - c_min)) * kShiftScale);
  return k;
}

int32_t EightBitProductThreads() {
  // Zero would mean "every processor" to the quantised product and a negative count would
  // leave it without a thread to run on.
  return std::max(1, NumThreads());
}

void QuantizedGemmDirect(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c,
                         int32_t mode) {
  // The depth is read from A alone, so B must have as many columns as A has. Rows are taken as
  // contiguous: the strides below are k for both operands and n for the result.
  const int m = a.rows, k = a.columns, n = b.rows;
  const EightBitProductConstants q =
      ComputeEightBitProductConstants(a.min, a.max, b.min, b.max, c.min, c.max);
  SetGlobalThreadCount();
  // The zero points and c0 go in negated because the product adds its offsets to the codes and to
  // the sums.
  gemm::QGemmMultiply(false, n, m, k, b.eight_bit_data, -q.zb, k, a.eight_bit_data, -q.za, k,
                      c.mutable_eight_bit_data(), -q.c0, q.multiplier, n, BitDepthOfMode(mode));
}

void QuantizedGemmFromFloats(int m, int n, int k, const float* a, int a_stride, const float* b,
                             int b_stride, float* c, int c_stride, int32_t mode, float a_min,
                             float a_max, float b_min, float b_max, float c_min, float c_max) {
  const std::vector<uint8_t> a_codes = Quantize(a, m * k, a_min, a_max);
  const std::vector<uint8_t> b_codes = Quantize(b, n * k, b_min, b_max);
  const EightBitProductConstants q =
      ComputeEightBitProductConstants(a_min, a_max, b_min, b_max, c_min, c_max);
  // The quantised product leaves the result alone when k is 0: start from the code of an
  // empty sum so that the result is what a sum of no terms gives.
  const int32_t empty_sum = gemm::RoundingShift(
      gemm::WrapMul(gemm::WrapAdd(0, -q.c0), q.multiplier), gemm::kQGemmResultShift);
  // Negative dimensions are raised to 0 before the multiplication, since as size_t they would ask
  // for an enormous buffer. The wrapping arithmetic above is needed because the constants can be
  // as large as ±2147483520, where a plain int32_t product would overflow.
  std::vector<uint8_t> c_codes(static_cast<size_t>(std::max(0, m)) * std::max(0, n),
                               gemm::SaturateToUint8(empty_sum));
  SetGlobalThreadCount();
  gemm::QGemmMultiply(false, n, m, k, b_codes.data(), -q.zb, b_stride, a_codes.data(), -q.za,
                      a_stride, c_codes.data(), -q.c0, q.multiplier, c_stride,
                      BitDepthOfMode(mode));
  const std::vector<float> values =
      Dequantize(c_codes.data(), static_cast<int>(c_codes.size()), c_min, c_max);
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!values.empty()) std::memcpy(c, values.data(), values.size() * sizeof(float));
}

void QuantizedGemmPerChannel(int m, int n, int k, const uint8_t* a, int a_stride, float a_min,
                             float a_max, const uint8_t* b, int b_stride,
                             const std::vector<float>& b_mins, const std::vector<float>& b_maxs,
                             uint8_t* c, int c_stride, const std::vector<float>& c_mins,
                             const std::vector<float>& c_maxs) {
  PerChannelContext* shared = GetPerChannelContext();
  // Taken before the thread count is written, because the context is shared, and held until the
  // function returns.
  MutexLock lock(&shared->mutex);
  shared->context.max_threads = EightBitProductThreads();
  // Leaves C untouched and comes before the check, so an empty product may bring empty range
  // lists.
  if (m == 0 || n == 0 || k == 0) return;
  CHECK(b_mins.size() >= static_cast<size_t>(n) && b_maxs.size() >= static_cast<size_t>(n) &&
        c_mins.size() >= static_cast<size_t>(n) && c_maxs.size() >= static_cast<size_t>(n))
      << "per-channel ranges for fewer channels than the product has";
  const int32_t za = ZeroPoint(a_min, a_max);
  // The views and the pipeline below keep pointers into these vectors, so they must live until the
  // product has run.
  std::vector<int32_t> lhs_offsets(n), result_offsets(n), multipliers(n);
  for (int j = 0; j < n; ++j) {
    lhs_offsets[j] = -ZeroPoint(b_mins[j], b_maxs[j]);
    // The float operations follow the order used in ComputeEightBitProductConstants, so a channel
    // gets the same integers as a single-range product with its ranges.
    const float p = ((a_max - a_min) * kInverse255) * ((b_maxs[j] - b_mins[j]) * kInverse255);
    result_offsets[j] = -RoundToInt32(c_mins[j] / p);
    multipliers[j] = RoundToInt32(((p * 255.0f) / (c_maxs[j] - c_mins[j])) * kShiftScale);
  }
  // B goes on the left so that output channels are rows, the direction in which offsets and
  // multipliers can vary. Element (j, i) of the column-major result lies at i · c_stride + j,
  // which is row i, column j of C.
  const gemm::MatrixView<const uint8_t, gemm::MapOrder::kRowMajor> lhs{b, n, k, b_stride};
  const gemm::MatrixView<const uint8_t, gemm::MapOrder::kColMajor> rhs{a, k, m, a_stride};
  const gemm::MatrixView<uint8_t, gemm::MapOrder::kColMajor> result{c, n, m, c_stride};
  const gemm::OutputPipeline<gemm::PerRowScaleToUint8Stage> pipeline{
      {result_offsets.data(), n, multipliers.data(), n, gemm::kQGemmResultShift}, {}};
  gemm::RunPerChannelGemm(&shared->context, lhs, rhs, result, {lhs_offsets.data(), n}, {-za, m},
                          pipeline);
}

void InstallEightBitProducts() {
  QuantizedProductHooks hooks;
  // The hook signatures carry no strides, so k and n are passed as the row lengths of contiguous
  // matrices.
  hooks.from_floats = [](int m, int n, int k, const float* a, const float* b, float* c, int mode,
                         float a_min, float a_max, float b_min, float b_max, float c_min,
                         float c_max) {
    QuantizedGemmFromFloats(m, n, k, a, k, b, k, c, n, mode, a_min, a_max, b_min, b_max, c_min,
                            c_max);
  };
  hooks.per_channel = [](int m, int n, int k, const uint8_t* a, float a_min, float a_max,
                         const uint8_t* b, const std::vector<float>& b_mins,
                         const std::vector<float>& b_maxs, uint8_t* c,
                         const std::vector<float>& c_mins, const std::vector<float>& c_maxs) {
    QuantizedGemmPerChannel(m, n, k, a, k, a_min, a_max, b, k, b_mins, b_maxs, c, n, c_mins,
                            c_maxs);
  };
  hooks.direct = &QuantizedGemmDirect;
  InstallQuantizedProductHooks(hooks);
}

}  // namespace wharle
}  // namespace zud
