// The quantised matrix product: unsigned 8-bit operands, each shifted by an integer offset,
// 32-bit sums wrapping modulo 2^32, and an output pipeline back to unsigned bytes:
//
//   acc(r, c) = sum over d of (lhs(r, d) + lhs_offset(r)) * (rhs(d, c) + rhs_offset)
//   result(r, c) = clamp(((acc + result_offset) * result_mult_int + 2^(shift-1)) >> shift)
//
// With 7/5-bit operands the sum is approximated from requantised operands and rescaled.
//
// QGemmMultiply holds QGemmGlobalLock for the whole product and may use the process-wide
// context's worker threads; RunPerChannelGemm runs on a context the caller owns and must not
// overlap another product on that context.
#ifndef ZUD_GEMM_QGEMM_H_
#define ZUD_GEMM_QGEMM_H_

#include <cstdint>

#include "gemm/matrix_view.h"
#include "gemm/output_stages.h"
#include "gemm/qgemm_context.h"

namespace zud::gemm {

// The rounding shift of QGemmMultiply's pipeline.
constexpr int32_t kQGemmResultShift = 21;

// lhs: rows x depth, row-major (lhs[r * lhs_stride + d]); rhs: depth x cols, column-major
// (rhs[c * rhs_stride + d]); result: rows x cols, row-major when result_row_major, else
// column-major. bit_depth is a QGemmBitDepth; any other value aborts. A zero dimension
// returns at once and leaves the result untouched. bit_depth 1 requantises only where
// RequantizationPays; single-column products therefore run on 8 bits.
void QGemmMultiply(bool result_row_major, int32_t rows, int32_t cols, int32_t depth,
                   const uint8_t* lhs, int32_t lhs_offset, int32_t lhs_stride, const uint8_t* rhs,
                   int32_t rhs_offset, int32_t rhs_stride, uint8_t* result, int32_t result_offset,
                   int32_t result_mult_int, int32_t result_stride, int32_t bit_depth);

// 2 * rows * cols >= 100 * (rows + cols), in 64-bit arithmetic.
bool RequantizationPays(int32_t rows, int32_t cols);

// The per-channel product of the neural-network engine on its own context: 8/8 bits, a
// per-row left offset and the per-row pipeline (shift 21 in the engine's use) into a
// column-major result; the 12x8 kernel unless cols is 1. A zero dimension returns at once.
void RunPerChannelGemm(QGemmContext* context,
                       const MatrixView<const uint8_t, MapOrder::kRowMajor>& lhs,
                       const MatrixView<const uint8_t, MapOrder::kColMajor>& rhs,
                       const MatrixView<uint8_t, MapOrder::kColMajor>& result,
                       const PerRowOffset& lhs_offset, const ConstantOffset& rhs_offset,
                       const OutputPipeline<PerRowScaleToUint8Stage>& pipeline);

}  // namespace zud::gemm

#endif  // ZUD_GEMM_QGEMM_H_
