// The output pipelines of the quantised product and the fixed-point arithmetic they share:
// a uniform or per-row scale with a rounding shift, then saturation to 0 .. 255.
//
// All arithmetic is 32-bit two's complement wrapping modulo 2^32, done on unsigned values so
// that the wrap is defined. Pure functions; safe from any thread.
#ifndef ZUD_GEMM_OUTPUT_STAGES_H_
#define ZUD_GEMM_OUTPUT_STAGES_H_

#include <cstdint>

namespace zud::gemm {

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// v = ((s + result_offset) * result_mult_int + rnd) >> result_shift, with rnd half the
// shift's unit (0 for shift 0) and an arithmetic shift; result_shift is 0 .. 31.
struct ScaleToUint8Stage {
  int32_t result_offset = 0;
  int32_t result_mult_int = 1;
  int32_t result_shift = 0;

  int32_t offset(int32_t) const { return result_offset; }
  int32_t mult(int32_t) const { return result_mult_int; }
};

// The same with result_offset and result_mult_int read at the absolute result row; both
// vectors hold at least as many values as the result has rows.
struct PerRowScaleToUint8Stage {
  const int32_t* result_offset = nullptr;
  int32_t result_offset_size = 0;
  const int32_t* result_mult_int = nullptr;
  int32_t result_mult_int_size = 0;
  int32_t result_shift = 0;

  int32_t offset(int32_t row) const { return result_offset[row]; }
  int32_t mult(int32_t row) const { return result_mult_int[row]; }
};

// Stores min(255, max(0, v)).
struct SaturateToUint8Stage {};

// A scale stage followed by saturation.
template <typename ScaleStage>
struct OutputPipeline {
  ScaleStage scale;
  SaturateToUint8Stage saturate;
};

inline int32_t RoundingShift(int32_t scaled, int32_t shift) {
  const int32_t rnd = shift > 0 ? int32_t{1} << (shift - 1) : 0;
  return WrapAdd(scaled, rnd) >> shift;
}

inline uint8_t SaturateToUint8(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Multiplication by N / D in 32-bit fixed point: Q * x + h(x * M), with Q = N / D rounded to
// nearest and M = (N - Q * D) * 2^31 / D truncated.
struct MulByFraction {
  int32_t q;
  int32_t m;
};

// The three fractions of 7/5-bit operands: 255 * 255 / (127 * 31), 255 / 127, 255 / 31.
inline constexpr MulByFraction kProductFraction = {17, -1038559529};
inline constexpr MulByFraction kLhsSumFraction = {2, 16909320};
inline constexpr MulByFraction kRhsSumFraction = {8, 484915662};

// Scalar form: h(p) = p / 2^31 rounded to nearest, ties away from zero.
inline int32_t ApplyScalar(const MulByFraction& f, int32_t x) {
  const int64_t p = int64_t{x} * f.m;
  const int64_t h = (p + (p > 0 ? (int64_t{1} << 30) : -(int64_t{1} << 30))) / (int64_t{1} << 31);
  return WrapAdd(WrapMul(f.q, x), static_cast<int32_t>(h));
}

// The processor's saturating rounding doubling high multiply: floor((a * b + 2^30) / 2^31)
// saturated to 32 bits, which rounds ties toward plus infinity.
inline int32_t RoundingDoublingHighMul(int32_t a, int32_t b) {
  if (a == INT32_MIN && b == INT32_MIN) return INT32_MAX;
  return static_cast<int32_t>((int64_t{a} * b + (int64_t{1} << 30)) >> 31);
}

// Vector form: the same with the high multiply's rounding.
inline int32_t ApplyVector(const MulByFraction& f, int32_t x) {
  return WrapAdd(WrapMul(f.q, x), RoundingDoublingHighMul(x, f.m));
}

}  // namespace zud::gemm

#endif  // ZUD_GEMM_OUTPUT_STAGES_H_
