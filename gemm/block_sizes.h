// Cache blocking of a quantised product: how many rows, columns and depth levels go into one
// L2 block (packed once, accumulated together) and one L1 block (one pass of the kernels).
//
// Pure functions of their arguments; safe from any thread.
#ifndef ZUD_GEMM_BLOCK_SIZES_H_
#define ZUD_GEMM_BLOCK_SIZES_H_

#include <cstdint>

namespace zud::gemm {

// The two kernel shapes: both produce 12 result rows per call, by 8 columns or by 1 column.
enum class KernelShape { k12x8, k4Nx1 };

constexpr int32_t kKernelRows = 12;
// Packed depth is always a whole number of 16-deep register blocks.
constexpr int32_t kRegisterDepth = 16;

constexpr int32_t kL2Bytes = 393216;
constexpr int32_t kL1Bytes = 16384;
// The share of the L2 budget given to one right column block.
constexpr float kRhsL2Share = 0.75f;

constexpr int32_t KernelCols(KernelShape shape) { return shape == KernelShape::k12x8 ? 8 : 1; }

// The largest L1 depth that lets one left run, one right run and one call's 32-bit
// accumulators share the L1 budget: (16384 - 4 * 12 * K) / (12 + K) rounded down.
constexpr int32_t MaxL1Depth(KernelShape shape) { return shape == KernelShape::k12x8 ? 800 : 1256; }

// RoundUp(x, m): the smallest multiple of m not below x (m > 0, x >= 0).
constexpr int32_t RoundUp(int32_t x, int32_t m) { return (x + m - 1) / m * m; }

struct BlockSizes {
  int32_t l1_rows = 0;
  int32_t l1_cols = 0;
  int32_t l1_depth = 0;
  int32_t l2_rows = 0;
  int32_t l2_cols = 0;
  int32_t l2_depth = 0;

  // Block sizes for a rows x cols x depth product whose left blocks are shared out among
  // `threads` threads (the number of threads that pack left blocks at once; values below 1
  // count as 1). The dimensions are at least 1. l1_cols = l2_cols; the row sizes are
  // multiples of 12, l2_cols of the kernel's column count, the depths of 16; the depth is
  // never split at L2.
  static BlockSizes Choose(KernelShape shape, int32_t rows, int32_t cols, int32_t depth,
                           int32_t threads);
};

}  // namespace zud::gemm

#endif  // ZUD_GEMM_BLOCK_SIZES_H_
