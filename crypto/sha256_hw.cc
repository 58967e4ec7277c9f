// SHA-256 compression over the ARMv8 SHA-256 instructions. Built for AArch64 only (with the
// crypto extension enabled for this file); reached only when `crypto_cpu_caps` has
// kCpuCapSha256. The hash state lives in two vectors (a..d and e..h); each instruction pair
// does four rounds.
#include "crypto/sha256.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace zud {
namespace sha256_internal {

void BlockDataOrderHw(uint32_t* state, const uint8_t* data, size_t blocks) {
  uint32x4_t abcd = vld1q_u32(state);
  uint32x4_t efgh = vld1q_u32(state + 4);
  for (; blocks != 0; --blocks, data += 64) {
    const uint32x4_t abcd_saved = abcd, efgh_saved = efgh;
    uint32x4_t msg[4];
    for (int i = 0; i < 4; ++i) {
      msg[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(data + 16 * i)));
    }
    for (int group = 0; group < 16; ++group) {
      uint32x4_t& w = msg[group & 3];
      const uint32x4_t wk = vaddq_u32(w, vld1q_u32(kRoundConstants + 4 * group));
      const uint32x4_t abcd_before = abcd;
      abcd = vsha256hq_u32(abcd, efgh, wk);
      efgh = vsha256h2q_u32(efgh, abcd_before, wk);
      if (group < 12) {
        // The next four schedule words from the last sixteen.
        w = vsha256su1q_u32(vsha256su0q_u32(w, msg[(group + 1) & 3]), msg[(group + 2) & 3],
                            msg[(group + 3) & 3]);
      }
    }
    abcd = vaddq_u32(abcd, abcd_saved);
    efgh = vaddq_u32(efgh, efgh_saved);
  }
  vst1q_u32(state, abcd);
  vst1q_u32(state + 4, efgh);
}

}  // namespace sha256_internal
}  // namespace zud

#endif  // defined(__aarch64__)
