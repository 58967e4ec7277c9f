// The AES-GCM method of the AEAD contexts. Init keys AES with the implementation that
// `crypto_cpu_caps` selects and keeps a GCM template with the key-dependent fields; seal and
// open copy the template into a private context, so every call starts from counter, lengths
// and partial counts of zero and nothing is locked.
#include <cstdlib>
#include <cstring>

#include "crypto/aead.h"
#include "crypto/aes.h"
#include "crypto/cpu_caps.h"
#include "crypto/err.h"
#include "crypto/gcm.h"
#include "crypto/mem.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/cipher/e_aes";
constexpr size_t kGcmTagLength = 16;
constexpr size_t kGcmNonceLength = 12;

struct AeadAesGcmState {
  AES_KEY ks;
  GCM128_CONTEXT gcm;
  ctr128_f ctr;  // null with the table implementation
  uint8_t tag_len;
};

void PutError(int reason, unsigned line) { ERR_put_error(kErrLibCipher, reason, kErrFile, line); }

const EVP_AEAD kAes128Gcm = {
    16, kGcmNonceLength, kGcmTagLength, kGcmTagLength, aead_aes_gcm_init, nullptr,
    aead_aes_gcm_cleanup, aead_aes_gcm_seal, aead_aes_gcm_open,
};

// Wipes the private GCM copy when a seal or open returns.
class PrivateGcm {
 public:
  explicit PrivateGcm(const GCM128_CONTEXT& gcm) : gcm_(gcm) {}
  ~PrivateGcm() { SecureZero(&gcm_, sizeof(gcm_)); }
  GCM128_CONTEXT* get() { return &gcm_; }

 private:
  GCM128_CONTEXT gcm_;
};

}  // namespace

const EVP_AEAD* EVP_aead_aes_128_gcm() { return &kAes128Gcm; }

int aead_aes_gcm_init(EVP_AEAD_CTX* ctx, const uint8_t* key, size_t key_len, size_t tag_len) {
  const size_t key_bits = key_len * 8;
  if (key_bits != 128 && key_bits != 256) {
    PutError(kCipherReasonBadKeyLength, __LINE__);
    return 0;
  }
  if (tag_len == 0) tag_len = kGcmTagLength;
  if (tag_len > kGcmTagLength) {
    PutError(kCipherReasonTagTooLarge, __LINE__);
    return 0;
  }
  AeadAesGcmState* state = static_cast<AeadAesGcmState*>(calloc(1, sizeof(AeadAesGcmState)));
  if (state == nullptr) return 0;
#if defined(__aarch64__)
  if ((crypto_cpu_caps & kCpuCapAes) != 0) {
    aes_hw_set_encrypt_key(key, static_cast<unsigned>(key_bits), &state->ks);
    CRYPTO_gcm128_init(&state->gcm, &state->ks, aes_hw_encrypt);
    state->ctr = aes_hw_ctr32_encrypt_blocks;
  } else
#endif
  {
    AES_set_encrypt_key(key, static_cast<unsigned>(key_bits), &state->ks);
    CRYPTO_gcm128_init(&state->gcm, &state->ks, AES_encrypt);
    state->ctr = AES_ctr32_encrypt_blocks;
  }
  state->tag_len = static_cast<uint8_t>(tag_len);
  ctx->aead_state = state;
  return 1;
}

void aead_aes_gcm_cleanup(EVP_AEAD_CTX* ctx) {
  if (ctx->aead_state == nullptr) return;
  SecureZero(ctx->aead_state, sizeof(AeadAesGcmState));
  free(ctx->aead_state);
  ctx->aead_state = nullptr;
}

int aead_aes_gcm_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  const AeadAesGcmState* state = static_cast<const AeadAesGcmState*>(ctx->aead_state);
  const size_t tag_len = state->tag_len;
  if (in_len + tag_len < in_len) {
    PutError(kCipherReasonTooLarge, __LINE__);
    return 0;
  }
  if (max_out_len < in_len + tag_len) {
    PutError(kCipherReasonBufferTooSmall, __LINE__);
    return 0;
  }
  // GCM is defined for other nonce lengths too, but a short or empty nonce would repeat
  // counter blocks; only the method's length is accepted.
  if (nonce_len != kGcmNonceLength) {
    PutError(kCipherReasonInvalidNonceSize, __LINE__);
    return 0;
  }
  PrivateGcm gcm(state->gcm);
  CRYPTO_gcm128_setiv(gcm.get(), &state->ks, nonce, nonce_len);
  if (ad_len != 0 && !CRYPTO_gcm128_aad(gcm.get(), ad, ad_len)) return 0;
  const int ok = state->ctr != nullptr
                     ? CRYPTO_gcm128_encrypt_ctr32(gcm.get(), &state->ks, in, out, in_len,
                                                   state->ctr)
                     : CRYPTO_gcm128_encrypt(gcm.get(), &state->ks, in, out, in_len);
  if (!ok) return 0;
  CRYPTO_gcm128_tag(gcm.get(), out + in_len, tag_len);
  *out_len = in_len + tag_len;
  return 1;
}

int aead_aes_gcm_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  const AeadAesGcmState* state = static_cast<const AeadAesGcmState*>(ctx->aead_state);
  const size_t tag_len = state->tag_len;
  if (in_len < tag_len) {
    PutError(kCipherReasonBadDecrypt, __LINE__);
    return 0;
  }
  const size_t plain_len = in_len - tag_len;
  if (max_out_len < plain_len) {
    PutError(kCipherReasonBufferTooSmall, __LINE__);
    return 0;
  }
  if (nonce_len != kGcmNonceLength) {
    PutError(kCipherReasonInvalidNonceSize, __LINE__);
    return 0;
  }
  PrivateGcm gcm(state->gcm);
  CRYPTO_gcm128_setiv(gcm.get(), &state->ks, nonce, nonce_len);
  if (!CRYPTO_gcm128_aad(gcm.get(), ad, ad_len)) return 0;
  const int ok = state->ctr != nullptr
                     ? CRYPTO_gcm128_decrypt_ctr32(gcm.get(), &state->ks, in, out, plain_len,
                                                   state->ctr)
                     : CRYPTO_gcm128_decrypt(gcm.get(), &state->ks, in, out, plain_len);
  if (!ok) {
    SecureZero(out, plain_len);
    return 0;
  }
  uint8_t tag[kGcmTagLength];
  CRYPTO_gcm128_tag(gcm.get(), tag, tag_len);
  // Constant time: every byte pair is compared, no early exit.
  uint8_t diff = 0;
  for (size_t i = 0; i < tag_len; ++i) diff |= tag[i] ^ in[plain_len + i];
  if (diff != 0) {
    SecureZero(out, plain_len);
    PutError(kCipherReasonBadDecrypt, __LINE__);
    return 0;
  }
  *out_len = plain_len;
  return 1;
}

}  // namespace zud
