// The NEON register-block packer (AArch64 only): 16-lane loads, requantisation on 16-bit
// lanes and byte transposes into the cell layout.
#include "gemm/pack_block_internal.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace zud::gemm::internal {
namespace {

// Requantises the 16 bytes of one line: (v + 1 + (v >> 8)) >> 8 with v = x * maxq + offset.
inline uint8x16_t RequantizeLine(uint8x16_t x, uint8x8_t maxq, uint8x16_t offsets) {
  const uint16x8_t one = vdupq_n_u16(1);
  uint16x8_t lo = vaddw_u8(vmull_u8(vget_low_u8(x), maxq), vget_low_u8(offsets));
  uint16x8_t hi = vaddw_u8(vmull_u8(vget_high_u8(x), maxq), vget_high_u8(offsets));
  lo = vaddq_u16(vaddq_u16(lo, one), vshrq_n_u16(lo, 8));
  hi = vaddq_u16(vaddq_u16(hi, one), vshrq_n_u16(hi, 8));
  return vcombine_u8(vshrn_n_u16(lo, 8), vshrn_n_u16(hi, 8));
}

// Writes the cell of lines a, b, c, d (depths 0..15 each) into the 8 depth pairs of a run:
// pair p gets a[2p] b[2p] c[2p] d[2p] a[2p+1] b[2p+1] c[2p+1] d[2p+1] at cell_out + p * pair_bytes.
inline void StoreCell(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d, uint8_t* cell_out,
                      int32_t pair_bytes) {
  // Even and odd depths of each line, then interleaved a/b and c/d.
  const uint8x16_t ab_even = vzip1q_u8(vuzp1q_u8(a, a), vuzp1q_u8(b, b));
  const uint8x16_t ab_odd = vzip1q_u8(vuzp2q_u8(a, a), vuzp2q_u8(b, b));
  const uint8x16_t cd_even = vzip1q_u8(vuzp1q_u8(c, c), vuzp1q_u8(d, d));
  const uint8x16_t cd_odd = vzip1q_u8(vuzp2q_u8(c, c), vuzp2q_u8(d, d));
  // Four bytes a b c d per depth: pairs 0..3 in the low zips, 4..7 in the high ones.
  const uint16x8_t ab_e = vreinterpretq_u16_u8(ab_even), cd_e = vreinterpretq_u16_u8(cd_even);
  const uint16x8_t ab_o = vreinterpretq_u16_u8(ab_odd), cd_o = vreinterpretq_u16_u8(cd_odd);
  const uint32x4_t even_lo = vreinterpretq_u32_u16(vzip1q_u16(ab_e, cd_e));
  const uint32x4_t even_hi = vreinterpretq_u32_u16(vzip2q_u16(ab_e, cd_e));
  const uint32x4_t odd_lo = vreinterpretq_u32_u16(vzip1q_u16(ab_o, cd_o));
  const uint32x4_t odd_hi = vreinterpretq_u32_u16(vzip2q_u16(ab_o, cd_o));
  const uint8x16_t pairs[4] = {
      vreinterpretq_u8_u32(vzip1q_u32(even_lo, odd_lo)),  // pairs 0, 1
      vreinterpretq_u8_u32(vzip2q_u32(even_lo, odd_lo)),  // pairs 2, 3
      vreinterpretq_u8_u32(vzip1q_u32(even_hi, odd_hi)),  // pairs 4, 5
      vreinterpretq_u8_u32(vzip2q_u32(even_hi, odd_hi)),  // pairs 6, 7
  };
  for (int i = 0; i < 4; ++i) {
    vst1_u8(cell_out + (2 * i) * pair_bytes, vget_low_u8(pairs[i]));
    vst1_u8(cell_out + (2 * i + 1) * pair_bytes, vget_high_u8(pairs[i]));
  }
}

}  // namespace

void PackBlockVectorNeon(int32_t run_width, const uint8_t* lines, int64_t line_stride,
                         const Requant& requant, VectorDither* dither, uint8_t* out,
                         int32_t* sums) {
  uint8x16_t q[12];
  const uint8x8_t maxq = vdup_n_u8(static_cast<uint8_t>(requant.maxq));
  uint8x16_t lanes = vld1q_u8(dither->lanes);
  const uint8x16_t step = vdupq_n_u8(22);
  const uint8x16_t modulus = vdupq_n_u8(255);
  const uint8x16_t nearest = vdupq_n_u8(127);
  for (int32_t w = 0; w < run_width; ++w) {
    uint8x16_t x = vld1q_u8(lines + w * line_stride);
    if (requant.maxq != 0) {
      if (requant.dithered) {
        // (x + 22) mod 255 for x <= 254: subtract 255 where the sum reaches it.
        const uint8x16_t sum = vaddq_u8(lanes, step);
        const uint8x16_t wrap = vcgeq_u8(lanes, vdupq_n_u8(255 - 22));
        lanes = vbslq_u8(wrap, vsubq_u8(sum, modulus), sum);
      }
      x = RequantizeLine(x, maxq, requant.dithered ? lanes : nearest);
    }
    q[w] = x;
    sums[w] += vaddlvq_u8(x);
  }
  vst1q_u8(dither->lanes, lanes);
  const int32_t pair_bytes = 2 * run_width;
  for (int32_t k = 0; k < run_width / 4; ++k) {
    StoreCell(q[4 * k], q[4 * k + 1], q[4 * k + 2], q[4 * k + 3], out + k * 8, pair_bytes);
  }
}

}  // namespace zud::gemm::internal

#endif  // defined(__aarch64__)
