/*
 * Encrypts or decrypts in counter mode and authenticates the additional data and the ciphertext
 * with GHASH. Init derives the hash key and fixes the hash functions, setiv prepares the counter
 * and the tag mask, and the data calls update the accumulator Xi and the running lengths. Input
 * may arrive in pieces of any size: ares and mres record where in a 16-byte block the last call
 * stopped, with the bytes already in Xi and the multiplication still owed. The tag call settles
 * that debt and alters Xi, so the next message needs a new setiv.
 */
#include "crypto/gcm.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cpu_caps.h"

namespace zud {
namespace {

// Bulk data is encrypted and hashed in chunks of this many bytes.
constexpr size_t kGhashChunk = 3 * 1024;

// Adds `len` message bytes to the running length; false past the limit or on overflow.
bool AddMessageLength(GCM128_CONTEXT* ctx, size_t len) {
  const uint64_t total = ctx->len_msg + len;
  // The second test catches 64-bit wraparound: a stored length of 2^64 - 2 plus 16 gives 14, which
  // passes the limit but is below len. A refusal leaves the stored length unchanged.
  if (total > kGcmMaxMessageBytes || total < len) return false;
  ctx->len_msg = total;
  return true;
}

// Closes pending additional data before the first message byte.
void FinishAad(GCM128_CONTEXT* ctx) {
  // Positions that received no byte count as zero padding, so one multiplication closes the block.
  if (ctx->ares != 0) {
    ctx->gmult(ctx->Xi, ctx->Htable);
    ctx->ares = 0;
  }
}

// Uses the rest of the current key-stream block. Returns false when the input ran out first
// (the partial count is then saved).
bool UsePartialBlock(GCM128_CONTEXT* ctx, const uint8_t*& in, uint8_t*& out, size_t& len,
                     bool encrypt) {
  uint32_t n = ctx->mres;
  if (n == 0) return true;
  while (n != 0 && len != 0) {
    // The input byte is read before the output is written, which lets both be the same buffer.
    const uint8_t c = *in++;
    const uint8_t o = c ^ ctx->EKi[n];
    *out++ = o;
    ctx->Xi[n] ^= encrypt ? o : c;
    --len;
    n = (n + 1) % 16;
  }
  if (n != 0) {
    ctx->mres = n;
    return false;
  }
  ctx->gmult(ctx->Xi, ctx->Htable);
  ctx->mres = 0;
  return true;
}

// Whole blocks through the block function; the counter is `*ctr`.
void CtrBlocks(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in, uint8_t* out,
               size_t len, uint32_t* ctr) {
  for (; len >= 16; len -= 16, in += 16, out += 16) {
    // Yi holds the next unused counter: it is encrypted first and advanced afterwards.
    ctx->block(ctx->Yi, ctx->EKi, key);
    ++*ctr;
    StoreBe32(ctx->Yi + 12, *ctr);
    for (int i = 0; i < 16; ++i) out[i] = in[i] ^ ctx->EKi[i];
  }
}

// Whole blocks through the counter function, then the counter advanced past them.
void CtrBlocks32(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in, uint8_t* out,
                 size_t len, uint32_t* ctr, ctr128_f stream) {
  const size_t blocks = len / 16;
  // The counter function only reads Yi, so the advanced counter has to be stored here.
  stream(in, out, blocks, key, ctx->Yi);
  *ctr += static_cast<uint32_t>(blocks);
  StoreBe32(ctx->Yi + 12, *ctr);
}

// The final partial block: one more key-stream block; the ciphertext bytes go into Xi.
void FinalPartial(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in, uint8_t* out,
                  size_t len, uint32_t* ctr, bool encrypt) {
  if (len == 0) return;
  // EKi keeps the unused key stream for the next call: after 5 bytes mres is 5 and UsePartialBlock
  // continues at EKi[5].
  ctx->block(ctx->Yi, ctx->EKi, key);
  ++*ctr;
  StoreBe32(ctx->Yi + 12, *ctr);
  for (size_t n = 0; n < len; ++n) {
    const uint8_t c = in[n];
    out[n] = c ^ ctx->EKi[n];
    ctx->Xi[n] ^= encrypt ? out[n] : c;
  }
  ctx->mres = static_cast<uint32_t>(len);
}

// The shared frame of the four message operations. With `stream` null the block function
// makes the key stream. Encryption hashes each run of whole blocks after transforming it,
// decryption before.
int Crypt(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in, uint8_t* out, size_t len,
          ctr128_f stream, bool encrypt) {
  if (!AddMessageLength(ctx, len)) return 0;
  FinishAad(ctx);
  // This return is a success: the input ended inside the block an earlier call left open.
  if (!UsePartialBlock(ctx, in, out, len, encrypt)) return 1;
  uint32_t ctr = LoadBe32(ctx->Yi + 12);
  auto run = [&](size_t n) {
    // Decryption may run in place, so the ciphertext must be hashed before the output overwrites
    // it.
    if (!encrypt) ctx->ghash(ctx->Xi, ctx->Htable, in, n);
    if (stream != nullptr) {
      CtrBlocks32(ctx, key, in, out, n, &ctr, stream);
    } else {
      CtrBlocks(ctx, key, in, out, n, &ctr);
    }
    if (encrypt) ctx->ghash(ctx->Xi, ctx->Htable, out, n);
    in += n;
    out += n;
    len -= n;
  };
  while (len >= kGhashChunk) run(kGhashChunk);
  // A fresh 6,184-byte message runs as two chunks of 3,072, one run of 32 and a final 8 bytes. An
  // empty run is skipped because ghash requires a non-zero length.
  if (const size_t whole = len & ~size_t{15}; whole != 0) run(whole);
  FinalPartial(ctx, key, in, out, len, &ctr, encrypt);
  return 1;
}

}  // namespace

void CRYPTO_gcm128_init(GCM128_CONTEXT* ctx, const AES_KEY* key, block128_f block) {
  memset(ctx, 0, sizeof(*ctx));
  ctx->block = block;
  uint8_t h[16] = {};
  block(h, h, key);
  ctx->H.hi = LoadBe64(h);
  ctx->H.lo = LoadBe64(h + 8);
  memset(h, 0, sizeof(h));
  const uint64_t hw[2] = {ctx->H.hi, ctx->H.lo};
#if defined(__aarch64__)
  if ((crypto_cpu_caps & kCpuCapPmull) != 0) {
    // The table layout belongs to the function pair set with it, so the three must change
    // together. Later changes to crypto_cpu_caps do not affect a keyed context.
    gcm_init_pmull(ctx->Htable, hw);
    ctx->gmult = gcm_gmult_pmull;
    ctx->ghash = gcm_ghash_pmull;
    return;
  }
#endif
  gcm_init_4bit(ctx->Htable, hw);
  ctx->gmult = gcm_gmult_4bit;
  ctx->ghash = gcm_ghash_4bit;
}

void CRYPTO_gcm128_setiv(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* iv,
                         size_t len) {
  memset(ctx->Yi, 0, sizeof(ctx->Yi));
  memset(ctx->Xi, 0, sizeof(ctx->Xi));
  ctx->len_aad = 0;
  ctx->len_msg = 0;
  ctx->ares = 0;
  ctx->mres = 0;
  uint32_t ctr;
  if (len == 12) {
    memcpy(ctx->Yi, iv, 12);
    ctx->Yi[15] = 1;
    ctr = 1;
  } else {
    // The bit length is taken now because the loop below consumes len.
    const uint64_t bits = static_cast<uint64_t>(len) * 8;
    for (; len >= 16; len -= 16, iv += 16) {
      for (int i = 0; i < 16; ++i) ctx->Yi[i] ^= iv[i];
      ctx->gmult(ctx->Yi, ctx->Htable);
    }
    if (len != 0) {
      for (size_t i = 0; i < len; ++i) ctx->Yi[i] ^= iv[i];
      ctx->gmult(ctx->Yi, ctx->Htable);
    }
    uint8_t length_block[8];
    StoreBe64(length_block, bits);
    for (int i = 0; i < 8; ++i) ctx->Yi[8 + i] ^= length_block[i];
    ctx->gmult(ctx->Yi, ctx->Htable);
    ctr = LoadBe32(ctx->Yi + 12);
  }
  // The first counter block is spent on the tag mask: with a 12-byte nonce EK0 uses counter 1 and
  // message data starts at counter 2.
  ctx->block(ctx->Yi, ctx->EK0, key);
  ++ctr;
  StoreBe32(ctx->Yi + 12, ctr);
}

int CRYPTO_gcm128_aad(GCM128_CONTEXT* ctx, const uint8_t* aad, size_t len) {
  if (ctx->len_msg != 0) return 0;
  const uint64_t total = ctx->len_aad + len;
  if (total > kGcmMaxAadBytes || total < len) return 0;
  ctx->len_aad = total;
  uint32_t n = ctx->ares;
  if (n != 0) {
    // With 5 bytes pending and 15 arriving, 11 fill the block, it is multiplied, and the other 4
    // leave ares at 4.
    while (n != 0 && len != 0) {
      ctx->Xi[n] ^= *aad++;
      --len;
      n = (n + 1) % 16;
    }
    if (n != 0) {
      ctx->ares = n;
      return 1;
    }
    ctx->gmult(ctx->Xi, ctx->Htable);
  }
  if (const size_t whole = len & ~size_t{15}; whole != 0) {
    ctx->ghash(ctx->Xi, ctx->Htable, aad, whole);
    aad += whole;
    len -= whole;
  }
  for (size_t i = 0; i < len; ++i) ctx->Xi[i] ^= aad[i];
  ctx->ares = static_cast<uint32_t>(len);
  return 1;
}

int CRYPTO_gcm128_encrypt(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                          uint8_t* out, size_t len) {
  return Crypt(ctx, key, in, out, len, nullptr, true);
}

int CRYPTO_gcm128_decrypt(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                          uint8_t* out, size_t len) {
  return Crypt(ctx, key, in, out, len, nullptr, false);
}

int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream) {
  return Crypt(ctx, key, in, out, len, stream, true);
}

int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream) {
  return Crypt(ctx, key, in, out, len, stream, false);
}

void CRYPTO_gcm128_tag(GCM128_CONTEXT* ctx, uint8_t* tag, size_t len) {
  // One multiplication is enough, since message data closes any partial additional block before
  // mres can become non-zero.
  if (ctx->mres != 0 || ctx->ares != 0) ctx->gmult(ctx->Xi, ctx->Htable);
  uint8_t lengths[16];
  StoreBe64(lengths, ctx->len_aad * 8);
  StoreBe64(lengths + 8, ctx->len_msg * 8);
  for (int i = 0; i < 16; ++i) ctx->Xi[i] ^= lengths[i];
  ctx->gmult(ctx->Xi, ctx->Htable);
  for (int i = 0; i < 16; ++i) ctx->Xi[i] ^= ctx->EK0[i];
  memcpy(tag, ctx->Xi, len < 16 ? len : 16);
}

}  // namespace zud
