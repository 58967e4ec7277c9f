#include "gemm/kernel.h"

#include <algorithm>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace zud::gemm {
namespace internal {

void PortableKernel12x8(int32_t* dst, size_t dst_col_stride, const uint8_t* lhs_run,
                        const uint8_t* rhs_run, size_t start_depth, size_t run_depth) {
  uint32_t acc[8][12] = {};
  for (size_t pair = 0; pair < run_depth / 2; ++pair) {
    const uint8_t* l = lhs_run + pair * 24;
    const uint8_t* r = rhs_run + pair * 16;
    // The pair's values in row and column order, even depth then odd.
    uint32_t l_even[12], l_odd[12], r_even[8], r_odd[8];
    for (int row = 0; row < 12; ++row) {
      l_even[row] = l[(row / 4) * 8 + row % 4];
      l_odd[row] = l[(row / 4) * 8 + 4 + row % 4];
    }
    for (int c = 0; c < 8; ++c) {
      r_even[c] = r[(c / 4) * 8 + c % 4];
      r_odd[c] = r[(c / 4) * 8 + 4 + c % 4];
    }
    for (int c = 0; c < 8; ++c) {
      for (int row = 0; row < 12; ++row) {
        acc[c][row] += l_even[row] * r_even[c] + l_odd[row] * r_odd[c];
      }
    }
  }
  for (int c = 0; c < 8; ++c) {
    uint32_t* col = reinterpret_cast<uint32_t*>(dst + c * dst_col_stride);
    for (int row = 0; row < 12; ++row) {
      col[row] = start_depth != 0 ? col[row] + acc[c][row] : acc[c][row];
    }
  }
}

void PortableKernel4Nx1(int32_t* dst, const uint8_t* lhs_run, const uint8_t* rhs_run,
                        size_t start_depth, size_t run_depth) {
  uint32_t acc[12] = {};
  for (size_t pair = 0; pair < run_depth / 2; ++pair) {
    const uint8_t* l = lhs_run + pair * 24;
    const uint32_t r_even = rhs_run[2 * pair], r_odd = rhs_run[2 * pair + 1];
    for (int row = 0; row < 12; ++row) {
      acc[row] += l[(row / 4) * 8 + row % 4] * r_even;
      acc[row] += l[(row / 4) * 8 + 4 + row % 4] * r_odd;
    }
  }
  uint32_t* col = reinterpret_cast<uint32_t*>(dst);
  for (int row = 0; row < 12; ++row) col[row] = start_depth != 0 ? col[row] + acc[row] : acc[row];
}

}  // namespace internal

#if defined(__aarch64__)
namespace {

// acc[k][c] (rows 4k .. 4k + 3 of column c) += even and odd products of one depth pair;
// `lane` selects column c within its right cell.
#define ZUD_GEMM_MLA_COLUMN(k, c, cell, lane)                                          \
  acc[k][c] = vmlal_lane_u16(acc[k][c], vget_low_u16(l[k]), vget_low_u16(cell), lane); \
  acc[k][c] = vmlal_lane_u16(acc[k][c], vget_high_u16(l[k]), vget_high_u16(cell), lane)

#define ZUD_GEMM_MLA_ROWS(k)        \
  ZUD_GEMM_MLA_COLUMN(k, 0, r0, 0); \
  ZUD_GEMM_MLA_COLUMN(k, 1, r0, 1); \
  ZUD_GEMM_MLA_COLUMN(k, 2, r0, 2); \
  ZUD_GEMM_MLA_COLUMN(k, 3, r0, 3); \
  ZUD_GEMM_MLA_COLUMN(k, 4, r1, 0); \
  ZUD_GEMM_MLA_COLUMN(k, 5, r1, 1); \
  ZUD_GEMM_MLA_COLUMN(k, 6, r1, 2); \
  ZUD_GEMM_MLA_COLUMN(k, 7, r1, 3)

void Neon12x8(int32_t* dst, size_t dst_col_stride, const uint8_t* lhs, const uint8_t* rhs,
              size_t start_depth, size_t run_depth) {
  // 96 sums in 24 registers for the whole run: 3 groups of 4 rows by 8 columns.
  uint32x4_t acc[3][8];
  for (auto& group : acc)
    for (uint32x4_t& v : group) v = vdupq_n_u32(0);
  for (size_t depth = run_depth; depth != 0; depth -= 2) {
    const uint8x16_t rb = vld1q_u8(rhs);
    const uint16x8_t r0 = vmovl_u8(vget_low_u8(rb));
    const uint16x8_t r1 = vmovl_u8(vget_high_u8(rb));
    const uint8x16_t lb01 = vld1q_u8(lhs);
    const uint8x8_t lb2 = vld1_u8(lhs + 16);
    const uint16x8_t l[3] = {vmovl_u8(vget_low_u8(lb01)), vmovl_u8(vget_high_u8(lb01)),
                             vmovl_u8(lb2)};
    ZUD_GEMM_MLA_ROWS(0);
    ZUD_GEMM_MLA_ROWS(1);
    ZUD_GEMM_MLA_ROWS(2);
    lhs += 24;
    rhs += 16;
  }
  for (int c = 0; c < 8; ++c) {
    uint32_t* col = reinterpret_cast<uint32_t*>(dst + c * dst_col_stride);
    for (int k = 0; k < 3; ++k) {
      uint32x4_t v = acc[k][c];
      if (start_depth != 0) v = vaddq_u32(v, vld1q_u32(col + 4 * k));
      vst1q_u32(col + 4 * k, v);
    }
  }
}

#undef ZUD_GEMM_MLA_ROWS
#undef ZUD_GEMM_MLA_COLUMN

void Neon4Nx1(int32_t* dst, const uint8_t* lhs, const uint8_t* rhs, size_t start_depth,
              size_t run_depth) {
  uint32x4_t acc[3] = {vdupq_n_u32(0), vdupq_n_u32(0), vdupq_n_u32(0)};
  for (size_t consumed = 0; consumed < run_depth; consumed += 2) {
    const uint8x16_t lb01 = vld1q_u8(lhs);
    const uint16x8_t l[3] = {vmovl_u8(vget_low_u8(lb01)), vmovl_u8(vget_high_u8(lb01)),
                             vmovl_u8(vld1_u8(lhs + 16))};
    const uint16_t r_even = rhs[0], r_odd = rhs[1];
    for (int k = 0; k < 3; ++k) {
      acc[k] = vmlal_n_u16(acc[k], vget_low_u16(l[k]), r_even);
      acc[k] = vmlal_n_u16(acc[k], vget_high_u16(l[k]), r_odd);
    }
    lhs += 24;
    rhs += 2;
  }
  uint32_t* col = reinterpret_cast<uint32_t*>(dst);
  for (int k = 0; k < 3; ++k) {
    uint32x4_t v = acc[k];
    if (start_depth != 0) v = vaddq_u32(v, vld1q_u32(col + 4 * k));
    vst1q_u32(col + 4 * k, v);
  }
}

}  // namespace
#endif  // defined(__aarch64__)

void NeonKernel12x8::Run(int32_t* dst, size_t, size_t dst_col_stride, const uint8_t* lhs_run,
                         const uint8_t* rhs_run, size_t start_depth, size_t run_depth) const {
#if defined(__aarch64__)
  Neon12x8(dst, dst_col_stride, lhs_run, rhs_run, start_depth, run_depth);
#else
  internal::PortableKernel12x8(dst, dst_col_stride, lhs_run, rhs_run, start_depth, run_depth);
#endif
}

void NeonKernel4Nx1::Run(int32_t* dst, size_t, size_t, const uint8_t* lhs_run,
                         const uint8_t* rhs_run, size_t start_depth, size_t run_depth) const {
#if defined(__aarch64__)
  Neon4Nx1(dst, lhs_run, rhs_run, start_depth, run_depth);
#else
  internal::PortableKernel4Nx1(dst, lhs_run, rhs_run, start_depth, run_depth);
#endif
}

void ComputePanels(const QGemmKernel& kernel, const BlockSizes& sizes,
                   const PackedAccumulators& accumulators, PackedPanel* lhs, PackedPanel* rhs,
                   int32_t rhs_start_col, int32_t col_count) {
  const int32_t k = KernelCols(kernel.shape());
  int32_t* const acc = accumulators.data();
  for (int32_t d = 0; d < sizes.l2_depth; d += sizes.l1_depth) {
    const int32_t ds = std::min(sizes.l1_depth, sizes.l2_depth - d);
    for (int32_t r = 0; r < sizes.l2_rows; r += sizes.l1_rows) {
      const int32_t rs = std::min(sizes.l1_rows, sizes.l2_rows - r);
      for (int32_t c = 0; c < col_count; c += k) {
        for (int32_t u = 0; u < rs; u += kKernelRows) {
          lhs->SeekRun(r + u, d);
          rhs->SeekRun(rhs_start_col + c, d);
          int32_t* dst = acc + (r + u) + int64_t{c} * sizes.l2_rows;
          kernel.Run(dst, 1, sizes.l2_rows, lhs->CurrentData(), rhs->CurrentData(), d, ds);
        }
      }
    }
  }
}

}  // namespace zud::gemm
