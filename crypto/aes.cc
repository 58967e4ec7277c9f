// Table AES. The tables are computed at compile time from the FIPS 197 S-box: Te<k>[x] holds
// the MixColumns column of S[x] rotated right by 8k bits, so one lookup per state byte does
// SubBytes, ShiftRows and MixColumns; Td<k> does the same with the inverse S-box and
// InvMixColumns. Every Te entry holds S[x] in two byte positions, which the key schedule and
// the last encryption round mask out.
#include "crypto/aes.h"

#include <array>
#include <cstring>

#include "crypto/byte_order.h"

namespace zud {
namespace {

constexpr uint8_t XTime(uint8_t x) {
  return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1B : 0));
}

constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b != 0) {
    if ((b & 1) != 0) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

constexpr uint8_t RotL8(uint8_t x, int n) {
  return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::array<uint8_t, 256> MakeSbox() {
  // Multiplicative inverses from powers of the generator 3: inv(3^i) = 3^(255 - i). Cheaper to
  // evaluate at compile time than a search (which exceeds clang's constant-evaluation budget).
  std::array<uint8_t, 256> power{};
  std::array<uint8_t, 256> log{};
  uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = p;
    log[p] = static_cast<uint8_t>(i);
    p = GfMul(p, 3);
  }
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
    s[x] = static_cast<uint8_t>(inv ^ RotL8(inv, 1) ^ RotL8(inv, 2) ^ RotL8(inv, 3) ^
                                RotL8(inv, 4) ^ 0x63);
  }
  return s;
}

constexpr std::array<uint8_t, 256> kSbox = MakeSbox();

constexpr std::array<uint8_t, 256> MakeInvSbox() {
  std::array<uint8_t, 256> inv{};
  for (int x = 0; x < 256; ++x) inv[kSbox[x]] = static_cast<uint8_t>(x);
  return inv;
}

constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return (uint32_t{b0} << 24) | (uint32_t{b1} << 16) | (uint32_t{b2} << 8) | b3;
}

constexpr uint32_t RotR(uint32_t w, int n) { return n == 0 ? w : (w >> n) | (w << (32 - n)); }

using Table = std::array<uint32_t, 256>;

constexpr Table MakeTe(int k) {
  Table t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = kSbox[x];
    t[x] = RotR(Word(GfMul(s, 2), s, s, GfMul(s, 3)), 8 * k);
  }
  return t;
}

constexpr std::array<uint8_t, 256> kInvSbox = MakeInvSbox();

constexpr Table MakeTd(int k) {
  Table t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = kInvSbox[x];
    const uint32_t w = Word(GfMul(s, 14), GfMul(s, 9), GfMul(s, 13), GfMul(s, 11));
    t[x] = RotR(w, 8 * k);
  }
  return t;
}

constexpr Table kTe0 = MakeTe(0), kTe1 = MakeTe(1), kTe2 = MakeTe(2), kTe3 = MakeTe(3);
constexpr Table kTd0 = MakeTd(0), kTd1 = MakeTd(1), kTd2 = MakeTd(2), kTd3 = MakeTd(3);

constexpr uint32_t kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

// Byte n (0 = most significant) of w.
constexpr uint32_t B(uint32_t w, int n) { return (w >> (24 - 8 * n)) & 0xFF; }

// S-box bytes taken from the encryption tables: Te2 and Te3 hold S[x] in their top byte, Te3
// and Te0 in the second, Te0 and Te1 in the third, Te1 and Te2 in the lowest.
inline uint32_t SubWord(uint32_t w) {
  return (kTe2[B(w, 0)] & 0xFF000000) ^ (kTe3[B(w, 1)] & 0x00FF0000) ^
         (kTe0[B(w, 2)] & 0x0000FF00) ^ (kTe1[B(w, 3)] & 0x000000FF);
}


// One full encryption round: output word c takes byte 0 of word c, byte 1 of c+1, byte 2 of
// c+2 and byte 3 of c+3 (ShiftRows). Always inlined: a call per round keeps the state out of
// registers.
[[gnu::always_inline]] inline void EncRound(const uint32_t s[4], uint32_t t[4],
                                            const uint32_t* rk) {
  const uint32_t s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
  t[0] = kTe0[s0 >> 24] ^ kTe1[(s1 >> 16) & 0xFF] ^ kTe2[(s2 >> 8) & 0xFF] ^
         kTe3[s3 & 0xFF] ^ rk[0];
  t[1] = kTe0[s1 >> 24] ^ kTe1[(s2 >> 16) & 0xFF] ^ kTe2[(s3 >> 8) & 0xFF] ^
         kTe3[s0 & 0xFF] ^ rk[1];
  t[2] = kTe0[s2 >> 24] ^ kTe1[(s3 >> 16) & 0xFF] ^ kTe2[(s0 >> 8) & 0xFF] ^
         kTe3[s1 & 0xFF] ^ rk[2];
  t[3] = kTe0[s3 >> 24] ^ kTe1[(s0 >> 16) & 0xFF] ^ kTe2[(s1 >> 8) & 0xFF] ^
         kTe3[s2 & 0xFF] ^ rk[3];
}

// One full decryption round with the inverse ShiftRows order: byte 1 of c+3, byte 2 of c+2,
// byte 3 of c+1.
inline void DecRound(const uint32_t s[4], uint32_t t[4], const uint32_t* rk) {
  const uint32_t s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
  t[0] = kTd0[s0 >> 24] ^ kTd1[(s3 >> 16) & 0xFF] ^ kTd2[(s2 >> 8) & 0xFF] ^
         kTd3[s1 & 0xFF] ^ rk[0];
  t[1] = kTd0[s1 >> 24] ^ kTd1[(s0 >> 16) & 0xFF] ^ kTd2[(s3 >> 8) & 0xFF] ^
         kTd3[s2 & 0xFF] ^ rk[1];
  t[2] = kTd0[s2 >> 24] ^ kTd1[(s1 >> 16) & 0xFF] ^ kTd2[(s0 >> 8) & 0xFF] ^
         kTd3[s3 & 0xFF] ^ rk[2];
  t[3] = kTd0[s3 >> 24] ^ kTd1[(s2 >> 16) & 0xFF] ^ kTd2[(s1 >> 8) & 0xFF] ^
         kTd3[s0 & 0xFF] ^ rk[3];
}

}  // namespace

int AES_set_encrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey) {
  if (key == nullptr || aeskey == nullptr) return -1;
  int nk;
  switch (bits) {
    case 128: nk = 4; aeskey->rounds = 10; break;
    case 192: nk = 6; aeskey->rounds = 12; break;
    case 256: nk = 8; aeskey->rounds = 14; break;
    default: return -2;
  }
  uint32_t* w = aeskey->rd_key;
  for (int i = 0; i < nk; ++i) w[i] = LoadBe32(key + 4 * i);
  // 4 * (rounds + 1) words in all: 44, 52 or 60.
  const int total = 4 * (static_cast<int>(aeskey->rounds) + 1);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      temp = SubWord((temp << 8) | (temp >> 24)) ^ kRcon[i / nk - 1];
    } else if (nk == 8 && i % nk == 4) {
      temp = SubWord(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
  return 0;
}

int AES_set_decrypt_key(const uint8_t* key, unsigned bits, AES_KEY* aeskey) {
  const int status = AES_set_encrypt_key(key, bits, aeskey);
  if (status < 0) return status;
  const int rounds = static_cast<int>(aeskey->rounds);
  uint32_t* rk = aeskey->rd_key;
  for (int i = 0, j = rounds; i < j; ++i, --j) {
    for (int k = 0; k < 4; ++k) {
      const uint32_t tmp = rk[4 * i + k];
      rk[4 * i + k] = rk[4 * j + k];
      rk[4 * j + k] = tmp;
    }
  }
  // InvMixColumns of every inner round key: the Td tables have the inverse S-box built in, so
  // they are indexed by S[byte] to cancel it.
  for (int i = 4; i < 4 * rounds; ++i) {
    const uint32_t w = rk[i];
    rk[i] = kTd0[kTe1[B(w, 0)] & 0xFF] ^ kTd1[kTe1[B(w, 1)] & 0xFF] ^
            kTd2[kTe1[B(w, 2)] & 0xFF] ^ kTd3[kTe1[B(w, 3)] & 0xFF];
  }
  return 0;
}

void AES_encrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key) {
  const uint32_t* rk = key->rd_key;
  uint32_t s[4], t[4];
  for (int c = 0; c < 4; ++c) s[c] = LoadBe32(in + 4 * c) ^ rk[c];
  // Two rounds per pass; the last pass stops after its first half: rounds - 1 full rounds.
  for (uint32_t r = key->rounds >> 1;;) {
    EncRound(s, t, rk + 4);
    rk += 8;
    if (--r == 0) break;
    EncRound(t, s, rk);
  }
  for (int c = 0; c < 4; ++c) {
    const uint32_t w = (kTe2[B(t[c], 0)] & 0xFF000000) ^
                       (kTe3[B(t[(c + 1) & 3], 1)] & 0x00FF0000) ^
                       (kTe0[B(t[(c + 2) & 3], 2)] & 0x0000FF00) ^
                       (kTe1[B(t[(c + 3) & 3], 3)] & 0x000000FF) ^ rk[c];
    StoreBe32(out + 4 * c, w);
  }
}

void AES_decrypt(const uint8_t* in, uint8_t* out, const AES_KEY* key) {
  const uint32_t* rk = key->rd_key;
  uint32_t s[4], t[4];
  for (int c = 0; c < 4; ++c) s[c] = LoadBe32(in + 4 * c) ^ rk[c];
  for (uint32_t r = key->rounds >> 1;;) {
    DecRound(s, t, rk + 4);
    rk += 8;
    if (--r == 0) break;
    DecRound(t, s, rk);
  }
  for (int c = 0; c < 4; ++c) {
    const uint32_t w = Word(kInvSbox[B(t[c], 0)], kInvSbox[B(t[(c + 3) & 3], 1)],
                            kInvSbox[B(t[(c + 2) & 3], 2)], kInvSbox[B(t[(c + 1) & 3], 3)]) ^
                       rk[c];
    StoreBe32(out + 4 * c, w);
  }
}

// Counter mode over the tables. The counter blocks differ only in their last word, so the
// first round's terms of the three leading words are the same for every block, and while only
// the counter's low byte changes, so are all but one term of each word in the second round:
// both are computed once (the second again whenever the counter's upper 24 bits change).
void AES_ctr32_encrypt_blocks(const uint8_t* in, uint8_t* out, size_t blocks,
                              const AES_KEY* key, const uint8_t* ivec) {
  if (blocks == 0) return;
  const uint32_t* rk = key->rd_key;
  const uint32_t rounds = key->rounds;
  const uint32_t s0 = LoadBe32(ivec) ^ rk[0];
  const uint32_t s1 = LoadBe32(ivec + 4) ^ rk[1];
  const uint32_t s2 = LoadBe32(ivec + 8) ^ rk[2];
  uint32_t counter = LoadBe32(ivec + 12);
  // Round 1 without the terms of word 3.
  const uint32_t p0 = kTe0[s0 >> 24] ^ kTe1[(s1 >> 16) & 0xFF] ^ kTe2[(s2 >> 8) & 0xFF] ^ rk[4];
  const uint32_t p1 = kTe0[s1 >> 24] ^ kTe1[(s2 >> 16) & 0xFF] ^ kTe3[s0 & 0xFF] ^ rk[5];
  const uint32_t p2 = kTe0[s2 >> 24] ^ kTe2[(s0 >> 8) & 0xFF] ^ kTe3[s1 & 0xFF] ^ rk[6];
  const uint32_t p3 = kTe1[(s0 >> 16) & 0xFF] ^ kTe2[(s1 >> 8) & 0xFF] ^ kTe3[s2 & 0xFF] ^ rk[7];
  // Round 2 without the terms of word 0 of round 1 (the only one that takes the counter's low
  // byte), for the counter's current upper bytes.
  uint32_t q0 = 0, q1 = 0, q2 = 0, q3 = 0;
  bool fresh = false;
  auto refresh = [&](uint32_t s3) {
    const uint32_t t1 = p1 ^ kTe2[(s3 >> 8) & 0xFF];
    const uint32_t t2 = p2 ^ kTe1[(s3 >> 16) & 0xFF];
    const uint32_t t3 = p3 ^ kTe0[s3 >> 24];
    q0 = kTe1[(t1 >> 16) & 0xFF] ^ kTe2[(t2 >> 8) & 0xFF] ^ kTe3[t3 & 0xFF] ^ rk[8];
    q1 = kTe0[t1 >> 24] ^ kTe1[(t2 >> 16) & 0xFF] ^ kTe2[(t3 >> 8) & 0xFF] ^ rk[9];
    q2 = kTe0[t2 >> 24] ^ kTe1[(t3 >> 16) & 0xFF] ^ kTe3[t1 & 0xFF] ^ rk[10];
    q3 = kTe0[t3 >> 24] ^ kTe2[(t1 >> 8) & 0xFF] ^ kTe3[t2 & 0xFF] ^ rk[11];
    fresh = true;
  };
  // The state after round 2 of the block with counter word s3 (q current for it).
  auto second = [&](uint32_t s3, uint32_t st[4]) {
    const uint32_t t0 = p0 ^ kTe3[s3 & 0xFF];
    st[0] = q0 ^ kTe0[t0 >> 24];
    st[1] = q1 ^ kTe3[t0 & 0xFF];
    st[2] = q2 ^ kTe2[(t0 >> 8) & 0xFF];
    st[3] = q3 ^ kTe1[(t0 >> 16) & 0xFF];
  };
  // The last round of `last` with round key k, xored into 16 bytes of in to out.
  auto finish = [](const uint32_t last[4], const uint32_t* k, const uint8_t* from, uint8_t* to) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t w = (kTe2[B(last[c], 0)] & 0xFF000000) ^
                         (kTe3[B(last[(c + 1) & 3], 1)] & 0x00FF0000) ^
                         (kTe0[B(last[(c + 2) & 3], 2)] & 0x0000FF00) ^
                         (kTe1[B(last[(c + 3) & 3], 3)] & 0x000000FF) ^ k[c];
      StoreBe32(to + 4 * c, LoadBe32(from + 4 * c) ^ w);
    }
  };
  // One block: rounds 3 to rounds - 1, two per pass; an odd count leaves the state in t.
  auto one = [&]() {
    const uint32_t s3 = counter ^ rk[3];
    if (!fresh || (counter & 0xFF) == 0) refresh(s3);
    uint32_t s[4];
    second(s3, s);
    uint32_t t[4];
    const uint32_t* k = rk + 12;
    uint32_t r = 3;
    for (; r + 1 < rounds; r += 2, k += 8) {
      EncRound(s, t, k);
      EncRound(t, s, k + 4);
    }
    const uint32_t* last = s;
    if (r < rounds) {
      EncRound(s, t, k);
      k += 4;
      last = t;
    }
    finish(last, k, in, out);
    --blocks;
    ++counter;
    in += 16;
    out += 16;
  };
  // Two blocks per pass when both counters share their upper 24 bits (so the same round-2
  // terms): their rounds are independent, and interleaving them keeps more loads in flight.
  while (blocks >= 2) {
    if ((counter & 0xFF) == 0xFF) {
      one();
      continue;
    }
    const uint32_t a3 = counter ^ rk[3];
    if (!fresh || (counter & 0xFF) == 0) refresh(a3);
    const uint32_t b3 = (counter + 1) ^ rk[3];
    uint32_t sa[4], sb[4], ta[4], tb[4];
    second(a3, sa);
    second(b3, sb);
    const uint32_t* k = rk + 12;
    uint32_t r = 3;
    for (; r + 1 < rounds; r += 2, k += 8) {
      EncRound(sa, ta, k);
      EncRound(sb, tb, k);
      EncRound(ta, sa, k + 4);
      EncRound(tb, sb, k + 4);
    }
    const uint32_t* la = sa;
    const uint32_t* lb = sb;
    if (r < rounds) {
      EncRound(sa, ta, k);
      EncRound(sb, tb, k);
      k += 4;
      la = ta;
      lb = tb;
    }
    finish(la, k, in, out);
    finish(lb, k, in + 16, out + 16);
    blocks -= 2;
    counter += 2;
    in += 32;
    out += 32;
  }
  if (blocks != 0) one();
}

void AES_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t len, const AES_KEY* key,
                     uint8_t* ivec, int enc) {
  const size_t blocks = len / kAesBlockSize;
  if (enc != 0) {
    const uint8_t* chain = ivec;
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
      for (int i = 0; i < 16; ++i) out[i] = in[i] ^ chain[i];
      AES_encrypt(out, out, key);
      chain = out;
    }
    if (blocks != 0) memmove(ivec, chain, 16);
    return;
  }
  // Decrypting straight into the output is safe when every output block is written only after
  // its own and the previous ciphertext block have been read: the output lies at least two
  // blocks before the input, or after the input's start without overlapping it.
  if (out + 32 <= in || out > in) {
    const uint8_t* prev = ivec;
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
      AES_decrypt(in, out, key);
      for (int i = 0; i < 16; ++i) out[i] ^= prev[i];
      prev = in;
    }
    if (blocks != 0) memcpy(ivec, prev, 16);
    return;
  }
  uint8_t tmp[16];
  uint8_t cipher[16];
  for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
    memcpy(cipher, in, 16);
    AES_decrypt(in, tmp, key);
    for (int i = 0; i < 16; ++i) out[i] = tmp[i] ^ ivec[i];
    memcpy(ivec, cipher, 16);
  }
}

}  // namespace zud
