// The AES cipher method of the cipher contexts: `EVP_aes_128_ctr`, AES-128 in counter mode
// over a 16-byte counter block that behaves as one 128-bit big-endian counter, incremented
// once per 16 bytes.
//
// The key is scheduled by whichever AES implementation `crypto_cpu_caps` selects when the
// context is initialised; both give the same stream. Thread-safety as for cipher contexts.
#ifndef ZUD_CRYPTO_AES_CTR_H_
#define ZUD_CRYPTO_AES_CTR_H_

#include <cstdint>

#include "crypto/aes.h"
#include "crypto/cipher.h"

namespace zud {

constexpr int32_t kNidAes128Ctr = 904;

// The method data of the AES methods.
struct EVP_AES_KEY {
  AES_KEY ks;
  block128_f block;
  union {
    cbc128_f cbc;
    ctr128_f ctr;
  } stream;
};

const EVP_CIPHER* EVP_aes_128_ctr();

// The method's init: schedules the context's key for its mode and direction. 0 with reason
// 100 when the key schedule refuses the key length.
int aes_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* iv, int enc);

// The method's cipher: counter mode over `len` bytes, continuing the context's key stream.
// Always 1.
int aes_ctr_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len);

}  // namespace zud

#endif  // ZUD_CRYPTO_AES_CTR_H_
