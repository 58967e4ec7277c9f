/*
 * Checks the step that turns a block of 32-bit accumulators, with its row and column sums, into
 * result bytes. The fraction tests pin the rescaling constants and the one case where scalar and
 * vector rounding part. The unpacking tests compare the forms with hand-worked bytes, with each
 * other and with Model, which repeats the arithmetic in 64 bits: MakeBlock draws the input, then
 * RunAgainstModel unpacks it and compares the whole result, cells outside the block included. The
 * generators have fixed seeds, so a failing iteration comes back on the next run.
 */
#include "gemm/unpack.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace zud::gemm {
namespace {

using AccView = MatrixView<int32_t, MapOrder::kColMajor>;
using ColResult = MatrixView<uint8_t, MapOrder::kColMajor>;
using RowResult = MatrixView<uint8_t, MapOrder::kRowMajor>;

// Keeps the low 32 bits of v, so 2147483648 becomes -2147483648. Going through unsigned types
// gives the reduction modulo 2^32 where signed 32-bit arithmetic would overflow.
int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

TEST(MulByFractionTest, ConstantsFollowFromTheirFractions) {
  struct Case {
    int64_t n, d;
    MulByFraction f;
  };
  const Case cases[] = {
      {65025, 3937, kProductFraction}, {255, 127, kLhsSumFraction}, {255, 31, kRhsSumFraction}};
  for (const Case& c : cases) {
    // Rounding to nearest can leave a negative remainder: 65025 / 3937 is about 16.52, so q is 17
    // and the remainder 65025 - 66929 = -1904, which makes m negative. 255 / 127 gives q = 2 with
    // remainder 1.
    const int64_t q = std::llround(double(c.n) / double(c.d));
    const int64_t m = (c.n - q * c.d) * (int64_t{1} << 31) / c.d;  // truncates toward zero
    EXPECT_EQ(c.f.q, q) << c.n << "/" << c.d;
    EXPECT_EQ(c.f.m, m) << c.n << "/" << c.d;
  }
}

TEST(MulByFractionTest, RescalesSevenAndFiveBitSums) {
  // 17 * 3937 = 66929; the remainder term is -1904.
  EXPECT_EQ(ApplyScalar(kProductFraction, 3937), 65025);
  EXPECT_EQ(ApplyVector(kProductFraction, 3937), 65025);
  EXPECT_EQ(ApplyScalar(kLhsSumFraction, 127), 255);
  EXPECT_EQ(ApplyScalar(kRhsSumFraction, 31), 255);
}

TEST(MulByFractionTest, FormsDifferOnlyOnNegativeOddMultiplesOf2To30) {
  struct Tie {
    MulByFraction f;
    int32_t x;
  };
  // x * M = -(odd) * 2^30: M = 8 * 2113665, 2 * 242457831 and the odd -1038559529.
  const Tie ties[] = {
      {kLhsSumFraction, -(1 << 27)},          {kLhsSumFraction, -3 * (1 << 27)},
      {kLhsSumFraction, 15 * (1 << 27) * -1}, {kRhsSumFraction, -(1 << 29)},
      {kRhsSumFraction, -3 * (1 << 29)},      {kProductFraction, 1 << 30},
  };
  for (const Tie& t : ties) {
    // With x = -(2^27) and m = 8 * 2113665, p / 2^31 is -1056832.5. The scalar form goes away from
    // zero to -1056833 and the vector form up to -1056832, hence the difference of 1.
    const int64_t p = int64_t{t.x} * t.f.m;
    ASSERT_EQ(p % (int64_t{1} << 30), 0);
    ASSERT_LT(p, 0);
    EXPECT_EQ(ApplyScalar(t.f, t.x), ApplyVector(t.f, t.x) - 1) << t.x;
  }
  // The positive ties agree: both round away from zero there.
  EXPECT_EQ(ApplyScalar(kLhsSumFraction, 1 << 27), ApplyVector(kLhsSumFraction, 1 << 27));
  std::mt19937 rng(31);
  for (int i = 0; i < 200000; ++i) {
    const int32_t x = int32_t(rng());
    for (const MulByFraction& f : {kProductFraction, kLhsSumFraction, kRhsSumFraction}) {
      const int64_t p = int64_t{x} * f.m;
      // p / 2^30 must be odd for a tie: an even quotient makes p a whole multiple of 2^31, which
      // needs no rounding. Random x seldom meets this, so the loop mainly shows that the forms
      // agree elsewhere.
      const bool tie = p < 0 && p % (int64_t{1} << 30) == 0 && (p / (int64_t{1} << 30)) % 2 != 0;
      ASSERT_EQ(ApplyScalar(f, x) == ApplyVector(f, x), !tie) << x;
    }
  }
}

// One case of the unpacking table: a single element of a 1 x 1 block.
struct ElementCase {
  const char* name;
  // The sums pair crosswise with the offsets: lhs_sum is multiplied by rhs_offset and rhs_sum by
  // lhs_offset, then lhs_offset * rhs_offset * depth is added. The case with offsets -128 gives
  // 16384 - 16384 - 16384 + 16384 = 0.
  int32_t acc, lhs_sum, rhs_sum, lhs_offset, rhs_offset, depth;
  // Initialised as offset, multiplier, shift: the offset is added to the sum, the result
  // multiplied, then shifted right with rounding. With {0, 32, 21}, 65025 * 32 = 2080800, plus
  // 2^20 is 3129376, and >> 21 leaves 1.
  ScaleToUint8Stage stage;
  uint8_t want;
};

TEST(UnpackTest, ElementsOfTheTable) {
  const ElementCase cases[] = {
      {"raw dot product", 200, 0, 0, 0, 0, 5, {0, 1, 0}, 200},
      {"dot product clamped high", 70000, 0, 0, 0, 0, 5, {0, 1, 0}, 255},
      {"shift 1 of 3 rounds to 2", 3, 0, 0, 0, 0, 1, {0, 1, 1}, 2},
      {"shift 1 of -3 gives -1, stored 0", -3, 0, 0, 0, 0, 1, {0, 1, 1}, 0},
      {"offsets -128 cancel bytes 128", 128 * 128, 128, 128, -128, -128, 1, {0, 1, 0}, 0},
      {"offsets -128 cancel, result offset 7", 128 * 128, 128, 128, -128, -128, 1, {7, 1, 0}, 7},
      {"negative saturates to 0", 5, 0, 0, 0, 0, 1, {-100, 1, 0}, 0},
      {"large saturates to 255", 5, 0, 0, 0, 0, 1, {0, 1 << 20, 0}, 255},
      {"shift 21, mult 32", 65025, 0, 0, 0, 0, 1, {0, 32, 21}, 1},
      {"wrapping sum", INT32_MAX, 0, 1, 1, 0, 1, {0, 1, 0}, 0},  // INT32_MAX + 1 wraps negative
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t acc = c.acc;
    const AccView acc_view{&acc, 1, 1, 1};
    const OutputPipeline<ScaleToUint8Stage> pipeline{c.stage, {}};
    // No case wants 0xAA (170), so a byte that was not written fails the comparison.
    uint8_t col_byte = 0xAA, row_byte = 0xAA;
    UnpackBlock<UnpackForm::kVector, QGemmBitDepth::kLhs8Rhs8>(
        ColResult{&col_byte, 1, 1, 1}, {0, 0, 1, 1}, acc_view, c.depth, &c.lhs_sum, &c.rhs_sum,
        ConstantOffset{c.lhs_offset, 1}, ConstantOffset{c.rhs_offset, 1}, pipeline);
    UnpackBlock<UnpackForm::kScalar, QGemmBitDepth::kLhs8Rhs8>(
        RowResult{&row_byte, 1, 1, 1}, {0, 0, 1, 1}, acc_view, c.depth, &c.lhs_sum, &c.rhs_sum,
        ConstantOffset{c.lhs_offset, 1}, ConstantOffset{c.rhs_offset, 1}, pipeline);
    EXPECT_EQ(col_byte, c.want);
    EXPECT_EQ(row_byte, c.want);
  }
}

// The result as the formulas give it, in exact 64-bit arithmetic reduced modulo 2^32, with
// the rounding of the form that writes element row i of a block of `rows` rows.
struct Model {
  bool requantised;
  bool vector_rows;  // column-major result unpacked by the vector form

  // Returns q * x plus x * m / 2^31 rounded to an integer, reduced to 32 bits. The magnitudes of x
  // and m are at most 2^31, so p fits in 64 bits.
  static int32_t Fraction(const MulByFraction& f, int32_t x, bool vector) {
    const int64_t p = int64_t{x} * f.m;
    const int64_t half = int64_t{1} << 30, unit = int64_t{1} << 31;
    int64_t h;
    if (vector) {
      // C++ division truncates, so the floor of a negative value is built by hand. For p = -3 *
      // 2^30, exactly -1.5 units, this gives -1, while the scalar branch rounds away from zero to
      // -2.
      h = (p + half) >= 0 ? (p + half) / unit : -((-(p + half) + unit - 1) / unit);  // floor
    } else {
      h = p >= 0 ? (p + (p > 0 ? half : -half)) / unit : -((-p + half) / unit);
    }
    return Wrap(int64_t{f.q} * x + h);
  }

  uint8_t Element(int32_t i, int32_t rows, int32_t xx, int32_t lhs_sum, int32_t rhs_sum, int32_t a,
                  int32_t b, int32_t depth, int32_t offset, int32_t mult, int32_t shift) const {
    // Rows go in chunks of 16, then of 4, and the rest singly with scalar rounding. With 21 rows
    // the bound is 16 + 4 = 20, so only row 20 is scalar; with 3 rows it is 0.
    const bool vector = vector_rows && i < rows / 16 * 16 + (rows % 16) / 4 * 4;
    int32_t x1 = Wrap(int64_t{lhs_sum} * b), x1x = Wrap(int64_t{rhs_sum} * a);
    const int32_t c11 = Wrap(int64_t{a} * b * depth);
    if (requantised) {
      xx = Fraction(kProductFraction, xx, vector);
      x1 = Fraction(kLhsSumFraction, x1, vector);
      x1x = Fraction(kRhsSumFraction, x1x, vector);
    }
    const int32_t s = Wrap(int64_t{xx} + x1 + x1x + c11);
    // The value has to be back in 32 bits before the shift, since the sign bit decides what >>
    // brings in. Wrapping the sum first also keeps the 64-bit product in range.
    const int32_t scaled = Wrap(Wrap(int64_t{s} + offset) * int64_t{mult});
    // Half a unit is added for rounding, and shift 0 is kept apart because 1 << -1 is undefined. A
    // scaled value of 3145728 with shift 21 becomes 4194304 >> 21 = 2.
    const int32_t v = Wrap(int64_t{scaled} + (shift > 0 ? int64_t{1} << (shift - 1) : 0)) >> shift;
    return uint8_t(std::min(255, std::max(0, v)));
  }
};

struct RandomBlock {
  int32_t result_rows, result_cols;
  BlockBounds bounds;
  int32_t depth;
  // acc is column-major with bounds.rows values per column. The sums are indexed from the start of
  // the block, but the offsets and multipliers by absolute result row, so those vectors hold
  // result_rows values.
  std::vector<int32_t> acc, lhs_sums, rhs_sums, lhs_offsets, result_offsets, result_mults;
  int32_t rhs_offset, shift;
};

RandomBlock MakeBlock(std::mt19937* rng, bool wide_values) {
  RandomBlock b;
  // Up to 40 rows reach two chunks of 16, chunks of 4 and up to three leftover rows; 39, for one,
  // splits as 32 + 4 + 3.
  b.bounds.rows = 1 + (*rng)() % 40;
  b.bounds.cols = 1 + (*rng)() % 6;
  b.bounds.start_row = (*rng)() % 9;
  b.bounds.start_col = (*rng)() % 3;
  b.result_rows = b.bounds.start_row + b.bounds.rows + (*rng)() % 3;
  b.result_cols = b.bounds.start_col + b.bounds.cols + (*rng)() % 3;
  b.depth = 1 + (*rng)() % 2000;
  auto value = [&](int32_t limit) {
    return wide_values ? int32_t((*rng)()) : int32_t((*rng)() % limit);
  };
  for (int32_t i = 0; i < b.bounds.rows * b.bounds.cols; ++i) b.acc.push_back(value(1 << 24));
  for (int32_t i = 0; i < b.bounds.rows; ++i) b.lhs_sums.push_back(value(1 << 18));
  for (int32_t i = 0; i < b.bounds.cols; ++i) b.rhs_sums.push_back(value(1 << 18));
  for (int32_t i = 0; i < b.result_rows; ++i) {
    b.lhs_offsets.push_back(int32_t((*rng)() % 511) - 255);
    b.result_offsets.push_back(int32_t((*rng)() % 200001) - 100000);
    b.result_mults.push_back(int32_t((*rng)() % 100));
  }
  b.rhs_offset = int32_t((*rng)() % 511) - 255;
  b.shift = (*rng)() % 3 == 0 ? int32_t((*rng)() % 32) : 21;
  return b;
}

template <UnpackForm kForm, QGemmBitDepth kBits, typename Result, typename LhsOffset,
          typename Stage>
void RunAgainstModel(const RandomBlock& b, const LhsOffset& lhs_offset, const Stage& stage) {
  std::vector<uint8_t> bytes(size_t(b.result_rows) * b.result_cols, 0xCD);
  const int32_t stride = Result::kMapOrder == MapOrder::kColMajor ? b.result_rows : b.result_cols;
  const Result result{bytes.data(), b.result_rows, b.result_cols, stride};
  std::vector<int32_t> acc = b.acc;
  const AccView acc_view{acc.data(), b.bounds.rows, b.bounds.cols, b.bounds.rows};
  UnpackBlock<kForm, kBits>(
      result, b.bounds, acc_view, b.depth, b.lhs_sums.data(), b.rhs_sums.data(), lhs_offset,
      ConstantOffset{b.rhs_offset, b.result_cols}, OutputPipeline<Stage>{stage, {}});
  // Vector rounding is expected only for a column-major result; a row-major one is modelled with
  // scalar rounding throughout.
  const Model model{kBits == QGemmBitDepth::kLhs7Rhs5,
                    kForm == UnpackForm::kVector && Result::kMapOrder == MapOrder::kColMajor};
  for (int32_t r = 0; r < b.result_rows; ++r) {
    for (int32_t c = 0; c < b.result_cols; ++c) {
      const int32_t i = r - b.bounds.start_row, j = c - b.bounds.start_col;
      const bool inside = i >= 0 && i < b.bounds.rows && j >= 0 && j < b.bounds.cols;
      // Cells outside the block must still hold the fill byte, which catches writes beyond its
      // edges.
      int want = 0xCD;
      if (inside) {
        want = model.Element(i, b.bounds.rows, acc[i + j * b.bounds.rows], b.lhs_sums[i],
                             b.rhs_sums[j], lhs_offset(r), b.rhs_offset, b.depth, stage.offset(r),
                             stage.mult(r), stage.result_shift);
      }
      ASSERT_EQ(result(r, c), want) << "row " << r << " col " << c;
    }
  }
}

TEST(UnpackTest, RandomBlocksMatchTheModelOfTheFormulas) {
  std::mt19937 rng(105);
  for (int iter = 0; iter < 400; ++iter) {
    const RandomBlock b = MakeBlock(&rng, iter % 3 == 0);
    SCOPED_TRACE(::testing::Message() << "iter " << iter << " rows " << b.bounds.rows);
    const ConstantOffset lhs_offset{b.lhs_offsets[0], b.result_rows};
    const PerRowOffset per_row_offset{b.lhs_offsets.data(), b.result_rows};
    const ScaleToUint8Stage stage{b.result_offsets[0], b.result_mults[0], b.shift};
    const PerRowScaleToUint8Stage per_row_stage{b.result_offsets.data(), b.result_rows,
                                                b.result_mults.data(), b.result_rows, b.shift};
    constexpr auto kV = UnpackForm::kVector;
    constexpr auto kS = UnpackForm::kScalar;
    constexpr auto k88 = QGemmBitDepth::kLhs8Rhs8;
    constexpr auto k75 = QGemmBitDepth::kLhs7Rhs5;
    RunAgainstModel<kV, k88, ColResult>(b, lhs_offset, stage);
    RunAgainstModel<kV, k75, ColResult>(b, lhs_offset, stage);
    RunAgainstModel<kS, k88, ColResult>(b, lhs_offset, stage);
    RunAgainstModel<kS, k75, ColResult>(b, lhs_offset, stage);
    RunAgainstModel<kS, k88, RowResult>(b, lhs_offset, stage);
    RunAgainstModel<kS, k75, RowResult>(b, lhs_offset, stage);
    RunAgainstModel<kV, k88, ColResult>(b, per_row_offset, per_row_stage);
    RunAgainstModel<kS, k88, ColResult>(b, per_row_offset, per_row_stage);
  }
}

TEST(UnpackTest, TwentyOneRowsAreSixteenPlusFourPlusOneWithTheScalarBytes) {
  std::mt19937 rng(21);
  std::vector<int32_t> acc(21 * 2), lhs_sums(21), rhs_sums = {3000, -7000};
  for (int32_t& v : acc) v = int32_t(rng() % 4000000) - 1000000;
  for (int32_t& v : lhs_sums) v = int32_t(rng() % 5000);
  const AccView view{acc.data(), 21, 2, 21};
  const OutputPipeline<ScaleToUint8Stage> pipeline{{-3000, 40, 12}, {}};
  uint8_t vec[21 * 2], scalar[21 * 2];
  UnpackBlock<UnpackForm::kVector, QGemmBitDepth::kLhs8Rhs8>(
      ColResult{vec, 21, 2, 21}, {0, 0, 21, 2}, view, 300, lhs_sums.data(), rhs_sums.data(),
      ConstantOffset{-17, 21}, ConstantOffset{9, 2}, pipeline);
  UnpackBlock<UnpackForm::kScalar, QGemmBitDepth::kLhs8Rhs8>(
      ColResult{scalar, 21, 2, 21}, {0, 0, 21, 2}, view, 300, lhs_sums.data(), rhs_sums.data(),
      ConstantOffset{-17, 21}, ConstantOffset{9, 2}, pipeline);
  // Equal bytes can be demanded because kLhs8Rhs8 skips the fraction step, the one place where the
  // two forms round differently.
  EXPECT_EQ(std::memcmp(vec, scalar, sizeof(vec)), 0);
  int distinct = 0;
  for (int i = 1; i < 42; ++i) distinct += vec[i] != vec[0];
  EXPECT_GT(distinct, 10);  // the case is not all saturated
}

TEST(UnpackTest, PerRowPipelineReadsTheAbsoluteRow) {
  // A block of 7 rows from row 5 of a 12-row result: one 4-row chunk and three scalar rows,
  // each with its own result offset, multiplier and left offset.
  const int32_t rows = 12;
  std::vector<int32_t> offsets(rows), mults(rows), lhs_offsets(rows);
  for (int32_t r = 0; r < rows; ++r) {
    offsets[r] = 10 * r;
    mults[r] = r + 1;
    lhs_offsets[r] = r;
  }
  std::vector<int32_t> acc(7, 2), lhs_sums(7, 0);
  const int32_t rhs_sum = 1;
  const AccView view{acc.data(), 7, 1, 7};
  const PerRowScaleToUint8Stage stage{offsets.data(), rows, mults.data(), rows, 2};
  std::vector<uint8_t> result(rows, 0);
  UnpackBlock<UnpackForm::kVector, QGemmBitDepth::kLhs8Rhs8>(
      ColResult{result.data(), rows, 1, rows}, {5, 0, 7, 1}, view, 1, lhs_sums.data(), &rhs_sum,
      PerRowOffset{lhs_offsets.data(), rows}, ConstantOffset{0, 1},
      OutputPipeline<PerRowScaleToUint8Stage>{stage, {}});
  // Row 5 gives ((2 + 5 + 50) * 6 + 2) >> 2 = 86; had the block's own row 0 been used, it would be
  // 1. From row 10 on the value passes 255 and is clamped.
  for (int32_t r = 0; r < rows; ++r) {
    // s = 2 + rhs_sum * a(r); v = ((s + 10 r) * (r + 1) + 2) >> 2.
    const int32_t want = r < 5 ? 0 : std::min(255, ((2 + r + 10 * r) * (r + 1) + 2) >> 2);
    EXPECT_EQ(result[r], want) << "row " << r;
  }
}

TEST(UnpackTest, VectorLanesMatchThePortableLanes) {
  std::mt19937 rng(4);
  for (int iter = 0; iter < 20000; ++iter) {
    int32_t xx[16], lhs_sums[16], lhs_offset[16], result_offset[16], result_mult[16];
    for (int i = 0; i < 16; ++i) {
      xx[i] = iter % 7 == 0 ? -(1 << 27) * int32_t(1 + 2 * (rng() % 7)) : int32_t(rng());
      lhs_sums[i] = int32_t(rng());
      lhs_offset[i] = int32_t(rng() % 511) - 255;
      result_offset[i] = int32_t(rng());
      result_mult[i] = int32_t(rng() % 1000);
    }
    const internal::LaneArgs args{xx,
                                  lhs_sums,
                                  lhs_offset,
                                  result_offset,
                                  result_mult,
                                  int32_t(rng() % 511) - 255,
                                  int32_t(rng()),
                                  int32_t(rng() % 5000),
                                  int32_t(rng() % 32),
                                  iter % 2 == 0};
    // These are the two chunk sizes. Since 2, 3 and 7 share no factor, each pairing of count, flag
    // and xx pattern comes up within 42 iterations.
    const int32_t count = iter % 3 == 0 ? 4 : 16;
    uint8_t a[16] = {}, b[16] = {};
    internal::UnpackLanes(args, count, a);
    internal::UnpackLanesPortable(args, count, b);
    // All 16 bytes are compared even when count is 4, so both functions must also treat the bytes
    // past count alike.
    ASSERT_EQ(std::memcmp(a, b, 16), 0) << iter;
  }
}

}  // namespace
}  // namespace zud::gemm
