// SHA-256 (FIPS 180-4) and its digest method `EVP_sha256`.
//
// The compression function runs on the ARMv8 SHA-256 instructions when `crypto_cpu_caps` has
// kCpuCapSha256 at the time of the call, on a scalar implementation otherwise; both give the
// same result. Pure functions of their arguments; a context is used by one thread at a time.
#ifndef ZUD_CRYPTO_SHA256_H_
#define ZUD_CRYPTO_SHA256_H_

#include <cstddef>
#include <cstdint>

#include "crypto/digest.h"

namespace zud {

constexpr int32_t kNidSha256 = 672;
constexpr int kSha256DigestLength = 32;
constexpr int kSha256BlockLength = 64;

struct SHA256_CTX {
  uint32_t h[8];
  uint32_t Nl;  // message length in bits, low word
  uint32_t Nh;  // high word
  uint8_t data[kSha256BlockLength];
  uint32_t num;  // buffered bytes, 0 to 63
  uint32_t md_len;
};

const EVP_MD* EVP_sha256();

// Method operations over the context's SHA256_CTX state.
void sha256_init(EVP_MD_CTX* ctx);
void sha256_update(EVP_MD_CTX* ctx, const void* data, size_t len);
void sha256_final(EVP_MD_CTX* ctx, uint8_t* out);

// Compresses `blocks` whole 64-byte blocks into the hash words `state`.
void sha256_block_data_order(uint32_t* state, const uint8_t* data, size_t blocks);

namespace sha256_internal {
// The 64 round constants of FIPS 180-4 section 4.2.2.
extern const uint32_t kRoundConstants[64];
void BlockDataOrderScalar(uint32_t* state, const uint8_t* data, size_t blocks);
#if defined(__aarch64__)
void BlockDataOrderHw(uint32_t* state, const uint8_t* data, size_t blocks);
#endif
}  // namespace sha256_internal

}  // namespace zud

#endif  // ZUD_CRYPTO_SHA256_H_
