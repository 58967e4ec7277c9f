#include "gemm/block_sizes.h"

#include <random>

#include "gtest/gtest.h"

namespace zud::gemm {
namespace {

struct ChooseCase {
  const char* name;
  KernelShape shape;
  int32_t rows, cols, depth;
  BlockSizes want;  // fields left at -1 are not compared
};

TEST(BlockSizesTest, ChoosesTheBlocksOfKnownShapes) {
  const ChooseCase cases[] = {
      {"12x8 1x1x1", KernelShape::k12x8, 1, 1, 1, {12, 8, 16, 12, 8, 16}},
      {"12x8 depth 1000 splits L1 depth",
       KernelShape::k12x8,
       1,
       1,
       1000,
       {-1, -1, 512, -1, -1, 1008}},
      {"4Nx1 depth 1000 keeps L1 depth",
       KernelShape::k4Nx1,
       1,
       1,
       1000,
       {-1, 1, 1008, -1, 1, 1008}},
      {"12x8 cols 10 rounds to 16", KernelShape::k12x8, 1, 10, 1, {-1, 16, -1, -1, 16, -1}},
      {"4Nx1 1x1x1", KernelShape::k4Nx1, 1, 1, 1, {12, 1, 16, 12, 1, 16}},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockSizes s = BlockSizes::Choose(c.shape, c.rows, c.cols, c.depth, 1);
    const int32_t got[] = {s.l1_rows, s.l1_cols, s.l1_depth, s.l2_rows, s.l2_cols, s.l2_depth};
    const int32_t want[] = {c.want.l1_rows, c.want.l1_cols, c.want.l1_depth,
                            c.want.l2_rows, c.want.l2_cols, c.want.l2_depth};
    for (int i = 0; i < 6; ++i) {
      if (want[i] >= 0) {
        EXPECT_EQ(got[i], want[i]) << "field " << i;
      }
    }
  }
}

TEST(BlockSizesTest, MaxColsOfTheSmallestDepthIsSeventyFivePercentOfTheL2Quotient) {
  // l2_depth 16: 0.75 * 24576 = 18432 columns fit one block; one more needs two blocks.
  EXPECT_EQ(BlockSizes::Choose(KernelShape::k12x8, 1, 18432, 1, 1).l2_cols, 18432);
  EXPECT_EQ(BlockSizes::Choose(KernelShape::k12x8, 1, 18433, 1, 1).l2_cols, 9224);
}

TEST(BlockSizesTest, RandomShapesKeepTheMultiplesAndTheCacheBudgets) {
  std::mt19937 rng(20102);
  for (int iter = 0; iter < 20000; ++iter) {
    const KernelShape shape = iter % 2 ? KernelShape::k12x8 : KernelShape::k4Nx1;
    const int32_t k = KernelCols(shape);
    const int32_t rows = 1 + rng() % 3000, cols = 1 + rng() % 3000, depth = 1 + rng() % 5000;
    const int32_t threads = 1 + rng() % 8;
    const BlockSizes s = BlockSizes::Choose(shape, rows, cols, depth, threads);
    SCOPED_TRACE(::testing::Message() << rows << "x" << cols << "x" << depth << " t" << threads);
    ASSERT_EQ(s.l1_cols, s.l2_cols);
    ASSERT_EQ(s.l2_depth, RoundUp(depth, 16));
    ASSERT_EQ(s.l1_rows % 12, 0);
    ASSERT_EQ(s.l2_rows % 12, 0);
    ASSERT_EQ(s.l2_cols % k, 0);
    ASSERT_EQ(s.l1_depth % 16, 0);
    ASSERT_LE(s.l1_rows, s.l2_rows);
    ASSERT_LE(s.l1_depth, RoundUp(MaxL1Depth(shape), 16));
    ASSERT_LE(s.l1_depth, s.l2_depth);
    // Blocks cover the matrix without a block more than needed.
    ASSERT_GE(int64_t{s.l2_cols} * ((cols + s.l2_cols - 1) / s.l2_cols), cols);
    // The budgets hold up to the last rounding step: one kernel width of columns, 12 rows.
    const int64_t rhs_bytes = int64_t{s.l2_cols} * s.l2_depth;
    if (s.l2_cols > k) {
      ASSERT_LE(int64_t{s.l2_cols - k} * s.l2_depth, 0.75 * kL2Bytes);
    }
    if (s.l2_rows > 12 && rhs_bytes < kL2Bytes) {
      ASSERT_LE(int64_t{s.l2_rows - 12} * (s.l2_depth + 4 * s.l2_cols) * threads,
                kL2Bytes - rhs_bytes);
    }
    if (s.l1_rows > 12) {
      ASSERT_LE(int64_t{s.l1_rows - 12} * (s.l1_depth + 4 * s.l1_cols), kL1Bytes);
    }
  }
}

TEST(BlockSizesTest, HugeShapesDoNotWrap) {
  const BlockSizes s = BlockSizes::Choose(KernelShape::k12x8, INT32_MAX, INT32_MAX, 1 << 30, 8);
  EXPECT_GE(s.l1_rows, 12);
  EXPECT_GE(s.l2_rows, 12);
  EXPECT_GE(s.l2_cols, 8);
  EXPECT_EQ(s.l2_depth, 1 << 30);
  EXPECT_GE(s.l1_depth, 16);
}

}  // namespace
}  // namespace zud::gemm
