// AES over the ARMv8 Cryptography Extension. Built for AArch64 only (with the crypto
// extension enabled for this file); callers reach it only when `crypto_cpu_caps` has
// kCpuCapAes. Round keys are 16-byte vectors in the byte order of the cipher state.
#include "crypto/aes.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <cstring>

namespace zud {
namespace {

inline uint8x16_t LoadKey(const AES_KEY* key, int i) {
  return vld1q_u8(reinterpret_cast<const uint8_t*>(key->rd_key) + 16 * i);
}

inline void StoreKey(AES_KEY* key, int i, uint8x16_t v) {
  vst1q_u8(reinterpret_cast<uint8_t*>(key->rd_key) + 16 * i, v);
}

// SubWord of every lane. With all four columns equal, ShiftRows is the identity, so one AESE
// round with a zero round key is SubBytes alone.
inline uint32_t SubWordHw(uint32x4_t lanes) {
  const uint8x16_t sub = vaeseq_u8(vreinterpretq_u8_u32(lanes), vdupq_n_u8(0));
  return vgetq_lane_u32(vreinterpretq_u32_u8(sub), 0);
}

// SubWord(RotWord(w)) for the state-order word w: the rotation pattern 13, 14, 15, 12 copies
// the last word of a block, rotated, into all four lanes.
inline uint32_t SubRotWordHw(uint32_t w) {
  static const uint8_t kRotate[16] = {13, 14, 15, 12, 13, 14, 15, 12,
                                      13, 14, 15, 12, 13, 14, 15, 12};
  const uint8x16_t last = vreinterpretq_u8_u32(vdupq_n_u32(w));
  return SubWordHw(vreinterpretq_u32_u8(vqtbl1q_u8(last, vld1q_u8(kRotate))));
}

inline uint8x16_t EncryptBlock(uint8x16_t s, const uint8x16_t* rk, int rounds) {
  for (int i = 0; i < rounds - 1; ++i) s = vaesmcq_u8(vaeseq_u8(s, rk[i]));
  return veorq_u8(vaeseq_u8(s, rk[rounds - 1]), rk[rounds]);
}

inline uint8x16_t DecryptBlock(uint8x16_t s, const uint8x16_t* rk, int rounds) {
  for (int i = 0; i < rounds - 1; ++i) s = vaesimcq_u8(vaesdq_u8(s, rk[i]));
  return veorq_u8(vaesdq_u8(s, rk[rounds - 1]), rk[rounds]);
}

inline int LoadSchedule(const AES_KEY* key, uint8x16_t rk[15]) {
  const int rounds = static_cast<int>(key->rounds);
  for (int i = 0; i <= rounds; ++i) rk[i] = LoadKey(key, i);
  return rounds;
}

// Three blocks with interleaved rounds.
inline void Encrypt3(uint8x16_t& a, uint8x16_t& b, uint8x16_t& c, const uint8x16_t* rk,
                     int rounds) {
  for (int i = 0; i < rounds - 1; ++i) {
    a = vaesmcq_u8(vaeseq_u8(a, rk[i]));
    b = vaesmcq_u8(vaeseq_u8(b, rk[i]));
    c = vaesmcq_u8(vaeseq_u8(c, rk[i]));
  }
  a = veorq_u8(vaeseq_u8(a, rk[rounds - 1]), rk[rounds]);
  b = veorq_u8(vaeseq_u8(b, rk[rounds - 1]), rk[rounds]);
  c = veorq_u8(vaeseq_u8(c, rk[rounds - 1]), rk[rounds]);
}

inline void Decrypt3(uint8x16_t& a, uint8x16_t& b, uint8x16_t& c, const uint8x16_t* rk,
                     int rounds) {
  for (int i = 0; i < rounds - 1; ++i) {
    a = vaesimcq_u8(vaesdq_u8(a, rk[i]));
    b = vaesimcq_u8(vaesdq_u8(b, rk[i]));
    c = vaesimcq_u8(vaesdq_u8(c, rk[i]));
  }
  a = veorq_u8(vaesdq_u8(a, rk[rounds - 1]), rk[rounds]);
  b = veorq_u8(vaesdq_u8(b, rk[rounds - 1]), rk[rounds]);
  c = veorq_u8(vaesdq_u8(c, rk[rounds - 1]), rk[rounds]);
}

inline uint8x16_t CounterBlock(const uint8_t* ivec, uint32_t c) {
  uint8_t block[16];
  memcpy(block, ivec, 12);
  block[12] = static_cast<uint8_t>(c >> 24);
  block[13] = static_cast<uint8_t>(c >> 16);
  block[14] = static_cast<uint8_t>(c >> 8);
  block[15] = static_cast<uint8_t>(c);
  return vld1q_u8(block);
}

}  // namespace

int aes_hw_set_encrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey) {
  if (key == nullptr || aeskey == nullptr) return -1;
  if (bits < 128 || bits > 256 || bits % 64 != 0) return -2;
  const int nk = static_cast<int>(bits / 32);
  const int rounds = nk + 6;
  // Words in state byte order, as they sit in memory.
  uint32_t* w = aeskey->rd_key;
  memcpy(w, key, bits / 8);
  const int total = 4 * (rounds + 1);
  uint32_t rcon = 1;
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      temp = SubRotWordHw(temp) ^ rcon;
      // Doubling in the lane; past 0x80 the field reduction gives 0x1B and then 0x36.
      rcon = rcon == 0x80 ? 0x1B : rcon << 1;
    } else if (nk == 8 && i % nk == 4) {
      temp = SubWordHw(vdupq_n_u32(temp));
    }
    w[i] = w[i - nk] ^ temp;
  }
  aeskey->rounds = static_cast<uint32_t>(rounds);
  return 0;
}

int aes_hw_set_decrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey) {
  const int status = aes_hw_set_encrypt_key(key, bits, aeskey);
  if (status != 0) return status;
  const int rounds = static_cast<int>(aeskey->rounds);
  int i = 0, j = rounds;
  // The outermost pair is swapped as is; inner keys get InvMixColumns.
  uint8x16_t a = LoadKey(aeskey, i), b = LoadKey(aeskey, j);
  StoreKey(aeskey, i, b);
  StoreKey(aeskey, j, a);
  for (++i, --j; i < j; ++i, --j) {
    a = LoadKey(aeskey, i);
    b = LoadKey(aeskey, j);
    StoreKey(aeskey, i, vaesimcq_u8(b));
    StoreKey(aeskey, j, vaesimcq_u8(a));
  }
  StoreKey(aeskey, i, vaesimcq_u8(LoadKey(aeskey, i)));
  return 0;
}

void aes_hw_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key) {
  uint8x16_t rk[15];
  const int rounds = LoadSchedule(key, rk);
  vst1q_u8(out, EncryptBlock(vld1q_u8(in), rk, rounds));
}

void aes_hw_decrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key) {
  uint8x16_t rk[15];
  const int rounds = LoadSchedule(key, rk);
  vst1q_u8(out, DecryptBlock(vld1q_u8(in), rk, rounds));
}

void aes_hw_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                        uint8_t* ivec, int enc) {
  if (len < 16) return;
  size_t blocks = len / 16;
  uint8x16_t rk[15];
  const int rounds = LoadSchedule(key, rk);
  uint8x16_t chain = vld1q_u8(ivec);
  if (enc != 0) {
    if (rounds == 10) {
      // The common 128-bit case with the round loop written out.
      for (; blocks != 0; --blocks, in += 16, out += 16) {
        uint8x16_t s = veorq_u8(vld1q_u8(in), chain);
        s = vaesmcq_u8(vaeseq_u8(s, rk[0]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[1]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[2]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[3]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[4]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[5]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[6]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[7]));
        s = vaesmcq_u8(vaeseq_u8(s, rk[8]));
        chain = veorq_u8(vaeseq_u8(s, rk[9]), rk[10]);
        vst1q_u8(out, chain);
      }
    } else {
      for (; blocks != 0; --blocks, in += 16, out += 16) {
        chain = EncryptBlock(veorq_u8(vld1q_u8(in), chain), rk, rounds);
        vst1q_u8(out, chain);
      }
    }
    vst1q_u8(ivec, chain);
    return;
  }
  // Every ciphertext block is loaded before any output of the same pass is stored, so
  // in-place decryption works.
  for (; blocks >= 3; blocks -= 3, in += 48, out += 48) {
    const uint8x16_t c0 = vld1q_u8(in), c1 = vld1q_u8(in + 16), c2 = vld1q_u8(in + 32);
    uint8x16_t p0 = c0, p1 = c1, p2 = c2;
    Decrypt3(p0, p1, p2, rk, rounds);
    vst1q_u8(out, veorq_u8(p0, chain));
    vst1q_u8(out + 16, veorq_u8(p1, c0));
    vst1q_u8(out + 32, veorq_u8(p2, c1));
    chain = c2;
  }
  for (; blocks != 0; --blocks, in += 16, out += 16) {
    const uint8x16_t c = vld1q_u8(in);
    vst1q_u8(out, veorq_u8(DecryptBlock(c, rk, rounds), chain));
    chain = c;
  }
  vst1q_u8(ivec, chain);
}

void aes_hw_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                                 const AES_KEY* key, const uint8_t* ivec) {
  uint8x16_t rk[15];
  const int rounds = LoadSchedule(key, rk);
  uint32_t c = (uint32_t{ivec[12]} << 24) | (uint32_t{ivec[13]} << 16) |
               (uint32_t{ivec[14]} << 8) | ivec[15];
  for (; blocks >= 3; blocks -= 3, in += 48, out += 48, c += 3) {
    uint8x16_t k0 = CounterBlock(ivec, c), k1 = CounterBlock(ivec, c + 1),
               k2 = CounterBlock(ivec, c + 2);
    Encrypt3(k0, k1, k2, rk, rounds);
    vst1q_u8(out, veorq_u8(vld1q_u8(in), k0));
    vst1q_u8(out + 16, veorq_u8(vld1q_u8(in + 16), k1));
    vst1q_u8(out + 32, veorq_u8(vld1q_u8(in + 32), k2));
  }
  for (; blocks != 0; --blocks, in += 16, out += 16, ++c) {
    const uint8x16_t k = EncryptBlock(CounterBlock(ivec, c), rk, rounds);
    vst1q_u8(out, veorq_u8(vld1q_u8(in), k));
  }
}

}  // namespace zud

#endif  // defined(__aarch64__)
