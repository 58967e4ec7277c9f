// Streaming cipher contexts: a method record (`EVP_CIPHER`) and a context that owns the
// method's data, buffers partial blocks and runs in one direction. The library's one method is
// AES-128 in counter mode (`EVP_aes_128_ctr`, in aes_ctr.h).
//
// Functions return 1 on success and 0 on failure, pushing the reason (library kErrLibCipher) on
// the calling thread's error queue. A context is used by one thread at a time; method records
// are constant and shared. The method data holds key schedules: cleanup wipes it before
// freeing it.
#ifndef ZUD_CRYPTO_CIPHER_H_
#define ZUD_CRYPTO_CIPHER_H_

#include <cstddef>
#include <cstdint>

namespace zud {

// Mode, in the low bits of the method flags.
constexpr uint32_t kCipherModeMask = 63;
constexpr uint32_t kCipherModeStream = 0;
constexpr uint32_t kCipherModeEcb = 1;
constexpr uint32_t kCipherModeCbc = 2;
constexpr uint32_t kCipherModeCfb = 3;
constexpr uint32_t kCipherModeOfb = 4;
constexpr uint32_t kCipherModeCtr = 5;
// Further method flags.
constexpr uint32_t kCipherFlagAlwaysCallInit = 0x80;
constexpr uint32_t kCipherFlagCustomIv = 0x100;
constexpr uint32_t kCipherFlagCtrlInit = 0x200;
constexpr uint32_t kCipherFlagCustomCipher = 0x400;
// Context flag: decryption holds no final block back.
constexpr uint32_t kCipherCtxFlagNoPadding = 0x800;

constexpr int kCipherCtrlInit = 0;
constexpr int kCipherMaxIvLength = 16;
constexpr int kCipherMaxBlockLength = 32;

struct EVP_CIPHER_CTX;

struct EVP_CIPHER {
  int32_t nid;
  uint32_t block_size;  // 1 for stream-like modes
  uint32_t key_len;
  uint32_t iv_len;
  uint32_t ctx_size;  // bytes of method data the context allocates
  uint32_t flags;
  void* app_data;
  int (*init)(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* iv, int enc);
  // 1 or 0; for custom ciphers a byte count, -1 on failure.
  int (*cipher)(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len);
  void (*cleanup)(EVP_CIPHER_CTX* ctx);
  // -1 when the method has no such command.
  int (*ctrl)(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr);
};

struct EVP_CIPHER_CTX {
  const EVP_CIPHER* cipher;
  void* app_data;
  void* cipher_data;  // owned, cipher->ctx_size bytes
  uint32_t key_len;
  int32_t encrypt;
  uint32_t flags;
  uint8_t oiv[kCipherMaxIvLength];
  uint8_t iv[kCipherMaxIvLength];  // the current IV; in counter mode the counter block
  uint8_t buf[kCipherMaxBlockLength];  // in counter mode: the current key-stream block
  int32_t buf_len;
  uint32_t num;  // key-stream bytes already used, 0 to 15
  int32_t final_used;
  int32_t block_mask;
  uint8_t final[kCipherMaxBlockLength];
};

// Zeroes every field.
void EVP_CIPHER_CTX_init(EVP_CIPHER_CTX* ctx);

// Runs the method's cleanup, wipes and frees the method data and zeroes the context. The
// context may be initialised again afterwards. Returns 1.
int EVP_CIPHER_CTX_cleanup(EVP_CIPHER_CTX* ctx);

// Sets up `ctx` for `cipher` (or keeps the method already set when `cipher` is null) with an
// optional key and IV. `engine` must be null. A new method cleans the context up first.
// Fails with reasons 65 (allocation), 107 (initialisation control command), 114 (no method),
// or whatever the method's init pushes; an unknown mode fails without a reason.
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, void* engine,
                      const uint8_t* key, const uint8_t* iv, int enc);

// The method's ctrl result; 0 with reason 104 when the method has none, 105 when it answers -1.
int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr);

// Transform `in_len` bytes. `out` needs room for in_len + block size - 1 bytes; `*out_len`
// gets the bytes written. A length of 0 succeeds with no output; a negative length fails.
int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len);
int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len);
int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                     int in_len);

}  // namespace zud

#endif  // ZUD_CRYPTO_CIPHER_H_
