// Authenticated encryption with additional data: a method record (`EVP_AEAD`) and a context
// that owns the method's keyed state. The library's one method is AES-128-GCM
// (`EVP_aead_aes_128_gcm`: 16-byte key, 12-byte nonce, tags of up to 16 bytes).
//
// Functions return 1 on success and 0 on failure, pushing the reason (library kErrLibCipher)
// on the calling thread's error queue. Seal and open only read the state, so any number of
// threads may use one context at once; init and cleanup must not run concurrently with other
// use. Cleanup wipes the keyed state before freeing it.
#ifndef ZUD_CRYPTO_AEAD_H_
#define ZUD_CRYPTO_AEAD_H_

#include <cstddef>
#include <cstdint>

namespace zud {

struct EVP_AEAD_CTX;

struct EVP_AEAD {
  uint8_t key_len;
  uint8_t nonce_len;
  uint8_t overhead;  // the most bytes that seal adds
  uint8_t max_tag_len;
  int (*init)(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len);
  int (*init_with_direction)(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len,
                             size_t tag_len, int direction);
  void (*cleanup)(EVP_AEAD_CTX* ctx);
  int (*seal)(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
              const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
              const uint8_t* ad, size_t ad_len);
  int (*open)(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
              const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
              const uint8_t* ad, size_t ad_len);
};

struct EVP_AEAD_CTX {
  const EVP_AEAD* aead;  // null when the context holds no key
  void* aead_state;      // owned from a successful init until cleanup
};

const EVP_AEAD* EVP_aead_aes_128_gcm();

// Keys the context. `tag_len` 0 means the method's maximum. Fails with reason 120 when the key
// length is not the method's, or with the method's reasons (102, 116); the method pointer is
// then null.
int EVP_AEAD_CTX_init(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead, const uint8_t* key,
                      size_t key_len, size_t tag_len, void* engine);

// Encrypts `in` and appends the tag: `*out_len` = in_len + tag length. `in` and `out` are the
// same address or do not overlap (else reason 115). The nonce must have the method's length
// (reason 108). Other reasons: 117 (length overflow), 103 (output too small). On failure the
// output is zeroed over `max_out_len` and `*out_len` is 0.
int EVP_AEAD_CTX_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len);

// Checks and decrypts `in` (ciphertext then tag): `*out_len` = in_len - tag length. Reason 101
// for a wrong tag or an input shorter than the tag, 103, 108 and 115 as for seal. On failure
// the output is zeroed over `max_out_len`, so no unauthenticated plaintext stays visible.
int EVP_AEAD_CTX_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len);

// Releases the keyed state; the context is then empty. Safe on an empty context.
void EVP_AEAD_CTX_cleanup(EVP_AEAD_CTX* ctx);

// The AES-GCM method's operations. Init accepts 128- and 256-bit keys (reason 102 otherwise)
// and tags of up to 16 bytes (reason 116).
int aead_aes_gcm_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len);
void aead_aes_gcm_cleanup(EVP_AEAD_CTX* ctx);
int aead_aes_gcm_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len);
int aead_aes_gcm_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len);

}  // namespace zud

#endif  // ZUD_CRYPTO_AEAD_H_
