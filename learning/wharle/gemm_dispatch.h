// The engine's matrix products C = A · Bᵀ (A m × k, B n × k, C m × n, all row-major), carried
// out by GemmDispatch in the arithmetic the matrix-product mode selects:
//
//   0, 3   float through Eigen (a matrix-vector product when m = 1)
//   1, 2   float through ReferenceGemm
//   4      simulated 8-bit: operands and result snapped to their own 256-step grids
//   5      8-bit products on ranges measured from the floats and a float reference result
//   6, 7   8-bit products on the operands' codes and ranges (7: 7- and 5-bit operands)
//   other  nothing is computed
//
// Modes 5 to 7 reach the 8-bit products through QuantizedProductHooks; while no hooks are
// installed they compute nothing. Also the 8-bit quantisation helpers that the 8-bit paths
// share. Nothing here locks; operands never own the matrices they describe.
#ifndef ZUD_LEARNING_WHARLE_GEMM_DISPATCH_H_
#define ZUD_LEARNING_WHARLE_GEMM_DISPATCH_H_

#include <cstdint>
#include <utility>
#include <vector>

namespace zud {
namespace wharle {

// One matrix of a product: `rows` × `columns` row-major, as floats and/or 8-bit codes, with
// one range or per-row ranges for the codes.
struct GemmOperand {
  int32_t columns = 0;
  int32_t rows = 0;
  const float* float_data = nullptr;
  int32_t has_range = 0;
  float min = 0.0f;  // the value the code 0 stands for
  float max = 0.0f;  // the value the code 255 stands for
  const uint8_t* eight_bit_data = nullptr;
  std::vector<float> row_mins;  // per-row ranges; both empty for one range
  std::vector<float> row_maxs;

  // C's data is written through these.
  float* mutable_float_data() const { return const_cast<float*>(float_data); }
  uint8_t* mutable_eight_bit_data() const { return const_cast<uint8_t*>(eight_bit_data); }
  bool has_row_ranges() const { return !row_mins.empty() && !row_maxs.empty(); }
};

GemmOperand MakeGemmOperand(int32_t columns, int32_t rows, const float* float_data,
                            const uint8_t* eight_bit_data);
GemmOperand MakeGemmOperand(int32_t columns, int32_t rows, const float* float_data,
                            const uint8_t* eight_bit_data, float min, float max);
// Per-row ranges from two lists of equal length; has_range is set, min and max are 0.
GemmOperand MakeGemmOperand(int32_t columns, int32_t rows, const float* float_data,
                            const uint8_t* eight_bit_data, const std::vector<float>& row_mins,
                            const std::vector<float>& row_maxs);

// The 8-bit products of modes 5 to 7, installed by the 8-bit product code at load time.
struct QuantizedProductHooks {
  // Quantises A and B with their ranges, multiplies in 8 bits (7/5-bit operands in mode 7)
  // and writes the product dequantised with C's range into C (row strides k, k and n).
  void (*from_floats)(int m, int n, int k, const float* a, const float* b, float* c, int mode,
                      float a_min, float a_max, float b_min, float b_max, float c_min,
                      float c_max) = nullptr;
  // A's codes with one range; B's rows and C's columns with their own ranges; writes C's codes.
  void (*per_channel)(int m, int n, int k, const uint8_t* a, float a_min, float a_max,
                      const uint8_t* b, const std::vector<float>& b_mins,
                      const std::vector<float>& b_maxs, uint8_t* c,
                      const std::vector<float>& c_mins, const std::vector<float>& c_maxs) = nullptr;
  // Codes with one range each; writes C's codes.
  void (*direct)(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c,
                 int mode) = nullptr;
};
void InstallQuantizedProductHooks(const QuantizedProductHooks& hooks);
const QuantizedProductHooks& InstalledQuantizedProductHooks();

// C from A and B in the mode of the calling thread (settings.h).
void GemmDispatch(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c);
// The same in a given mode, for products handed to other threads.
void GemmDispatchInMode(int mode, const GemmOperand& a, const GemmOperand& b,
                        const GemmOperand& c);

// For each column j of C (outer loop) and row i: C[i][j] = the fmaf-accumulated sum over t of
// A[i][t] · B[j][t].
void ReferenceGemm(int m, int n, int k, const float* a, int a_stride, const float* b,
                   int b_stride, float* c, int c_stride);

// The 8-bit code of each value on [min, max] (clamped, NaN as min).
std::vector<uint8_t> Quantize(const float* values, int count, float min, float max);
std::vector<float> Dequantize(const uint8_t* codes, int count, float min, float max);
// The same into caller-owned buffers of `count` elements; dequantisation is the fused
// multiply-add q · (1 / s) + min.
void QuantizeInto(const float* values, int64_t count, float min, float max, uint8_t* codes);
void DequantizeInto(const uint8_t* codes, int64_t count, float min, float max, float* values);
// The code that stands for 0.0.
int32_t ZeroPoint(float min, float max);
// Each value snapped to the 256-step grid of [min, max] and clamped to it.
std::vector<float> FakeQuantize(const float* values, int count, float min, float max);
// (min, max) of the values, starting from (FLT_MAX, FLT_MIN): the maximum of all-negative
// values is FLT_MIN. NaNs are ignored; of equal zeros, −0 is the minimum and +0 the maximum.
std::pair<float, float> MinMax(const float* values, int count);

// The quantisation step of [min, max]: s = (1 / ((max − min) · 1.0039216)) · 256.
float QuantizationScale(float min, float max);

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_GEMM_DISPATCH_H_
