#include "gemm/block_sizes.h"

#include <algorithm>
#include <cstdint>

namespace zud::gemm {
namespace {

// Intermediate products are taken in 64 bits so that huge shapes cannot wrap; wherever the
// 32-bit forms do not overflow the answers are the same.
int32_t AtLeast1(int64_t v) {
  return v < 1 ? 1 : static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
int32_t RoundUp64(int64_t x, int64_t m) {
  return static_cast<int32_t>(std::min<int64_t>(CeilDiv(x, m) * m, INT32_MAX / m * m));
}

}  // namespace

BlockSizes BlockSizes::Choose(KernelShape shape, int32_t rows, int32_t cols, int32_t depth,
                              int32_t threads) {
  const int64_t k = KernelCols(shape);
  const int64_t n_threads = threads < 1 ? 1 : threads;
  BlockSizes s;
  s.l2_depth = RoundUp64(std::max(depth, 1), kRegisterDepth);

  // The quotient goes to float before the multiplication, as the budget is a float share.
  const float quotient = static_cast<float>(kL2Bytes / s.l2_depth);
  const int32_t max_cols = AtLeast1(static_cast<int64_t>(kRhsL2Share * quotient));
  const int32_t col_blocks = AtLeast1(CeilDiv(std::max(cols, 1), max_cols));
  s.l2_cols = RoundUp64(CeilDiv(std::max(cols, 1), col_blocks), k);
  s.l1_cols = s.l2_cols;

  const int64_t rhs_bytes = int64_t{s.l2_depth} * s.l2_cols;
  const int64_t row_bytes = n_threads * (int64_t{s.l2_depth} + 4 * int64_t{s.l2_cols});
  const int32_t max_rows = AtLeast1((kL2Bytes - rhs_bytes) / row_bytes);
  const int32_t row_blocks = AtLeast1(CeilDiv(std::max(rows, 1), max_rows));
  s.l2_rows = RoundUp64(CeilDiv(std::max(rows, 1), row_blocks), kKernelRows);

  const int32_t depth_blocks = AtLeast1(CeilDiv(s.l2_depth, MaxL1Depth(shape)));
  s.l1_depth = RoundUp64(CeilDiv(s.l2_depth, depth_blocks), kRegisterDepth);

  const int32_t max_l1_rows = AtLeast1(kL1Bytes / (int64_t{s.l1_depth} + 4 * int64_t{s.l1_cols}));
  const int32_t l1_row_blocks = AtLeast1(CeilDiv(s.l2_rows, max_l1_rows));
  s.l1_rows = RoundUp64(CeilDiv(s.l2_rows, l1_row_blocks), kKernelRows);
  return s;
}

}  // namespace zud::gemm
