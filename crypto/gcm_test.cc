/*
 * Checks GCM against known vectors, across its implementations, and against a bit-by-bit field
 * multiplication. GcmSetups combines the available AES implementations with the GHASH variants the
 * processor has and with both ways of making key stream, and the Gcm wrapper keys a context for
 * one such setup. InPieces cuts the data so that partial-block handling is reached as well as
 * whole-block runs. The limit tests write the context's length fields directly, since data of that
 * size could not be fed.
 */
#include "crypto/gcm.h"

#include <cstring>
#include <string>
#include <vector>

#include "crypto/cpu_caps.h"
#include "crypto/testing/aes_impls.h"
#include "crypto/testing/gcm_vectors.h"
#include "crypto/testing/hex.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

// A 32-bit counter function over the table AES, so that the counter-function framing is
// exercised on every processor.
void TableCtr32(const uint8_t* in, uint8_t* out, size_t blocks, const AES_KEY* key,
                const uint8_t* ivec) {
  uint8_t counter[16], stream[16];
  memcpy(counter, ivec, 16);
  // The counter lives in a uint32_t, so it wraps at 2^32 without carrying into the first 12 bytes.
  // Only the local copy changes, which leaves it to the GCM code to advance its own counter.
  uint32_t c = (uint32_t{ivec[12]} << 24) | (uint32_t{ivec[13]} << 16) |
               (uint32_t{ivec[14]} << 8) | ivec[15];
  for (size_t j = 0; j < blocks; ++j, ++c) {
    for (int i = 0; i < 4; ++i) counter[12 + i] = static_cast<uint8_t>(c >> (24 - 8 * i));
    AES_encrypt(counter, stream, key);
    for (int i = 0; i < 16; ++i) out[16 * j + i] = in[16 * j + i] ^ stream[i];
  }
}

// One way of running GCM: an AES implementation, a GHASH implementation and whether whole
// blocks go through a counter function.
struct GcmSetup {
  std::string name;
  AesImpl aes;
  uint32_t caps;  // crypto_cpu_caps while the key is set up (selects GHASH)
  // Null selects the calls that use only the block function.
  ctr128_f ctr;
};

std::vector<GcmSetup> GcmSetups() {
  std::vector<GcmSetup> setups;
  const uint32_t caps = crypto_cpu_caps;
  // Clearing kCpuCapPmull forces the table GHASH even where the instructions exist, so both
  // variants are tested there.
  std::vector<std::pair<std::string, uint32_t>> ghashes = {{"4bit", caps & ~kCpuCapPmull}};
  if ((caps & kCpuCapPmull) != 0) ghashes.push_back({"pmull", caps});
  for (const AesImpl& aes : AvailableAesImpls()) {
    for (const auto& [ghash, ghash_caps] : ghashes) {
      const std::string base = std::string(aes.name) + "/" + ghash;
      setups.push_back({base + "/block", aes, ghash_caps, nullptr});
      // An AES without its own counter function gets TableCtr32, which passes that AES's key
      // schedule to AES_encrypt, so the schedule must be in the form AES_encrypt reads.
      setups.push_back({base + "/ctr32", aes, ghash_caps, aes.ctr != nullptr ? aes.ctr
                                                                              : TableCtr32});
    }
  }
  return setups;
}

// Binds one setup to a key schedule and a context. The GHASH choice is fixed in the context during
// init, so crypto_cpu_caps is swapped around that single call and restored at once.
class Gcm {
 public:
  Gcm(const GcmSetup& setup, const std::vector<uint8_t>& key) : setup_(setup) {
    EXPECT_EQ(setup.aes.set_encrypt_key(key.data(), static_cast<unsigned>(key.size() * 8), &ks_),
              0);
    const uint32_t saved = crypto_cpu_caps;
    crypto_cpu_caps = setup.caps;
    CRYPTO_gcm128_init(&gcm_, &ks_, setup.aes.encrypt);
    crypto_cpu_caps = saved;
  }

  void SetIv(const std::vector<uint8_t>& iv) {
    CRYPTO_gcm128_setiv(&gcm_, &ks_, iv.data(), iv.size());
  }
  int Aad(const uint8_t* p, size_t n) { return CRYPTO_gcm128_aad(&gcm_, p, n); }
  int Crypt(const uint8_t* in, uint8_t* out, size_t n, bool encrypt) {
    if (setup_.ctr != nullptr) {
      return encrypt ? CRYPTO_gcm128_encrypt_ctr32(&gcm_, &ks_, in, out, n, setup_.ctr)
                     : CRYPTO_gcm128_decrypt_ctr32(&gcm_, &ks_, in, out, n, setup_.ctr);
    }
    return encrypt ? CRYPTO_gcm128_encrypt(&gcm_, &ks_, in, out, n)
                   : CRYPTO_gcm128_decrypt(&gcm_, &ks_, in, out, n);
  }
  std::string Tag() {
    uint8_t tag[16];
    CRYPTO_gcm128_tag(&gcm_, tag, 16);
    return ToHex(tag, 16);
  }
  // Gives LengthLimits access to the length fields.
  GCM128_CONTEXT* get() { return &gcm_; }

 private:
  GcmSetup setup_;
  AES_KEY ks_;
  GCM128_CONTEXT gcm_;
};

// Feeds `data` in pieces of the given sizes (cycled); one piece when `pieces` is empty.
template <typename F>
void InPieces(size_t size, const std::vector<size_t>& pieces, F f) {
  size_t pos = 0;
  // With pieces {5, 64, 3} and 100 bytes the calls get 5, 64, 3, 5 and the remaining 23. With size
  // 0 the callback is not called.
  for (size_t i = 0; pos < size; ++i) {
    const size_t n = pieces.empty() ? size : std::min(pieces[i % pieces.size()], size - pos);
    f(pos, n);
    pos += n;
  }
}

TEST(GcmTest, SpecificationVectorsInEverySetup) {
  // A split of 1 reaches each position in a block, while 16 leaves a partial block only at the
  // end. In {15, 17} the second piece finishes a block with one byte and then has a whole one. In
  // {5, 64, 3} the 64 bytes divide into 11 to finish, 48 whole and 5 left over.
  const std::vector<std::vector<size_t>> splits = {{}, {1}, {15, 17}, {16}, {5, 64, 3}};
  for (const GcmSetup& setup : GcmSetups()) {
    for (const GcmVector& v : kGcmVectors) {
      for (const auto& split : splits) {
        SCOPED_TRACE(setup.name + " case " + v.name + " pieces " +
                     (split.empty() ? "0" : std::to_string(split[0])));
        const std::vector<uint8_t> plain = Hex(v.plaintext), aad = Hex(v.aad);
        Gcm enc(setup, Hex(v.key));
        enc.SetIv(Hex(v.iv));
        InPieces(aad.size(), split, [&](size_t pos, size_t n) {
          ASSERT_EQ(enc.Aad(aad.data() + pos, n), 1);
        });
        std::vector<uint8_t> cipher(plain.size());
        InPieces(plain.size(), split, [&](size_t pos, size_t n) {
          ASSERT_EQ(enc.Crypt(plain.data() + pos, cipher.data() + pos, n, true), 1);
        });
        EXPECT_EQ(ToHex(cipher), v.ciphertext);
        EXPECT_EQ(enc.Tag(), v.tag);

        Gcm dec(setup, Hex(v.key));
        dec.SetIv(Hex(v.iv));
        // Here the additional data goes in whole, so a matching tag also shows that splitting it
        // makes no difference.
        ASSERT_EQ(dec.Aad(aad.data(), aad.size()), 1);
        std::vector<uint8_t> back = cipher;  // in place
        // Decrypting over the ciphertext gives the right tag only if each byte is hashed before it
        // is overwritten.
        InPieces(back.size(), split, [&](size_t pos, size_t n) {
          ASSERT_EQ(dec.Crypt(back.data() + pos, back.data() + pos, n, false), 1);
        });
        EXPECT_EQ(back, plain);
        EXPECT_EQ(dec.Tag(), v.tag);
      }
    }
  }
}

TEST(GcmTest, LongMessagesCrossTheChunkSize) {
  // Chunks of 3,072 bytes: lengths around one and two chunks, split and whole, must agree in
  // every setup (the first setup, table AES with 4-bit GHASH, is the reference).
  const std::vector<GcmSetup> setups = GcmSetups();
  const std::vector<uint8_t> key = Hex(kGcmVectors[2].key), iv = Hex(kGcmVectors[2].iv);
  // Unsplit, 3,071 stays below one chunk, 3,072 is exactly one, 3,073 adds a 1-byte tail, and
  // 6,184 takes two chunks, a 32-byte run and an 8-byte tail.
  for (size_t len : {size_t{3071}, size_t{3072}, size_t{3073}, size_t{6144 + 40}}) {
    std::vector<uint8_t> plain(len);
    for (size_t i = 0; i < len; ++i) plain[i] = static_cast<uint8_t>(i * 11 + 3);
    std::string want_cipher, want_tag;
    for (const GcmSetup& setup : setups) {
      // Pieces of 1,000 and 7 bytes never reach the chunk size, so the split pass compares the
      // shorter runs with the chunk loop.
      for (const std::vector<size_t>& split : std::vector<std::vector<size_t>>{{}, {1000, 7}}) {
        SCOPED_TRACE(setup.name + " " + std::to_string(len));
        Gcm gcm(setup, key);
        gcm.SetIv(iv);
        std::vector<uint8_t> cipher(len);
        InPieces(len, split, [&](size_t pos, size_t n) {
          ASSERT_EQ(gcm.Crypt(plain.data() + pos, cipher.data() + pos, n, true), 1);
        });
        const std::string tag = gcm.Tag();
        // Only the first pass for a length finds this empty, since a tag is 32 hex digits. It
        // supplies the reference for the later passes.
        if (want_tag.empty()) {
          want_cipher = ToHex(cipher);
          want_tag = tag;
        }
        EXPECT_EQ(ToHex(cipher), want_cipher);
        EXPECT_EQ(tag, want_tag);
      }
    }
  }
}

TEST(GcmTest, AdditionalDataAfterMessageIsRefused) {
  for (const GcmSetup& setup : GcmSetups()) {
    Gcm gcm(setup, Hex(kGcmVectors[2].key));
    gcm.SetIv(Hex(kGcmVectors[2].iv));
    const uint8_t byte = 1;
    uint8_t out;
    ASSERT_EQ(gcm.Aad(&byte, 1), 1);
    // One message byte makes len_msg non-zero, which is the condition for the refusal below. It
    // also has to close the partial additional block first.
    ASSERT_EQ(gcm.Crypt(&byte, &out, 1, true), 1);
    EXPECT_EQ(gcm.Aad(&byte, 1), 0) << setup.name;
    // A new nonce starts over.
    gcm.SetIv(Hex(kGcmVectors[2].iv));
    EXPECT_EQ(gcm.Aad(&byte, 1), 1) << setup.name;
  }
}

TEST(GcmTest, LengthLimits) {
  const GcmSetup setup = GcmSetups()[0];
  Gcm gcm(setup, Hex(kGcmVectors[2].key));
  gcm.SetIv(Hex(kGcmVectors[2].iv));
  uint8_t buf[16] = {};
  // Additional data up to 2^61 bytes.
  gcm.get()->len_aad = kGcmMaxAadBytes - 1;
  // This byte lands exactly on the limit and is accepted; the next one would pass it.
  EXPECT_EQ(gcm.Aad(buf, 1), 1);
  EXPECT_EQ(gcm.Aad(buf, 1), 0);
  // Adding 2 wraps to 1, which is under the limit and is refused only because it is less than len.
  gcm.get()->len_aad = ~uint64_t{0};
  EXPECT_EQ(gcm.Aad(buf, 2), 0) << "overflow";
  // Message data up to 2^36 - 32 bytes.
  gcm.SetIv(Hex(kGcmVectors[2].iv));
  gcm.get()->len_msg = kGcmMaxMessageBytes - 16;
  EXPECT_EQ(gcm.Crypt(buf, buf, 16, true), 1);
  EXPECT_EQ(gcm.Crypt(buf, buf, 1, true), 0);
  // Adding 16 wraps to 14, so again the comparison with len must catch it.
  gcm.get()->len_msg = ~uint64_t{0} - 1;
  EXPECT_EQ(gcm.Crypt(buf, buf, 16, false), 0) << "overflow";
}

// X times Y in GF(2^128) one bit at a time, both in the byte order of SP 800-38D: the
// reference for the table GHASH.
void BitwiseMultiply(uint8_t* x, const uint8_t* y) {
  // z collects the product by XOR, and v is y advanced by one power for each bit of x, starting at
  // the top bit of byte 0.
  uint8_t z[16] = {}, v[16];
  memcpy(v, y, 16);
  for (int bit = 0; bit < 128; ++bit) {
    if ((x[bit / 8] >> (7 - bit % 8) & 1) != 0) {
      for (int i = 0; i < 16; ++i) z[i] ^= v[i];
    }
    // In this bit order the next power is a right shift. A bit leaving byte 15 stands for x^128
    // and is folded back as 0xE1 in byte 0, for x^7 + x^2 + x + 1. The shift goes from byte 15
    // down so that v[i - 1] still has its old value.
    const bool carry = (v[15] & 1) != 0;
    for (int i = 15; i > 0; --i) v[i] = static_cast<uint8_t>((v[i] >> 1) | (v[i - 1] << 7));
    v[0] >>= 1;
    if (carry) v[0] ^= 0xE1;
  }
  memcpy(x, z, 16);
}

TEST(GcmTest, TableGhashMatchesBitwiseProducts) {
  // Keys with bits at both ends of both halves; block counts on both sides of the length where
  // the bulk hash changes its step, up to more than a 4 KiB segment.
  const uint64_t keys[][2] = {{0x66e94bd4ef8a2c3bull, 0x884cfa59ca342b2eull},
                              {~0ull, ~0ull},
                              {1, 0},
                              {0x8000000000000000ull, 1}};
  for (const auto& h : keys) {
    uint8_t h_bytes[16];
    // The table code takes the key as two integers and the reference takes bytes, so the halves
    // are written out big-endian.
    for (int i = 0; i < 8; ++i) {
      h_bytes[i] = static_cast<uint8_t>(h[0] >> (56 - 8 * i));
      h_bytes[8 + i] = static_cast<uint8_t>(h[1] >> (56 - 8 * i));
    }
    u128 table[16];
    gcm_init_4bit(table, h);
    for (size_t blocks : {1, 2, 3, 4, 5, 8, 192, 256, 257}) {
      SCOPED_TRACE(ToHex(h_bytes, 16) + " blocks " + std::to_string(blocks));
      std::vector<uint8_t> in(16 * blocks);
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 29 + blocks);
      uint8_t got[16], want[16];
      // A non-zero start shows that hashing continues from the accumulator instead of replacing
      // it.
      for (int i = 0; i < 16; ++i) got[i] = want[i] = static_cast<uint8_t>(0xA5 ^ i);
      gcm_ghash_4bit(got, table, in.data(), in.size());
      for (size_t b = 0; b < blocks; ++b) {
        for (int i = 0; i < 16; ++i) want[i] ^= in[16 * b + i];
        BitwiseMultiply(want, h_bytes);
      }
      EXPECT_EQ(ToHex(got, 16), ToHex(want, 16));
      gcm_gmult_4bit(got, table);
      BitwiseMultiply(want, h_bytes);
      EXPECT_EQ(ToHex(got, 16), ToHex(want, 16)) << "gmult";
    }
  }
}

#if defined(__aarch64__)
TEST(GcmTest, PmullAndTableGhashAgree) {
  if ((crypto_cpu_caps & kCpuCapPmull) == 0) GTEST_SKIP() << "no PMULL";
  const uint64_t keys[][2] = {{0x66e94bd4ef8a2c3bull, 0x884cfa59ca342b2eull},
                              {~0ull, ~0ull},
                              {1, 0},
                              {0x8000000000000000ull, 1}};
  for (const auto& h : keys) {
    // The two tables differ in layout, so each goes only to the functions of its own kind.
    u128 table[16], pmull[16];
    gcm_init_4bit(table, h);
    gcm_init_pmull(pmull, h);
    // Counts 1 to 5 include odd and even ones, which matters because the pmull table holds terms
    // for both H and H^2.
    for (size_t blocks = 1; blocks <= 5; ++blocks) {
      std::vector<uint8_t> in(16 * blocks);
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 29 + blocks);
      uint8_t a[16], b[16];
      for (int i = 0; i < 16; ++i) a[i] = b[i] = static_cast<uint8_t>(0xA5 ^ i);
      gcm_ghash_4bit(a, table, in.data(), in.size());
      gcm_ghash_pmull(b, pmull, in.data(), in.size());
      EXPECT_EQ(ToHex(a, 16), ToHex(b, 16)) << blocks;
      gcm_gmult_4bit(a, table);
      gcm_gmult_pmull(b, pmull);
      EXPECT_EQ(ToHex(a, 16), ToHex(b, 16)) << blocks;
    }
  }
}
#endif

}  // namespace
}  // namespace zud
