/*
 * Computes C = A · Bᵀ in the arithmetic a mode number selects, and holds the quantisation helpers
 * for the 8-bit arithmetic. GemmDispatch reads the calling thread's mode and passes it to
 * GemmDispatchInMode, which branches to Eigen, ReferenceGemm, the simulated 8-bit product or an
 * installed hook. QuantizationScale gives the step that the code, zero-point and snapping helpers
 * share. The hook table is process-wide and unlocked, so it has to be installed before other
 * threads compute products.
 */
#include "learning/wharle/gemm_dispatch.h"

#include <cmath>
#include <cstring>

#include <Eigen/Core>

#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

using RowMajorMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

QuantizedProductHooks hooks;

// fminf and fmaxf with the zero signs fixed: NaN loses, −0 is below +0.
float MinOf(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  // +0 and −0 compare equal, so the comparison below would return b whatever its sign; the sign
  // bit makes MinMax independent of the order of the values.
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}

float MaxOf(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  if (a == b) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}

// fmax is innermost because it turns a NaN into min; with fmin innermost a NaN would end at max.
float Clamp(float x, float min, float max) { return std::fmin(std::fmax(x, min), max); }

void EigenGemm(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c) {
  const int m = a.rows, k = a.columns, n = b.rows;
  // With one row in A, C[0][j] is the dot product of that row and row j of B. noalias() writes
  // straight into C in both branches, so C must not overlap A or B.
  if (m == 1) {
    Eigen::Map<const RowMajorMatrix> bm(b.float_data, n, k);
    Eigen::Map<const Eigen::VectorXf> av(a.float_data, k);
    Eigen::Map<Eigen::VectorXf> cv(c.mutable_float_data(), n);
    cv.noalias() = bm * av;
    return;
  }
  Eigen::Map<const RowMajorMatrix> am(a.float_data, m, k);
  Eigen::Map<const RowMajorMatrix> bm(b.float_data, n, k);
  Eigen::Map<RowMajorMatrix> cm(c.mutable_float_data(), m, n);
  cm.noalias() = am * bm.transpose();
}

// The range of C is known only once the snapped operands are multiplied in float, so C is snapped
// in a second pass.
void SimulatedEightBitGemm(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c) {
  const int m = a.rows, k = a.columns, n = b.rows;
  const auto [a_min, a_max] = MinMax(a.float_data, m * k);
  const auto [b_min, b_max] = MinMax(b.float_data, n * k);
  const std::vector<float> fake_a = FakeQuantize(a.float_data, m * k, a_min, a_max);
  const std::vector<float> fake_b = FakeQuantize(b.float_data, n * k, b_min, b_max);
  float* out = c.mutable_float_data();
  ReferenceGemm(m, n, k, fake_a.data(), k, fake_b.data(), k, out, n);
  const auto [c_min, c_max] = MinMax(out, m * n);
  const std::vector<float> fake_c = FakeQuantize(out, m * n, c_min, c_max);
  // An empty vector may hand out a null pointer, which memcpy does not accept even for zero bytes.
  if (!fake_c.empty()) std::memcpy(out, fake_c.data(), fake_c.size() * sizeof(float));
}

}  // namespace

// Columns come before rows: A is passed as (k, m), B as (k, n) and C as (n, m). Both are int32_t,
// so a swap compiles.
GemmOperand MakeGemmOperand(int32_t columns, int32_t rows, const float* float_data,
                            const uint8_t* eight_bit_data) {
  GemmOperand operand;
  operand.columns = columns;
  operand.rows = rows;
  operand.float_data = float_data;
  operand.eight_bit_data = eight_bit_data;
  return operand;
}

GemmOperand MakeGemmOperand(int32_t columns, int32_t rows, const float* float_data,
                            const uint8_t* eight_bit_data, float min, float max) {
  GemmOperand operand = MakeGemmOperand(columns, rows, float_data, eight_bit_data);
  operand.has_range = 1;
  operand.min = min;
  operand.max = max;
  return operand;
}

GemmOperand MakeGemmOperand(int32_t columns, int32_t rows, const float* float_data,
                            const uint8_t* eight_bit_data, const std::vector<float>& row_mins,
                            const std::vector<float>& row_maxs) {
  GemmOperand operand = MakeGemmOperand(columns, rows, float_data, eight_bit_data);
  operand.has_range = 1;
  operand.row_mins = row_mins;
  operand.row_maxs = row_maxs;
  return operand;
}

void InstallQuantizedProductHooks(const QuantizedProductHooks& installed) { hooks = installed; }

const QuantizedProductHooks& InstalledQuantizedProductHooks() { return hooks; }

void GemmDispatch(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c) {
  GemmDispatchInMode(MatrixProductMode(), a, b, c);
}

void GemmDispatchInMode(int mode, const GemmOperand& a, const GemmOperand& b,
                        const GemmOperand& c) {
  // The sizes come from A and B alone; nothing here checks that b.columns equals k or that C holds
  // m × n elements.
  const int m = a.rows, k = a.columns, n = b.rows;
  switch (mode) {
    case 0:
    case 3:
      EigenGemm(a, b, c);
      return;
    case 1:
    case 2:
      ReferenceGemm(m, n, k, a.float_data, k, b.float_data, k, c.mutable_float_data(), n);
      return;
    case 4:
      SimulatedEightBitGemm(a, b, c);
      return;
    case 5: {
      if (hooks.from_floats == nullptr) return;
      const auto [a_min, a_max] = MinMax(a.float_data, m * k);
      const auto [b_min, b_max] = MinMax(b.float_data, n * k);
      // The hook takes C's range as an argument, so a float product is formed first in its own
      // buffer, and only its minimum and maximum are passed on.
      std::vector<float> reference(static_cast<size_t>(m) * n);
      ReferenceGemm(m, n, k, a.float_data, k, b.float_data, k, reference.data(), n);
      const auto [c_min, c_max] = MinMax(reference.data(), m * n);
      hooks.from_floats(m, n, k, a.float_data, b.float_data, c.mutable_float_data(), 5, a_min,
                        a_max, b_min, b_max, c_min, c_max);
      return;
    }
    case 6:
    case 7:
      if (a.eight_bit_data == nullptr) {
        if (hooks.from_floats == nullptr) return;
        hooks.from_floats(m, n, k, a.float_data, b.float_data, c.mutable_float_data(), mode,
                          a.min, a.max, b.min, b.max, c.min, c.max);
      } else if (b.has_row_ranges()) {
        if (hooks.per_channel == nullptr) return;
        // c.row_mins and c.row_maxs hold one range per column of C, matching the rows of B. The
        // hook takes no mode, so 6 and 7 make the same call.
        hooks.per_channel(m, n, k, a.eight_bit_data, a.min, a.max, b.eight_bit_data,
                          b.row_mins, b.row_maxs, c.mutable_eight_bit_data(), c.row_mins,
                          c.row_maxs);
      } else {
        if (hooks.direct == nullptr) return;
        hooks.direct(a, b, c, mode);
      }
      return;
    default:
      return;
  }
}

void ReferenceGemm(int m, int n, int k, const float* a, int a_stride, const float* b,
                   int b_stride, float* c, int c_stride) {
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) {
      float sum = 0.0f;
      for (int t = 0; t < k; ++t) {
        sum = std::fmaf(a[i * a_stride + t], b[j * b_stride + t], sum);
      }
      c[i * c_stride + j] = sum;
    }
  }
}

float QuantizationScale(float min, float max) {
  // 1.0039216 is about 256 / 255, so s is about 255 / (max − min); on [0, 1] that is 255, and max
  // gets code 255.
  const float d = (max - min) * 1.0039216f;
  return (1.0f / d) * 256.0f;
}

void QuantizeInto(const float* values, int64_t count, float min, float max, uint8_t* codes) {
  const float s = QuantizationScale(min, max);
  const float offset = std::roundf(min * s);
  for (int64_t i = 0; i < count; ++i) {
    // Value and min are rounded apart, as in ZeroPoint, so a 0.0 inside the range gets exactly
    // that code. On [0, 1], 2.0 is clamped to 1 and gives 255.
    const float code = std::roundf(Clamp(values[i], min, max) * s) - offset;
    // The difference lies in [0, 255] for a proper range; through int the conversion of any
    // other value is defined (modulo 256) instead of undefined.
    codes[i] = static_cast<uint8_t>(static_cast<int32_t>(code));
  }
}

void DequantizeInto(const uint8_t* codes, int64_t count, float min, float max, float* values) {
  const float u = 1.0f / QuantizationScale(min, max);
  for (int64_t i = 0; i < count; ++i) values[i] = std::fmaf(static_cast<float>(codes[i]), u, min);
}

std::vector<uint8_t> Quantize(const float* values, int count, float min, float max) {
  // A negative count yields an empty vector, whose size then bounds the loop.
  std::vector<uint8_t> codes(count > 0 ? count : 0);
  QuantizeInto(values, static_cast<int64_t>(codes.size()), min, max, codes.data());
  return codes;
}

std::vector<float> Dequantize(const uint8_t* codes, int count, float min, float max) {
  std::vector<float> values(count > 0 ? count : 0);
  DequantizeInto(codes, static_cast<int64_t>(values.size()), min, max, values.data());
  return values;
}

int32_t ZeroPoint(float min, float max) {
  const float s = QuantizationScale(min, max);
  // Not clamped to a code: [−1, 1] gives 127, but [1, 2], which lacks 0, gives −255.
  return static_cast<int32_t>(std::roundf(0.0f * s) - std::roundf(min * s));
}

std::vector<float> FakeQuantize(const float* values, int count, float min, float max) {
  const float s = QuantizationScale(min, max);
  const float u = 1.0f / s;
  std::vector<float> out(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) {
    // The grid starts at min and the value is rounded once: on [0, 1], 0.25 is step 64 and becomes
    // about 0.251. A value of 3 is step 765, which only the final clamp brings back to 1.
    const long q = std::lroundf((values[i] - min) * s);
    out[i] = Clamp(std::fmaf(static_cast<float>(q), u, min), min, max);
  }
  return out;
}

std::pair<float, float> MinMax(const float* values, int count) {
  // The starting values make the result lopsided: {2, 5} gives (2, 5), without 0, while {−3, −1}
  // gives a maximum just above 0.
  float min = 3.4028235e38f;
  float max = 1.1754944e-38f;
  for (int i = 0; i < count; ++i) {
    min = MinOf(min, values[i]);
    max = MaxOf(max, values[i]);
  }
  return {min, max};
}

}  // namespace wharle
}  // namespace zud
