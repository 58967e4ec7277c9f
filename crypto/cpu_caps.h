// The processor-capability word that selects the instruction paths of the cryptography code.
//
// `crypto_cpu_caps` is zero until `crypto_cpu_caps_init` runs (once, during the library's
// static initialisation, before any other thread can enter the library); afterwards it is only
// read, without a lock. Every dispatch reads it at the moment it picks a path, so a key set up
// under one value keeps the functions it was set up with.
#ifndef ZUD_CRYPTO_CPU_CAPS_H_
#define ZUD_CRYPTO_CPU_CAPS_H_

#include <cstdint>

namespace zud {

constexpr uint32_t kCpuCapNeon = 1;
constexpr uint32_t kCpuCapAes = 4;
constexpr uint32_t kCpuCapSha1 = 8;
constexpr uint32_t kCpuCapSha256 = 16;
constexpr uint32_t kCpuCapPmull = 32;

// Bits of the AArch64 Linux hardware-capability word (auxiliary vector type 16).
constexpr unsigned long kHwcapAsimd = 2;
constexpr unsigned long kHwcapAes = 8;
constexpr unsigned long kHwcapPmull = 16;
constexpr unsigned long kHwcapSha1 = 32;
constexpr unsigned long kHwcapSha2 = 64;

extern uint32_t crypto_cpu_caps;

// The capability bits that `hwcap` reports: nothing unless Advanced SIMD is present, else
// kCpuCapNeon and the bits of the reported cryptography instructions.
uint32_t CryptoCapsFromHwcap(unsigned long hwcap);

// ORs the bits of this processor into `crypto_cpu_caps` (bits are only ever added). Leaves the
// word unchanged on hosts other than AArch64.
void crypto_cpu_caps_init();

}  // namespace zud

#endif  // ZUD_CRYPTO_CPU_CAPS_H_
