// The AES implementations that the running processor offers, for tests that check each one:
// always the table implementation, and on AArch64 the instruction one when `crypto_cpu_caps`
// has kCpuCapAes.
#ifndef ZUD_CRYPTO_TESTING_AES_IMPLS_H_
#define ZUD_CRYPTO_TESTING_AES_IMPLS_H_

#include <vector>

#include "crypto/aes.h"
#include "crypto/cpu_caps.h"

namespace zud {

struct AesImpl {
  const char* name;
  int (*set_encrypt_key)(const uint8_t*, unsigned, AES_KEY*);
  int (*set_decrypt_key)(const uint8_t*, unsigned, AES_KEY*);
  block128_f encrypt;
  block128_f decrypt;
  cbc128_f cbc;
  ctr128_f ctr;
};

inline std::vector<AesImpl> AvailableAesImpls() {
  std::vector<AesImpl> impls = {{"table", AES_set_encrypt_key, AES_set_decrypt_key, AES_encrypt,
                                 AES_decrypt, AES_cbc_encrypt,
                                 AES_ctr32_encrypt_blocks}};
#if defined(__aarch64__)
  if ((crypto_cpu_caps & kCpuCapAes) != 0) {
    impls.push_back({"instructions", aes_hw_set_encrypt_key, aes_hw_set_decrypt_key,
                     aes_hw_encrypt, aes_hw_decrypt, aes_hw_cbc_encrypt,
                     aes_hw_ctr32_encrypt_blocks});
  }
#endif
  return impls;
}

}  // namespace zud

#endif  // ZUD_CRYPTO_TESTING_AES_IMPLS_H_
