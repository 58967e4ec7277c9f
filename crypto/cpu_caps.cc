#include "crypto/cpu_caps.h"

#if defined(__aarch64__)
#include <sys/auxv.h>
#endif

namespace zud {

uint32_t crypto_cpu_caps = 0;

uint32_t CryptoCapsFromHwcap(unsigned long hwcap) {
  if ((hwcap & kHwcapAsimd) == 0) return 0;
  uint32_t caps = kCpuCapNeon;
  if ((hwcap & kHwcapAes) != 0) caps |= kCpuCapAes;
  if ((hwcap & kHwcapPmull) != 0) caps |= kCpuCapPmull;
  if ((hwcap & kHwcapSha1) != 0) caps |= kCpuCapSha1;
  if ((hwcap & kHwcapSha2) != 0) caps |= kCpuCapSha256;
  return caps;
}

void crypto_cpu_caps_init() {
#if defined(__aarch64__)
  constexpr unsigned long kAtHwcap = 16;
  crypto_cpu_caps |= CryptoCapsFromHwcap(getauxval(kAtHwcap));
#endif
}

}  // namespace zud
