// The inner kernels of the quantised product and the panel product that drives them.
//
// A kernel multiplies one packed left run (12 rows) by one packed right run (8 columns or 1)
// over a range of depth and writes unsigned 32-bit sums of byte products, wrapping modulo
// 2^32, into a column-major accumulator block. Kernels hold no state; one object may be used
// by several threads at once.
#ifndef ZUD_GEMM_KERNEL_H_
#define ZUD_GEMM_KERNEL_H_

#include <cstddef>
#include <cstdint>

#include "gemm/block_sizes.h"
#include "gemm/packed_panel.h"
#include "gemm/scratch_arena.h"

namespace zud::gemm {

class QGemmKernel {
 public:
  virtual const char* Name() const = 0;
  // Sums the run_depth / 2 depth pairs of lhs_run (24 bytes each) and rhs_run (2 * K bytes
  // each) into 12 x K values, column c stored at dst + c * dst_col_stride (elements). With
  // start_depth 0 they overwrite dst, otherwise they are added to it. dst_row_stride is
  // always 1 and not read; run_depth is a multiple of 16.
  virtual void Run(int32_t* dst, size_t dst_row_stride, size_t dst_col_stride,
                   const uint8_t* lhs_run, const uint8_t* rhs_run, size_t start_depth,
                   size_t run_depth) const = 0;
  virtual ~QGemmKernel() = default;

  KernelShape shape() const { return shape_; }

 protected:
  explicit QGemmKernel(KernelShape shape) : shape_(shape) {}

 private:
  KernelShape shape_;
};

// 12 rows by 8 columns: NEON widening 16 x 16 -> 32-bit multiply-accumulates on AArch64, the
// portable loop of the same contract elsewhere.
class NeonKernel12x8 final : public QGemmKernel {
 public:
  NeonKernel12x8() : QGemmKernel(KernelShape::k12x8) {}
  const char* Name() const override { return "NEON, 12x8, depth 2"; }
  void Run(int32_t* dst, size_t dst_row_stride, size_t dst_col_stride, const uint8_t* lhs_run,
           const uint8_t* rhs_run, size_t start_depth, size_t run_depth) const override;
};

// 12 rows by 1 column.
class NeonKernel4Nx1 final : public QGemmKernel {
 public:
  NeonKernel4Nx1() : QGemmKernel(KernelShape::k4Nx1) {}
  const char* Name() const override { return "NEON intrinsics, 4Nx1, depth 2"; }
  void Run(int32_t* dst, size_t dst_row_stride, size_t dst_col_stride, const uint8_t* lhs_run,
           const uint8_t* rhs_run, size_t start_depth, size_t run_depth) const override;
};

// Fills accumulator columns 0 .. col_count - 1 (rounded up to whole kernel runs) of all
// l2_rows rows with the products of the left panel and the right panel's columns from
// rhs_start_col, over the L1 depth slices, row blocks and column runs of `sizes`. The first
// depth slice overwrites, later ones add. rhs_start_col + col_count rounded up to whole runs
// must not exceed the right panel's width.
void ComputePanels(const QGemmKernel& kernel, const BlockSizes& sizes,
                   const PackedAccumulators& accumulators, PackedPanel* lhs, PackedPanel* rhs,
                   int32_t rhs_start_col, int32_t col_count);

namespace internal {
// The portable kernels, which the NEON ones must match bit for bit.
void PortableKernel12x8(int32_t* dst, size_t dst_col_stride, const uint8_t* lhs_run,
                        const uint8_t* rhs_run, size_t start_depth, size_t run_depth);
void PortableKernel4Nx1(int32_t* dst, const uint8_t* lhs_run, const uint8_t* rhs_run,
                        size_t start_depth, size_t run_depth);
}  // namespace internal

}  // namespace zud::gemm

#endif  // ZUD_GEMM_KERNEL_H_
