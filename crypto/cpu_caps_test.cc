#include "crypto/cpu_caps.h"

#include <cstdlib>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(CpuCapsTest, MapsHardwareCapabilityBits) {
  struct Case {
    unsigned long hwcap;
    uint32_t caps;
  } cases[] = {
      {0, 0},
      {kHwcapAsimd, kCpuCapNeon},
      // Without Advanced SIMD nothing counts.
      {kHwcapAes | kHwcapPmull | kHwcapSha1 | kHwcapSha2, 0},
      {kHwcapAsimd | kHwcapAes, kCpuCapNeon | kCpuCapAes},
      {kHwcapAsimd | kHwcapPmull, kCpuCapNeon | kCpuCapPmull},
      {kHwcapAsimd | kHwcapSha1, kCpuCapNeon | kCpuCapSha1},
      {kHwcapAsimd | kHwcapSha2, kCpuCapNeon | kCpuCapSha256},
      {~0ul, kCpuCapNeon | kCpuCapAes | kCpuCapPmull | kCpuCapSha1 | kCpuCapSha256},
  };
  for (const Case& c : cases) EXPECT_EQ(CryptoCapsFromHwcap(c.hwcap), c.caps) << c.hwcap;
}

TEST(CpuCapsTest, ProbeOnlyAddsBits) {
  const uint32_t saved = crypto_cpu_caps;
  crypto_cpu_caps = 0x80000000u;
  crypto_cpu_caps_init();
  EXPECT_NE(crypto_cpu_caps & 0x80000000u, 0u);
#if !defined(__aarch64__)
  EXPECT_EQ(crypto_cpu_caps, 0x80000000u);
#endif
  crypto_cpu_caps = saved;
}

// The AArch64 test leg names the bits its emulated processor must report, so that the
// instruction paths cannot be skipped unnoticed.
TEST(CpuCapsTest, ProbeFindsRequiredBits) {
  const char* required = getenv("ZUD_TEST_REQUIRE_CRYPTO_CAPS");
  if (required == nullptr) GTEST_SKIP() << "no bits required";
  const uint32_t want = static_cast<uint32_t>(strtoul(required, nullptr, 0));
  EXPECT_EQ(crypto_cpu_caps & want, want);
}

}  // namespace
}  // namespace zud
