// The scalar and portable vector register-block packers.
#include "gemm/pack_block_internal.h"

namespace zud::gemm::internal {

// Adds to sums without clearing them, so a run packed over several blocks accumulates; PackPanel
// zeroes them once per panel.
void PackBlockScalar(const PackFormat& format, const uint8_t* src, int64_t w_stride,
                     int64_t d_stride, const Requant& requant, ScalarDither* dither, uint8_t* out,
                     int32_t* sums) {
  const int32_t w_count = format.run_width;
  const int32_t cw = format.cell_width();
  const int32_t cells = w_count / cw;
  for (int32_t p = 0; p < kRegisterDepth / 2; ++p) {
    uint8_t* pair = out + p * 2 * w_count;
    for (int32_t k = 0; k < cells; ++k) {
      for (int32_t e = 0; e < cw; ++e) {
        const int32_t w = k * cw + e;
        uint8_t v[2];
        for (int32_t q = 0; q < 2; ++q) {
          const uint8_t x = src[w * w_stride + (2 * p + q) * d_stride];
          if (requant.maxq == 0) {
            v[q] = x;
          } else {
            // Next() runs once per value, so the nesting of the loops decides which offset a byte
            // gets; swapping two of them would change dithered output.
            v[q] = Requantize(x, requant.maxq, requant.dithered ? dither->Next() : 127);
          }
        }
        // With run_width 12, position 5 at depth 3 has p = 1, k = 1, e = 1 and is the odd-depth
        // value, so it lands at 24 + 8 + 4 + 1 = 37.
        pair[k * 2 * cw + e] = v[0];
        pair[k * 2 * cw + cw + e] = v[1];
        sums[w] += v[0] + v[1];
      }
    }
  }
}

void PackBlockVectorPortable(int32_t run_width, const uint8_t* lines, int64_t line_stride,
                             const Requant& requant, VectorDither* dither, uint8_t* out,
                             int32_t* sums) {
  constexpr int32_t kCw = 4;
  uint8_t q[12][kRegisterDepth];
  for (int32_t w = 0; w < run_width; ++w) {
    const uint8_t* line = lines + w * line_stride;
    // The step is also taken for the all-zero lines of a padded run. Lane values stay at or below
    // 254, so those zeros still requantise to 0.
    if (requant.maxq != 0 && requant.dithered) dither->Advance();
    int32_t sum = 0;
    for (int32_t j = 0; j < kRegisterDepth; ++j) {
      if (requant.maxq == 0) {
        q[w][j] = line[j];
      } else {
        const int32_t offset = requant.dithered ? dither->lanes[j] : 127;
        // The largest input is 255 * 127 + 254 = 32639, which fits 16 bits and the exact range of
        // DivideBy255.
        q[w][j] = static_cast<uint8_t>(
            DivideBy255(static_cast<uint16_t>(line[j] * requant.maxq + offset)));
      }
      sum += q[w][j];
    }
    sums[w] += sum;
  }
  // The byte transpose into cells of 4 positions by 2 depths.
  for (int32_t p = 0; p < kRegisterDepth / 2; ++p) {
    uint8_t* pair = out + p * 2 * run_width;
    for (int32_t w = 0; w < run_width; ++w) {
      const int32_t k = w / kCw;
      const int32_t e = w - k * kCw;
      pair[k * 2 * kCw + e] = q[w][2 * p];
      pair[k * 2 * kCw + kCw + e] = q[w][2 * p + 1];
    }
  }
}

}  // namespace zud::gemm::internal
