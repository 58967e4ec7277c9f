// The AES block cipher (128-, 192- and 256-bit keys) with CBC and 32-bit counter mode.
//
// Two implementations: a portable one over lookup tables (`AES_*`), and on AArch64 one over the
// ARMv8 Cryptography Extension (`aes_hw_*`, callable only when `crypto_cpu_caps` has
// kCpuCapAes). Their key schedules differ in layout: a schedule made by one implementation is
// used only with the same implementation's block, CBC and counter functions, so the code that
// schedules a key picks its functions at the same time.
//
// Every function is reentrant; a finished schedule is only read, so several threads may use one.
// Key schedules hold key material: their owners wipe them before freeing them.
#ifndef ZUD_CRYPTO_AES_H_
#define ZUD_CRYPTO_AES_H_

#include <cstddef>
#include <cstdint>

namespace zud {

constexpr int kAesBlockSize = 16;
constexpr int kAesMaxRoundKeyWords = 60;

// Round keys, then the round count (10, 12 or 14). Table layout: word i is the FIPS 197 word
// w[i] as a native integer whose most significant byte is the word's first byte. Instruction
// layout: each 16-byte round key in the byte order of the cipher state.
struct AES_KEY {
  uint32_t rd_key[kAesMaxRoundKeyWords];
  uint32_t rounds;
};

// One block; `in` and `out` may be the same block.
using block128_f = void (*)(const uint8_t* in, uint8_t* out, const AES_KEY* key);
// CBC over whole blocks; `ivec` (16 bytes) is the chaining value, updated. `enc` non-zero
// encrypts.
using cbc128_f = void (*)(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                          uint8_t* ivec, int enc);
// Counter mode over `blocks` blocks: block j is XORed with E(ivec[0..12) || c + j mod 2^32),
// c the big-endian last word of `ivec`. `ivec` is not changed; the caller carries.
using ctr128_f = void (*)(const uint8_t* in, uint8_t* out, size_t blocks, const AES_KEY* key,
                          const uint8_t* ivec);

// Table implementation. Return 0; -1 when `key` or `aeskey` is null; -2 when `bits` is not
// exactly 128, 192 or 256. The decryption schedule is the equivalent inverse cipher's.
int AES_set_encrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey);
int AES_set_decrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey);
void AES_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key);
void AES_decrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key);
// Whole blocks only (a trailing partial block is ignored). In-place works; an output that
// starts after the input's start must not overlap it.
void AES_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                     uint8_t* ivec, int enc);
// Counter mode over an encryption schedule (the `ctr128_f` contract).
void AES_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                              const AES_KEY* key, const uint8_t* ivec);

#if defined(__aarch64__)
// Instruction implementation. Return 0; -1 for a null pointer; -2 when `bits` is below 128,
// above 256 or not a multiple of 64.
int aes_hw_set_encrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey);
int aes_hw_set_decrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey);
void aes_hw_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key);
void aes_hw_decrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key);
// Does nothing when `len` < 16; otherwise processes `len` rounded down to whole blocks.
void aes_hw_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t* ivec, int enc);
void aes_hw_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                 const AES_KEY* key, const uint8_t* ivec);
#endif

}  // namespace zud

#endif  // ZUD_CRYPTO_AES_H_
