// Unpacking: the raw sums the kernels leave in the accumulators become the offset-corrected
// sums of the product (three correction terms from the panel sums and the offsets, rescaled
// for 7/5-bit operands), which the output pipeline turns into the result's bytes.
//
// For result element (R, C) = (start_row + i, start_col + j), with a the left offset at row R
// and b the right offset:
//   xx = acc(i, j)  x1 = lhs_sums[i] * b  1x = rhs_sums[j] * a  11 = a * b * depth
//   8/8: s = xx + x1 + 1x + 11
//   7/5: s = (65025/3937)(xx) + (255/127)(x1) + (255/31)(1x) + 11
// all wrapping modulo 2^32. The scalar form rounds the fractions' remainders to nearest with
// ties away from zero; the vector form (column-major results: 16 rows, then 4, then single
// rows of each column) with the processor's rounding high multiply, ties toward +infinity.
//
// Writes only the block's rectangle of the result; safe for threads writing disjoint blocks.
#ifndef ZUD_GEMM_UNPACK_H_
#define ZUD_GEMM_UNPACK_H_

#include <cstdint>
#include <initializer_list>

#include "gemm/matrix_view.h"
#include "gemm/output_stages.h"

namespace zud::gemm {

enum class UnpackForm { kScalar, kVector };

namespace internal {

// One element: the scalar form, or with kVectorRounding the vector form's arithmetic (which
// differs only in the rounding of the fractions' remainders).
template <bool kVectorRounding = false>
inline uint8_t UnpackElement(bool requantised, int32_t xx, int32_t lhs_sum, int32_t a, int32_t b,
                             int32_t rhs_sum, int32_t depth, int32_t result_offset,
                             int32_t result_mult, int32_t shift) {
  int32_t x1 = WrapMul(lhs_sum, b);
  int32_t x1x = WrapMul(rhs_sum, a);
  const int32_t c11 = WrapMul(WrapMul(a, b), depth);
  if (requantised) {
    const auto apply = [](const MulByFraction& f, int32_t x) {
      if constexpr (kVectorRounding) {
        return ApplyVector(f, x);
      } else {
        return ApplyScalar(f, x);
      }
    };
    xx = apply(kProductFraction, xx);
    x1 = apply(kLhsSumFraction, x1);
    x1x = apply(kRhsSumFraction, x1x);
  }
  const int32_t s = WrapAdd(WrapAdd(xx, x1), WrapAdd(x1x, c11));
  // The vector form's lane shift after adding the rounding term and its two saturating
  // narrows (to signed 16 bits, to unsigned 8 bits) give the same bytes as this.
  return SaturateToUint8(RoundingShift(WrapMul(WrapAdd(s, result_offset), result_mult), shift));
}

// `count` (4 or 16) consecutive rows of one column by the vector form; every pointer holds
// `count` values of those rows.
struct LaneArgs {
  const int32_t* xx;
  const int32_t* lhs_sums;
  const int32_t* lhs_offset;
  const int32_t* result_offset;
  const int32_t* result_mult;
  int32_t rhs_offset;
  int32_t rhs_sum;
  int32_t depth;
  int32_t shift;
  bool requantised;
};
void UnpackLanesPortable(const LaneArgs& args, int32_t count, uint8_t* out);
#if defined(__aarch64__)
void UnpackLanesNeon(const LaneArgs& args, int32_t count, uint8_t* out);
#endif
inline void UnpackLanes(const LaneArgs& args, int32_t count, uint8_t* out) {
#if defined(__aarch64__)
  UnpackLanesNeon(args, count, out);
#else
  UnpackLanesPortable(args, count, out);
#endif
}

// 16 lanes of a per-row value from `row`: a constant fills `fill`, a per-row vector is read
// in place.
inline const int32_t* Lanes(const ConstantOffset&, int32_t, const int32_t* fill) { return fill; }
inline const int32_t* Lanes(const PerRowOffset& o, int32_t row, const int32_t*) {
  return o.data + row;
}
inline void FillLanes(const ConstantOffset& o, int32_t* fill) {
  for (int i = 0; i < 16; ++i) fill[i] = o.value;
}
inline void FillLanes(const PerRowOffset&, int32_t*) {}

inline const int32_t* OffsetLanes(const ScaleToUint8Stage&, int32_t, const int32_t* fill) {
  return fill;
}
inline const int32_t* OffsetLanes(const PerRowScaleToUint8Stage& s, int32_t row, const int32_t*) {
  return s.result_offset + row;
}
inline const int32_t* MultLanes(const ScaleToUint8Stage&, int32_t, const int32_t* fill) {
  return fill;
}
inline const int32_t* MultLanes(const PerRowScaleToUint8Stage& s, int32_t row, const int32_t*) {
  return s.result_mult_int + row;
}
inline void FillStageLanes(const ScaleToUint8Stage& s, int32_t* offsets, int32_t* mults) {
  for (int i = 0; i < 16; ++i) {
    offsets[i] = s.result_offset;
    mults[i] = s.result_mult_int;
  }
}
inline void FillStageLanes(const PerRowScaleToUint8Stage&, int32_t*, int32_t*) {}

}  // namespace internal

// Writes the bytes of `bounds` into `result`. `acc` holds the raw sum of element
// (start_row + i, start_col + j) at (i, j); lhs_sums[i] and rhs_sums[j] the packed sums of
// that row and column; depth is the true product depth. The vector form applies to
// column-major results; row-major results are always unpacked by the scalar form.
template <UnpackForm kForm, QGemmBitDepth kBits, typename ResultView, typename LhsOffset,
          typename ScaleStage>
void UnpackBlock(const ResultView& result, const BlockBounds& bounds,
                 const MatrixView<int32_t, MapOrder::kColMajor>& acc, int32_t depth,
                 const int32_t* lhs_sums, const int32_t* rhs_sums, const LhsOffset& lhs_offset,
                 const ConstantOffset& rhs_offset, const OutputPipeline<ScaleStage>& pipeline) {
  constexpr bool kRequantised = kBits == QGemmBitDepth::kLhs7Rhs5;
  constexpr bool kVector =
      kForm == UnpackForm::kVector && ResultView::kMapOrder == MapOrder::kColMajor;
  const ScaleStage& stage = pipeline.scale;
  const int32_t b = rhs_offset.value;
  int32_t offset_fill[16], stage_offset_fill[16], stage_mult_fill[16];
  if (kVector) {
    internal::FillLanes(lhs_offset, offset_fill);
    internal::FillStageLanes(stage, stage_offset_fill, stage_mult_fill);
  }
  for (int32_t j = 0; j < bounds.cols; ++j) {
    const int32_t col = bounds.start_col + j;
    const int32_t* acc_col = acc.At(0, j);
    int32_t i = 0;
    if (kVector) {
      uint8_t* out = result.At(bounds.start_row, col);
      for (const int32_t count : {16, 4}) {
        for (; bounds.rows - i >= count; i += count) {
          const int32_t row = bounds.start_row + i;
          const internal::LaneArgs args{acc_col + i,
                                        lhs_sums + i,
                                        internal::Lanes(lhs_offset, row, offset_fill),
                                        internal::OffsetLanes(stage, row, stage_offset_fill),
                                        internal::MultLanes(stage, row, stage_mult_fill),
                                        b,
                                        rhs_sums[j],
                                        depth,
                                        stage.result_shift,
                                        kRequantised};
          internal::UnpackLanes(args, count, out + i);
        }
      }
    }
    for (; i < bounds.rows; ++i) {
      const int32_t row = bounds.start_row + i;
      result(row, col) = internal::UnpackElement(
          kRequantised, acc_col[i], lhs_sums[i], lhs_offset(row), b, rhs_sums[j], depth,
          stage.offset(row), stage.mult(row), stage.result_shift);
    }
  }
}

}  // namespace zud::gemm

#endif  // ZUD_GEMM_UNPACK_H_
