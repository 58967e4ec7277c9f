// The 8-bit products behind modes 5 to 7 of the matrix-product dispatch, carried out by the
// quantised matrix product (gemm/): ranges become integer offsets and a multiplier with the
// fixed shift 21, and the operands go to it swapped (rows n, columns m, left B, right A), so
// that its n × m column-major result is C as m × n row-major.
//
// The direct product and the product from floats run on the process-wide quantised-product
// context under QGemmGlobalLock, one at a time in the process. The per-channel product runs
// on a context of its own, created on first use and destroyed at exit, and holds that
// context's mutex for the whole product, so products of different threads take turns there.
#ifndef ZUD_LEARNING_WHARLE_EIGHT_BIT_PRODUCTS_H_
#define ZUD_LEARNING_WHARLE_EIGHT_BIT_PRODUCTS_H_

#include <cstdint>
#include <vector>

#include "learning/wharle/gemm_dispatch.h"

namespace zud {
namespace wharle {

// The integer constants of one product on one range per operand, all computed in float:
// za and zb the zero points of A and B, p the real value of one unit of the integer product,
// c0 = lroundf(Cmin / p) and multiplier = lroundf(((p · 255) / (Cmax − Cmin)) · 2^21).
struct EightBitProductConstants {
  int32_t za = 0;
  int32_t zb = 0;
  float p = 0.0f;
  int32_t c0 = 0;
  int32_t multiplier = 0;
};
EightBitProductConstants ComputeEightBitProductConstants(float a_min, float a_max, float b_min,
                                                         float b_max, float c_min, float c_max);

// The thread count handed to the quantised product: NumThreads(), at least 1.
int32_t EightBitProductThreads();

// A and B hold codes; all three carry one range. Writes C's codes. Mode 7 asks for 7/5-bit
// operands, every other mode for 8-bit ones.
void QuantizedGemmDirect(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c,
                         int32_t mode);

// Quantises A (m × k, row stride a_stride) and B (n × k, b_stride) with their ranges,
// multiplies them in 8 bits and writes the product dequantised with C's range into C as m × n
// contiguous values. With k = 0 every code is the one an empty sum gives.
void QuantizedGemmFromFloats(int m, int n, int k, const float* a, int a_stride, const float* b,
                             int b_stride, float* c, int c_stride, int32_t mode, float a_min,
                             float a_max, float b_min, float b_max, float c_min, float c_max);

// A's codes with one range; B's rows (the output channels) with ranges of their own, and C's
// columns with the same channels' output ranges (n values in each list). Writes C's codes;
// with m, n or k 0 nothing is computed.
void QuantizedGemmPerChannel(int m, int n, int k, const uint8_t* a, int a_stride, float a_min,
                             float a_max, const uint8_t* b, int b_stride,
                             const std::vector<float>& b_mins, const std::vector<float>& b_maxs,
                             uint8_t* c, int c_stride, const std::vector<float>& c_mins,
                             const std::vector<float>& c_maxs);

// Stores the three products in QuantizedProductHooks. Run once by the load-time steps.
void InstallEightBitProducts();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_EIGHT_BIT_PRODUCTS_H_
