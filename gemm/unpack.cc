// The vector form of the unpacker: NEON on AArch64 and a portable implementation of the same
// lane arithmetic.
#include "gemm/unpack.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace zud::gemm::internal {

// Uses UnpackElement with vector rounding, so a build without NEON rounds the fractions as the
// vector form does.
void UnpackLanesPortable(const LaneArgs& args, int32_t count, uint8_t* out) {
  for (int32_t lane = 0; lane < count; ++lane) {
    out[lane] =
        UnpackElement<true>(args.requantised, args.xx[lane], args.lhs_sums[lane],
                            args.lhs_offset[lane], args.rhs_offset, args.rhs_sum, args.depth,
                            args.result_offset[lane], args.result_mult[lane], args.shift);
  }
}

#if defined(__aarch64__)
namespace {

// Multiplies by q + m / 2^31. The whole part wraps; vqrdmulhq computes 2 * x * m / 2^32 rounded to
// nearest, with ties toward +infinity.
inline int32x4_t Fraction(int32x4_t x, const MulByFraction& f) {
  return vaddq_s32(vmulq_n_s32(x, f.q), vqrdmulhq_n_s32(x, f.m));
}

// Four lanes from `lane` up to their saturated 16-bit values.
inline int16x4_t FourLanes(const LaneArgs& args, int32_t lane, int32x4_t rnd, int32x4_t shift) {
  const int32x4_t a = vld1q_s32(args.lhs_offset + lane);
  int32x4_t xx = vld1q_s32(args.xx + lane);
  int32x4_t x1 = vmulq_n_s32(vld1q_s32(args.lhs_sums + lane), args.rhs_offset);
  int32x4_t x1x = vmulq_n_s32(a, args.rhs_sum);
  const int32x4_t c11 = vmulq_n_s32(vmulq_n_s32(a, args.rhs_offset), args.depth);
  // c11 is not rescaled: it is built from the offsets and the depth alone, with no sum of reduced
  // operands in it.
  if (args.requantised) {
    xx = Fraction(xx, kProductFraction);
    x1 = Fraction(x1, kLhsSumFraction);
    x1x = Fraction(x1x, kRhsSumFraction);
  }
  const int32x4_t s = vaddq_s32(vaddq_s32(xx, x1), vaddq_s32(x1x, c11));
  int32x4_t v = vmulq_s32(vaddq_s32(s, vld1q_s32(args.result_offset + lane)),
                          vld1q_s32(args.result_mult + lane));
  // A negative count makes vshlq_s32 shift right and round down, so adding half the divisor first
  // gives rounding to nearest.
  v = vshlq_s32(vaddq_s32(v, rnd), shift);
  // Narrowing through 16 bits does not change the byte: 40000 becomes 32767 and then 255, -5 stays
  // -5 and then becomes 0.
  return vqmovn_s32(v);
}

}  // namespace

void UnpackLanesNeon(const LaneArgs& args, int32_t count, uint8_t* out) {
  // For shift 0 the term must be 0, as 1 << -1 is undefined.
  const int32x4_t rnd = vdupq_n_s32(args.shift > 0 ? int32_t{1} << (args.shift - 1) : 0);
  const int32x4_t shift = vdupq_n_s32(-args.shift);
  if (count == 16) {
    const int16x8_t lo =
        vcombine_s16(FourLanes(args, 0, rnd, shift), FourLanes(args, 4, rnd, shift));
    const int16x8_t hi =
        vcombine_s16(FourLanes(args, 8, rnd, shift), FourLanes(args, 12, rnd, shift));
    vst1q_u8(out, vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi)));
  } else {
    const int16x4_t four = FourLanes(args, 0, rnd, shift);
    // The narrowing takes eight lanes, so the four are doubled; storing one 32-bit lane then
    // writes exactly four bytes of `out`.
    const uint8x8_t bytes = vqmovun_s16(vcombine_s16(four, four));
    vst1_lane_u32(reinterpret_cast<uint32_t*>(out), vreinterpret_u32_u8(bytes), 0);
  }
}
#endif  // defined(__aarch64__)

}  // namespace zud::gemm::internal
