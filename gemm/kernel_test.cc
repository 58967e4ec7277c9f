#include "gemm/kernel.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud::gemm {
namespace {

// The raw sum of a packed left run and right run over run_depth, from the cell layout:
// depth pair p of a run of width W holds cells of cw positions, even depth then odd.
uint32_t RunDot(const uint8_t* lhs, const uint8_t* rhs, int32_t rhs_width, int32_t row, int32_t col,
                int32_t run_depth) {
  const int32_t rcw = rhs_width == 1 ? 1 : 4;
  uint32_t sum = 0;
  for (int32_t d = 0; d < run_depth; ++d) {
    const int32_t p = d / 2, q = d % 2;
    const uint32_t l = lhs[p * 24 + (row / 4) * 8 + q * 4 + row % 4];
    const uint32_t r = rhs[p * 2 * rhs_width + (col / rcw) * 2 * rcw + q * rcw + col % rcw];
    sum += l * r;
  }
  return sum;
}

TEST(KernelTest, NamesAreTheKernelsOwn) {
  EXPECT_EQ(std::string(NeonKernel12x8().Name()), "NEON, 12x8, depth 2");
  EXPECT_EQ(std::string(NeonKernel4Nx1().Name()), "NEON intrinsics, 4Nx1, depth 2");
}

TEST(KernelTest, FirstSliceOverwritesAndLaterSlicesAdd) {
  std::mt19937 rng(104);
  const NeonKernel12x8 k12x8;
  const NeonKernel4Nx1 k4nx1;
  for (const QGemmKernel* kernel :
       {static_cast<const QGemmKernel*>(&k12x8), static_cast<const QGemmKernel*>(&k4nx1)}) {
    const int32_t cols = KernelCols(kernel->shape());
    std::vector<uint8_t> lhs(16 * 12), rhs(16 * cols);
    for (uint8_t& b : lhs) b = uint8_t(rng());
    for (uint8_t& b : rhs) b = uint8_t(rng());
    const size_t stride = 20;
    std::vector<int32_t> dst(stride * cols, 12345);
    kernel->Run(dst.data(), 1, stride, lhs.data(), rhs.data(), 0, 16);
    for (int32_t c = 0; c < cols; ++c) {
      for (int32_t r = 0; r < 12; ++r) {
        ASSERT_EQ(uint32_t(dst[c * stride + r]), RunDot(lhs.data(), rhs.data(), cols, r, c, 16));
      }
      for (size_t r = 12; r < stride && c + 1 < cols; ++r) ASSERT_EQ(dst[c * stride + r], 12345);
    }
    const std::vector<int32_t> first = dst;
    kernel->Run(dst.data(), 1, stride, lhs.data(), rhs.data(), 16, 16);
    for (int32_t c = 0; c < cols; ++c) {
      for (int32_t r = 0; r < 12; ++r) {
        ASSERT_EQ(uint32_t(dst[c * stride + r]), 2 * uint32_t(first[c * stride + r]));
      }
    }
  }
}

TEST(KernelTest, AllBytes255GiveSixteenTimes65025) {
  const std::vector<uint8_t> lhs(16 * 12, 255), rhs(16 * 8, 255);
  int32_t dst[8 * 12];
  NeonKernel12x8().Run(dst, 1, 12, lhs.data(), rhs.data(), 0, 16);
  for (int32_t v : dst) EXPECT_EQ(v, 1040400);
  int32_t col[12];
  NeonKernel4Nx1().Run(col, 1, 12, lhs.data(), rhs.data(), 0, 16);
  for (int32_t v : col) EXPECT_EQ(v, 1040400);
}

TEST(KernelTest, FourNByOneOfDepth32ReadsExactly32RightAnd384LeftBytes) {
  // Exactly sized buffers: the sanitizer build stops on any read past them.
  std::mt19937 rng(32);
  std::vector<uint8_t> lhs(384), rhs(32);
  for (uint8_t& b : lhs) b = uint8_t(rng());
  for (uint8_t& b : rhs) b = uint8_t(rng());
  int32_t dst[12];
  NeonKernel4Nx1().Run(dst, 1, 12, lhs.data(), rhs.data(), 0, 32);
  for (int32_t r = 0; r < 12; ++r)
    EXPECT_EQ(uint32_t(dst[r]), RunDot(lhs.data(), rhs.data(), 1, r, 0, 32));
}

TEST(KernelTest, KernelsMatchThePortableKernelsBitForBit) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 200; ++iter) {
    const size_t depth = 16 * (1 + rng() % 8);
    std::vector<uint8_t> lhs(depth * 12), rhs(depth * 8);
    for (uint8_t& b : lhs) b = uint8_t(rng());
    for (uint8_t& b : rhs) b = uint8_t(rng());
    const size_t start = iter % 2 ? 16 : 0;
    int32_t a[8 * 13], b[8 * 13];
    for (int i = 0; i < 8 * 13; ++i) a[i] = b[i] = int32_t(rng());
    NeonKernel12x8().Run(a, 1, 13, lhs.data(), rhs.data(), start, depth);
    internal::PortableKernel12x8(b, 13, lhs.data(), rhs.data(), start, depth);
    ASSERT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    NeonKernel4Nx1().Run(a, 1, 12, lhs.data(), rhs.data(), start, depth);
    internal::PortableKernel4Nx1(b, lhs.data(), rhs.data(), start, depth);
    ASSERT_EQ(std::memcmp(a, b, sizeof(a)), 0);
  }
}

// Byte (w, d) of a packed panel by the layout's offset formula.
uint8_t PanelByte(const PackedPanel& panel, int32_t run_width, int32_t w, int32_t d) {
  const PanelSpec& s = panel.spec();
  const int32_t cw = run_width == 1 ? 1 : 4;
  const int32_t d0 = d / s.l1_depth * s.l1_depth;
  const int32_t ds = std::min(s.l1_depth, s.l2_depth - d0);
  const int32_t w0 = w / run_width * run_width, i = w - w0, k = i / cw, e = i - k * cw;
  const int32_t t = d - d0, p = t / 2, q = t - 2 * p;
  return panel.Data()[int64_t{s.l2_width} * d0 + int64_t{w0} * ds + p * 2 * run_width + k * 2 * cw +
                      q * cw + e];
}

struct PanelCase {
  KernelShape shape;
  int32_t rows, cols, depth;
  bool high_bytes;  // bytes near 255, so that deep sums wrap past 2^32
};

TEST(KernelTest, ComputePanelsMatchesATripleLoopOverThePackedBytes) {
  std::mt19937 rng(1040);
  std::vector<PanelCase> cases = {
      {KernelShape::k12x8, 100, 24, 2000, false},  // three L1 slices
      {KernelShape::k4Nx1, 60, 5, 2600, false},    // three L1 slices
      {KernelShape::k12x8, 13, 8, 70000, true},    // wraps
      {KernelShape::k4Nx1, 12, 1, 70000, true},
  };
  for (int i = 0; i < 20; ++i) {
    cases.push_back({i % 2 ? KernelShape::k12x8 : KernelShape::k4Nx1, int32_t(1 + rng() % 300),
                     int32_t(1 + rng() % 40), int32_t(1 + rng() % 1500), false});
  }
  const NeonKernel12x8 k12x8;
  const NeonKernel4Nx1 k4nx1;
  for (const PanelCase& c : cases) {
    const QGemmKernel& kernel = c.shape == KernelShape::k12x8
                                    ? static_cast<const QGemmKernel&>(k12x8)
                                    : static_cast<const QGemmKernel&>(k4nx1);
    const int32_t k = KernelCols(c.shape);
    const BlockSizes sizes = BlockSizes::Choose(c.shape, c.rows, c.cols, c.depth, 1);
    // A right panel wider than the accumulator block, read from a column offset.
    BlockSizes rhs_sizes = sizes;
    rhs_sizes.l2_cols = rhs_sizes.l1_cols = sizes.l2_cols + k * int32_t(rng() % 3);
    const int32_t col_count = 1 + rng() % sizes.l2_cols;
    const int32_t start_col =
        k * int32_t(rng() % ((rhs_sizes.l2_cols - RoundUp(col_count, k)) / k + 1));
    SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.cols << "x" << c.depth << " l1 depth "
                                      << sizes.l1_depth << " start col " << start_col);
    ScratchArena arena;
    PackedPanel lhs(PanelSide::kLhs, &arena, sizes);
    PackedPanel rhs(PanelSide::kRhs, &arena, rhs_sizes);
    PackedAccumulators acc(&arena, &sizes);
    arena.Commit();
    auto fill = [&](uint8_t* data, size_t n) {
      for (size_t i = 0; i < n; ++i)
        data[i] = c.high_bytes ? uint8_t(250 + rng() % 6) : uint8_t(rng());
    };
    fill(lhs.Data(), size_t(sizes.l2_rows) * sizes.l2_depth);
    fill(rhs.Data(), size_t(rhs_sizes.l2_cols) * sizes.l2_depth);
    ComputePanels(kernel, sizes, acc, &lhs, &rhs, start_col, col_count);
    const auto view = acc.View();
    for (int32_t col = 0; col < col_count; ++col) {
      for (int32_t row = 0; row < sizes.l2_rows; ++row) {
        uint32_t want = 0;
        for (int32_t d = 0; d < sizes.l2_depth; ++d) {
          want += uint32_t{PanelByte(lhs, 12, row, d)} * PanelByte(rhs, k, start_col + col, d);
        }
        ASSERT_EQ(uint32_t(view(row, col)), want) << row << "," << col;
      }
    }
    arena.Decommit();
  }
}

}  // namespace
}  // namespace zud::gemm
