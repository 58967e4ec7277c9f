// Packing of one register block (W width positions by 16 depth levels) into the cell layout
// of packed_panel.h, in the scalar form and in the vector form. The vector form exists twice:
// NEON intrinsics on AArch64 and a portable implementation of the same steps; both store the
// same bytes and sums.
#ifndef ZUD_GEMM_PACK_BLOCK_INTERNAL_H_
#define ZUD_GEMM_PACK_BLOCK_INTERNAL_H_

#include <cstdint>

#include "gemm/packed_panel.h"

namespace zud::gemm::internal {

// Requantisation of one pack: maxq 0 keeps the bytes; otherwise 127 or 31, with the
// rounding offset 127 or a dither value.
struct Requant {
  int32_t maxq = 0;
  bool dithered = false;
};

// Scalar form: element (w, d) of the block at src[w * w_stride + d * d_stride]. For each
// depth pair, cell and position in cell, the even-depth value and then the odd-depth value
// are requantised (advancing `dither` in that order) and stored; both are added to sums[w].
void PackBlockScalar(const PackFormat& format, const uint8_t* src, int64_t w_stride,
                     int64_t d_stride, const Requant& requant, ScalarDither* dither, uint8_t* out,
                     int32_t* sums);

// Vector form for run widths 12 and 8: line w of the block (16 consecutive depth levels) at
// lines + w * line_stride. The lines are taken in width order, `dither` advancing once per
// line; each line's 16 stored values are added to sums[w].
void PackBlockVectorPortable(int32_t run_width, const uint8_t* lines, int64_t line_stride,
                             const Requant& requant, VectorDither* dither, uint8_t* out,
                             int32_t* sums);
#if defined(__aarch64__)
void PackBlockVectorNeon(int32_t run_width, const uint8_t* lines, int64_t line_stride,
                         const Requant& requant, VectorDither* dither, uint8_t* out, int32_t* sums);
#endif

inline void PackBlockVector(int32_t run_width, const uint8_t* lines, int64_t line_stride,
                            const Requant& requant, VectorDither* dither, uint8_t* out,
                            int32_t* sums) {
#if defined(__aarch64__)
  PackBlockVectorNeon(run_width, lines, line_stride, requant, dither, out, sums);
#else
  PackBlockVectorPortable(run_width, lines, line_stride, requant, dither, out, sums);
#endif
}

// The floor division by 255 of the vector form, exact for every v <= 255 * 127 + 254.
inline uint16_t DivideBy255(uint16_t v) { return static_cast<uint16_t>((v + 1 + (v >> 8)) >> 8); }

}  // namespace zud::gemm::internal

#endif  // ZUD_GEMM_PACK_BLOCK_INTERNAL_H_
