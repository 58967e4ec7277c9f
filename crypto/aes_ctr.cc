/*
 * Encrypts and decrypts in AES counter mode for the generic cipher contexts: one method schedules
 * the key and picks the block and bulk functions that match the schedule, the other XORs the data
 * with the key stream. Between updates the position lives in the context: `iv` is the next counter
 * block to encrypt, and when `num` is not 0, `buf` holds the current key-stream block with `num`
 * of its bytes spent. The key must therefore be scheduled before any data passes, and updates may
 * be cut at any byte.
 */
#include "crypto/aes_ctr.h"

#include <cstring>

#include "crypto/cpu_caps.h"
#include "crypto/err.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/cipher/e_aes";

// One call of the counter function covers at most this many blocks.
constexpr size_t kMaxCtrBlocks = size_t{1} << 28;

uint32_t GetCounter(const uint8_t* ivec) {
  return (uint32_t{ivec[12]} << 24) | (uint32_t{ivec[13]} << 16) | (uint32_t{ivec[14]} << 8) |
         ivec[15];
}

void PutCounter(uint8_t* ivec, uint32_t c) {
  ivec[12] = static_cast<uint8_t>(c >> 24);
  ivec[13] = static_cast<uint8_t>(c >> 16);
  ivec[14] = static_cast<uint8_t>(c >> 8);
  ivec[15] = static_cast<uint8_t>(c);
}

// Increments the big-endian number in ivec[0..n).
void Increment(uint8_t* ivec, int n) {
  for (int i = n - 1; i >= 0; --i) {
    // Stops at the first byte that does not wrap: 0A FF becomes 0B 00. A number of all FF bytes
    // becomes zero and the last carry is dropped.
    if (++ivec[i] != 0) return;
  }
}

// Stores the 32-bit counter and carries into the upper 96 bits when it wrapped to 0.
void StoreCounter(uint8_t* ivec, uint32_t c) {
  PutCounter(ivec, c);
  // Zero can only mean a wrap here, because both callers have just advanced the counter by at
  // least one block.
  if (c == 0) Increment(ivec, 12);
}

const EVP_CIPHER kAes128Ctr = {
    kNidAes128Ctr, 1, 16, 16, sizeof(EVP_AES_KEY), kCipherModeCtr, nullptr,
    aes_init_key,  aes_ctr_cipher, nullptr, nullptr,
};

}  // namespace

const EVP_CIPHER* EVP_aes_128_ctr() { return &kAes128Ctr; }

int aes_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* iv, int enc) {
  EVP_AES_KEY* data = static_cast<EVP_AES_KEY*>(ctx->cipher_data);
  const uint32_t mode = ctx->cipher->flags & kCipherModeMask;
  const unsigned bits = ctx->key_len * 8;
  const bool hw = (crypto_cpu_caps & kCpuCapAes) != 0;
  int ret;
  data->stream.cbc = nullptr;
  // Counter mode runs the forward cipher in both directions, so `enc` makes no difference to it
  // and it takes the other branch.
  if ((mode == kCipherModeEcb || mode == kCipherModeCbc) && !enc) {
#if defined(__aarch64__)
    if (hw) {
      ret = aes_hw_set_decrypt_key(key, bits, &data->ks);
      data->block = aes_hw_decrypt;
      if (mode == kCipherModeCbc) data->stream.cbc = aes_hw_cbc_encrypt;
    } else
#endif
    {
      (void)hw;
      ret = AES_set_decrypt_key(key, bits, &data->ks);
      data->block = AES_decrypt;
      if (mode == kCipherModeCbc) data->stream.cbc = AES_cbc_encrypt;
    }
  } else {
#if defined(__aarch64__)
    if (hw) {
      ret = aes_hw_set_encrypt_key(key, bits, &data->ks);
      data->block = aes_hw_encrypt;
      if (mode == kCipherModeCbc) data->stream.cbc = aes_hw_cbc_encrypt;
      if (mode == kCipherModeCtr) data->stream.ctr = aes_hw_ctr32_encrypt_blocks;
    } else
#endif
    {
      ret = AES_set_encrypt_key(key, bits, &data->ks);
      data->block = AES_encrypt;
      if (mode == kCipherModeCbc) data->stream.cbc = AES_cbc_encrypt;
      if (mode == kCipherModeCtr) data->stream.ctr = AES_ctr32_encrypt_blocks;
    }
  }
  if (ret < 0) {
    ERR_put_error(kErrLibCipher, kCipherReasonAesKeySetupFailed, kErrFile, __LINE__);
    return 0;
  }
  return 1;
}

int aes_ctr_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  const EVP_AES_KEY* data = static_cast<const EVP_AES_KEY*>(ctx->cipher_data);
  uint8_t* ivec = ctx->iv;
  uint8_t* stream = ctx->buf;
  uint32_t n = ctx->num;
  // The rest of the current key-stream block first.
  while (n != 0 && len != 0) {
    *out++ = *in++ ^ stream[n];
    n = (n + 1) % 16;
    --len;
  }
  const ctr128_f ctr = data->stream.ctr;
  if (ctr != nullptr) {
    uint32_t c = GetCounter(ivec);
    while (len >= 16) {
      size_t blocks = len / 16;
      if (blocks > kMaxCtrBlocks) blocks = kMaxCtrBlocks;
      // A call ends where the 32-bit counter wraps, so that the carry goes into the upper
      // 96 bits before the next block.
      c += static_cast<uint32_t>(blocks);
      // The sum is below `blocks` only after a wrap, and then it is the number of blocks beyond
      // it. From c = FFFFFFFE with 5 blocks the sum is 3, so this call does 2 blocks and the next
      // pass the other 3.
      if (c < blocks) {
        blocks -= c;
        c = 0;
      }
      ctr(in, out, blocks, &data->ks, ivec);
      StoreCounter(ivec, c);
      in += blocks * 16;
      out += blocks * 16;
      len -= blocks * 16;
    }
    if (len != 0) {
      // XORing the key stream into zeros leaves the bare key stream in `buf`, where the next
      // update finds the unused bytes.
      memset(stream, 0, 16);
      ctr(stream, stream, 1, &data->ks, ivec);
      StoreCounter(ivec, c + 1);
      for (n = 0; n < len; ++n) out[n] = in[n] ^ stream[n];
    }
  } else {
    while (len >= 16) {
      data->block(ivec, stream, &data->ks);
      Increment(ivec, 16);
      for (int i = 0; i < 16; ++i) out[i] = in[i] ^ stream[i];
      in += 16;
      out += 16;
      len -= 16;
    }
    if (len != 0) {
      data->block(ivec, stream, &data->ks);
      Increment(ivec, 16);
      for (n = 0; n < len; ++n) out[n] = in[n] ^ stream[n];
    }
  }
  ctx->num = n;
  return 1;
}

}  // namespace zud
