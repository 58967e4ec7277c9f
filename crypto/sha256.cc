/*
 * Hashes a message fed in pieces by compressing 64-byte blocks into eight 32-bit state words. Init
 * loads the starting words, update compresses whole blocks straight from the caller's memory and
 * buffers only the remainder, and final adds the padding and the bit length and writes the words
 * out big-endian. Update and final both reach the compression through one dispatcher. Init must
 * come first, and update always leaves fewer than 64 bytes buffered, which final relies on.
 */
#include "crypto/sha256.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cpu_caps.h"

namespace zud {
namespace sha256_internal {

const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2,
};

namespace {

// n must be 1 to 31, since n = 0 would shift by the full 32 bits, which is undefined; the callers
// here pass constants from 2 to 25.
inline uint32_t RotR(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (~x & z); }
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }
inline uint32_t BigSigma0(uint32_t x) { return RotR(x, 2) ^ RotR(x, 13) ^ RotR(x, 22); }
inline uint32_t BigSigma1(uint32_t x) { return RotR(x, 6) ^ RotR(x, 11) ^ RotR(x, 25); }
inline uint32_t SmallSigma0(uint32_t x) { return RotR(x, 7) ^ RotR(x, 18) ^ (x >> 3); }
inline uint32_t SmallSigma1(uint32_t x) { return RotR(x, 17) ^ RotR(x, 19) ^ (x >> 10); }

}  // namespace

void BlockDataOrderScalar(uint32_t* state, const uint8_t* data, size_t blocks) {
  uint32_t w[64];
  for (; blocks != 0; --blocks, data += 64) {
    for (int t = 0; t < 16; ++t) {
      const uint8_t* p = data + 4 * t;
      // Assembling the word from bytes works for unaligned data on a host of either byte order.
      // The casts come before the shifts because a promoted byte of 0x80 or more, shifted left by
      // 24, would not fit a signed int.
      w[t] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    for (int t = 16; t < 64; ++t) {
      // Each word needs entries up to 16 places back, so the schedule is filled in ascending
      // order; the sums wrap modulo 2^32.
      w[t] = SmallSigma1(w[t - 2]) + w[t - 7] + SmallSigma0(w[t - 15]) + w[t - 16];
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      // Both sums are taken from the old a to h before any of them moves. The moves then run from
      // h down to a so that each variable is read before it is overwritten; e in particular needs
      // d before d takes c.
      const uint32_t t1 = h + BigSigma1(e) + Ch(e, f, g) + kRoundConstants[t] + w[t];
      const uint32_t t2 = BigSigma0(a) + Maj(a, b, c);
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Adding the state from before the rounds chains this block to the previous ones, so blocks
    // must be given in message order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

}  // namespace sha256_internal

namespace {

constexpr uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

SHA256_CTX* State(EVP_MD_CTX* ctx) { return static_cast<SHA256_CTX*>(ctx->md_data); }

// Initialised by position, so the order must follow the fields of EVP_MD.
const EVP_MD kSha256 = {
    kNidSha256,    kSha256DigestLength, 0, sha256_init, sha256_update, sha256_final,
    kSha256BlockLength, sizeof(SHA256_CTX),
};

}  // namespace

const EVP_MD* EVP_sha256() { return &kSha256; }

void sha256_block_data_order(uint32_t* state, const uint8_t* data, size_t blocks) {
#if defined(__aarch64__)
  if ((crypto_cpu_caps & kCpuCapSha256) != 0) {
    sha256_internal::BlockDataOrderHw(state, data, blocks);
    return;
  }
#endif
  sha256_internal::BlockDataOrderScalar(state, data, blocks);
}

void sha256_init(EVP_MD_CTX* ctx) {
  SHA256_CTX* s = State(ctx);
  // Clears the bit count and the buffered length of any earlier message, so a context can be used
  // again.
  memset(s, 0, sizeof(*s));
  memcpy(s->h, kInitialHash, sizeof(kInitialHash));
  s->md_len = kSha256DigestLength;
}

void sha256_update(EVP_MD_CTX* ctx, const void* data_in, size_t len) {
  if (len == 0) return;
  SHA256_CTX* s = State(ctx);
  const uint8_t* data = static_cast<const uint8_t*>(data_in);
  // The bit count is kept modulo 2^64 in two words.
  const uint32_t low = s->Nl + static_cast<uint32_t>(len << 3);
  // An unsigned sum smaller than one of its operands has wrapped, which means one carry into the
  // high word.
  if (low < s->Nl) ++s->Nh;
  // These are the bits that the 32-bit cast of len << 3 dropped: len = 2^29 bytes is 2^32 bits,
  // adding 0 to Nl and 1 to Nh.
  s->Nh += static_cast<uint32_t>(static_cast<uint64_t>(len) >> 29);
  s->Nl = low;
  if (s->num != 0) {
    // Testing len alone first keeps num + len from wrapping for a huge len. With 60 bytes
    // buffered, 3 more are only stored, while 4 more complete the block and compress it at once,
    // so num never stays at 64.
    if (len < kSha256BlockLength && s->num + len < kSha256BlockLength) {
      memcpy(s->data + s->num, data, len);
      s->num += static_cast<uint32_t>(len);
      return;
    }
    const size_t fill = kSha256BlockLength - s->num;
    memcpy(s->data + s->num, data, fill);
    sha256_block_data_order(s->h, s->data, 1);
    memset(s->data, 0, sizeof(s->data));
    s->num = 0;
    data += fill;
    len -= fill;
  }
  // The buffer is empty from here on, so whole blocks can skip it.
  const size_t blocks = len / kSha256BlockLength;
  if (blocks != 0) {
    sha256_block_data_order(s->h, data, blocks);
    data += blocks * kSha256BlockLength;
    len -= blocks * kSha256BlockLength;
  }
  if (len != 0) memcpy(s->data, data, len);
  s->num = static_cast<uint32_t>(len);
}

void sha256_final(EVP_MD_CTX* ctx, uint8_t* out) {
  SHA256_CTX* s = State(ctx);
  size_t n = s->num;
  s->data[n++] = 0x80;
  // The length takes the last 8 bytes of a block. With 55 bytes buffered, n is 56 and the length
  // still fits; with 56, n is 57, so this block is zero-filled and compressed and the length goes
  // into a second one.
  if (n > kSha256BlockLength - 8) {
    memset(s->data + n, 0, kSha256BlockLength - n);
    sha256_block_data_order(s->h, s->data, 1);
    n = 0;
  }
  memset(s->data + n, 0, kSha256BlockLength - 8 - n);
  StoreBe32(s->data + 56, s->Nh);
  StoreBe32(s->data + 60, s->Nl);
  sha256_block_data_order(s->h, s->data, 1);
  s->num = 0;
  memset(s->data, 0, sizeof(s->data));
  // The hash words stay in the context, so another message needs a new init.
  for (uint32_t i = 0; i < s->md_len / 4; ++i) StoreBe32(out + 4 * i, s->h[i]);
}

}  // namespace zud
