// Galois/Counter Mode (NIST SP 800-38D) over a 128-bit block cipher.
//
// A context moves through: key set (`CRYPTO_gcm128_init`) -> nonce set -> additional data (any
// number of calls) -> message data (any number of calls, either direction) -> tag. GHASH runs
// on a 4-bit multiplication table, or on AArch64 on the 64-bit polynomial-multiply
// instructions when `crypto_cpu_caps` has kCpuCapPmull at key setup.
//
// The context holds key-dependent secrets (H, its table, key-stream blocks): its owner wipes it
// before freeing it. A context is used by one thread at a time; copying a keyed context (before
// its nonce is set) is how callers run several messages under one key. No function here pushes
// errors.
#ifndef ZUD_CRYPTO_GCM_H_
#define ZUD_CRYPTO_GCM_H_

#include <cstddef>
#include <cstdint>

#include "crypto/aes.h"

namespace zud {

struct u128 {
  uint64_t hi;
  uint64_t lo;
};

// Xi = Xi times H, Xi in the byte order of SP 800-38D.
using gmult_func = void (*)(uint8_t* Xi, const u128* Htable);
// For each 16-byte block of `in` (a non-zero multiple of 16 bytes): Xi = (Xi XOR block) times H.
using ghash_func = void (*)(uint8_t* Xi, const u128* Htable, const uint8_t* in, size_t len);

struct GCM128_CONTEXT {
  uint8_t Yi[16];   // counter block; the last 4 bytes are the big-endian block counter
  uint8_t EKi[16];  // key stream of the current counter block
  uint8_t EK0[16];  // encryption of the first counter block, XORed into the tag
  uint64_t len_aad;  // bytes
  uint64_t len_msg;  // bytes
  uint8_t Xi[16];   // the GHASH accumulator
  u128 H;           // E(K, 0^128); hi is the big-endian reading of bytes 0-7
  u128 Htable[16];
  gmult_func gmult;
  ghash_func ghash;
  uint32_t mres;  // key-stream bytes of EKi already used
  uint32_t ares;  // bytes of a partial additional-data block already in Xi
  block128_f block;
};

// Additional data is limited to 2^61 bytes, message data to 2^36 - 32 bytes.
constexpr uint64_t kGcmMaxAadBytes = uint64_t{1} << 61;
constexpr uint64_t kGcmMaxMessageBytes = (uint64_t{1} << 36) - 32;

// Zeroes the context, stores `block`, computes H = block(0^128) and picks the GHASH functions.
void CRYPTO_gcm128_init(GCM128_CONTEXT* ctx, const AES_KEY* key, block128_f block);

// Starts a message: clears the counter, accumulator, lengths and partial counts. A 12-byte
// nonce is used directly (counter 1); any other length, even 0, is hashed.
void CRYPTO_gcm128_setiv(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* iv,
                         size_t len);

// Folds additional data into the tag. 0 after message data, or past the length limit.
int CRYPTO_gcm128_aad(GCM128_CONTEXT* ctx, const uint8_t* aad, size_t len);

// Counter mode through the block function, hashing the ciphertext. `in` and `out` are the same
// or do not overlap. 0 past the message length limit.
int CRYPTO_gcm128_encrypt(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                          uint8_t* out, size_t len);
int CRYPTO_gcm128_decrypt(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                          uint8_t* out, size_t len);
// The same through a 32-bit counter function for whole blocks.
int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream);
int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT* ctx, const AES_KEY* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream);

// Writes the first min(len, 16) bytes of the tag. Ends the message.
void CRYPTO_gcm128_tag(GCM128_CONTEXT* ctx, uint8_t* tag, size_t len);

// The 4-bit table GHASH (Shoup's method). `H` is {hi, lo} as in the context.
void gcm_init_4bit(u128* Htable, const uint64_t* H);
void gcm_gmult_4bit(uint8_t* Xi, const u128* Htable);
void gcm_ghash_4bit(uint8_t* Xi, const u128* Htable, const uint8_t* in, size_t len);

#if defined(__aarch64__)
// GHASH over the polynomial-multiply instructions; callable when `crypto_cpu_caps` has
// kCpuCapPmull. Htable holds twisted H, the Karatsuba middle terms of H and H^2, and twisted
// H^2.
void gcm_init_pmull(u128* Htable, const uint64_t* H);
void gcm_gmult_pmull(uint8_t* Xi, const u128* Htable);
void gcm_ghash_pmull(uint8_t* Xi, const u128* Htable, const uint8_t* in, size_t len);
#endif

}  // namespace zud

#endif  // ZUD_CRYPTO_GCM_H_
