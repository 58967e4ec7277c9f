/*
 * Runs AES-128-GCM through the context calls against known vectors, then through its refusals:
 * changed bytes, wrong lengths, partial overlap, unsupported keys and an empty context. A wrapper
 * owns one context per key and checks on every failed call that the output length is 0 and the
 * whole buffer is zeroed. Failure reasons come from the error queue, which hands out its oldest
 * entry first, so tests that compare a reason start from an emptied queue.
 */
#include "crypto/aead.h"

#include <string>
#include <vector>

#include "crypto/err.h"
#include "crypto/testing/gcm_vectors.h"
#include "crypto/testing/hex.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

uint32_t CipherError(int reason) { return ErrPackError(kErrLibCipher, reason); }

// Each ERR_get_error call removes one entry and returns 0 once none is left. An entry left by an
// earlier case would otherwise be taken for the next case's reason.
void ClearErrors() {
  while (ERR_get_error() != 0) {
  }
}

bool AllZero(const std::vector<uint8_t>& v) {
  for (uint8_t b : v) {
    if (b != 0) return false;
  }
  return true;
}

class Aead {
 public:
  // Tag length 0 means the full 16 bytes. The init result is stored and not asserted, so a test
  // can also build a context that must be refused.
  explicit Aead(const std::vector<uint8_t>& key, size_t tag_len = 0) {
    ok_ = EVP_AEAD_CTX_init(&ctx_, EVP_aead_aes_128_gcm(), key.data(), key.size(), tag_len,
                            nullptr);
  }
  ~Aead() { EVP_AEAD_CTX_cleanup(&ctx_); }

  bool ok() const { return ok_; }
  EVP_AEAD_CTX* get() { return &ctx_; }

  // Returns the output (zero length on failure); `*result` gets the call's result.
  std::vector<uint8_t> Seal(const std::vector<uint8_t>& nonce, const std::vector<uint8_t>& in,
                            const std::vector<uint8_t>& ad, int* result, size_t extra = 16) {
    // The 0xEE fill and the length 99 are values no correct failure leaves behind, so missing
    // cleanup shows up in the checks below.
    std::vector<uint8_t> out(in.size() + extra, 0xEE);
    size_t out_len = 99;
    *result = EVP_AEAD_CTX_seal(&ctx_, out.data(), &out_len, out.size(), nonce.data(),
                                nonce.size(), in.data(), in.size(), ad.data(), ad.size());
    if (*result == 0) {
      EXPECT_EQ(out_len, 0u);
      EXPECT_TRUE(AllZero(out)) << "output zeroed on failure";
    }
    // Cuts the buffer to what was written: a 12-byte tag uses only 12 of the 16 extra bytes.
    out.resize(out_len);
    return out;
  }

  std::vector<uint8_t> Open(const std::vector<uint8_t>& nonce, const std::vector<uint8_t>& in,
                            const std::vector<uint8_t>& ad, int* result) {
    // As long as the sealed input, so longer than the plaintext by the tag. The method wipes only
    // the plaintext part on a bad tag; the zero check below also covers the tag-sized rest.
    std::vector<uint8_t> out(in.size(), 0xEE);
    size_t out_len = 99;
    *result = EVP_AEAD_CTX_open(&ctx_, out.data(), &out_len, out.size(), nonce.data(),
                                nonce.size(), in.data(), in.size(), ad.data(), ad.size());
    if (*result == 0) {
      EXPECT_EQ(out_len, 0u);
      EXPECT_TRUE(AllZero(out)) << "output zeroed on failure";
    }
    out.resize(out_len);
    return out;
  }

 private:
  EVP_AEAD_CTX ctx_{};
  bool ok_;
};

// The 128-bit cases with 12-byte nonces.
std::vector<const GcmVector*> AeadVectors() {
  std::vector<const GcmVector*> v;
  for (const GcmVector& g : kGcmVectors) {
    // Sizes are in hex digits, two per byte: 32 for a 16-byte key, 24 for a 12-byte nonce.
    if (std::string(g.key).size() == 32 && std::string(g.iv).size() == 24) v.push_back(&g);
  }
  return v;
}

TEST(AeadAesGcmTest, SealsAndOpensSpecificationVectors) {
  // Pins the number of cases, so a filter that matches nothing cannot let the loop pass without
  // testing.
  ASSERT_EQ(AeadVectors().size(), 4u);
  for (const GcmVector* v : AeadVectors()) {
    SCOPED_TRACE(v->name);
    Aead aead(Hex(v->key));
    ASSERT_TRUE(aead.ok());
    int result;
    const std::vector<uint8_t> sealed = aead.Seal(Hex(v->iv), Hex(v->plaintext), Hex(v->aad),
                                                  &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(ToHex(sealed), std::string(v->ciphertext) + v->tag);
    EXPECT_EQ(ToHex(aead.Open(Hex(v->iv), sealed, Hex(v->aad), &result)), v->plaintext);
    EXPECT_EQ(result, 1);
  }
}

TEST(AeadAesGcmTest, TamperingAnyByteFailsAndZeroesOutput) {
  const GcmVector& v = kGcmVectors[3];  // ciphertext, tag and additional data
  Aead aead(Hex(v.key));
  const std::vector<uint8_t> nonce = Hex(v.iv), ad = Hex(v.aad);
  int result;
  const std::vector<uint8_t> sealed = aead.Seal(nonce, Hex(v.plaintext), ad, &result);
  ASSERT_EQ(result, 1);
  // Walks through ciphertext and tag alike, and i % 8 moves the flipped bit: byte 0 gets 0x01,
  // byte 7 gets 0x80, byte 8 gets 0x01 again.
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::vector<uint8_t> bad = sealed;
    bad[i] ^= static_cast<uint8_t>(1 << (i % 8));
    ClearErrors();
    aead.Open(nonce, bad, ad, &result);
    EXPECT_EQ(result, 0) << "byte " << i;
    EXPECT_EQ(ERR_get_error(), CipherError(kCipherReasonBadDecrypt)) << "byte " << i;
  }
  // Additional data enters only the tag. The ciphertext still decrypts to the right plaintext
  // here, and open must withhold it all the same.
  for (size_t i = 0; i < ad.size(); ++i) {
    std::vector<uint8_t> bad_ad = ad;
    bad_ad[i] ^= 0x80;
    aead.Open(nonce, sealed, bad_ad, &result);
    EXPECT_EQ(result, 0) << "additional data byte " << i;
  }
  std::vector<uint8_t> bad_nonce = nonce;
  bad_nonce[11] ^= 1;
  aead.Open(bad_nonce, sealed, ad, &result);
  EXPECT_EQ(result, 0);
}

TEST(AeadAesGcmTest, EmptyInputIsJustTheTag) {
  Aead aead(std::vector<uint8_t>(16, 0));
  const std::vector<uint8_t> nonce(12, 0);
  int result;
  const std::vector<uint8_t> tag = aead.Seal(nonce, {}, {}, &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(ToHex(tag), kGcmVectors[0].tag);
  // A failed open also returns an empty vector, so only the result checked next shows that 16 - 16
  // = 0 bytes were accepted.
  EXPECT_TRUE(aead.Open(nonce, tag, {}, &result).empty());
  EXPECT_EQ(result, 1);
}

TEST(AeadAesGcmTest, RejectedLengthsAndBuffers) {
  const GcmVector& v = kGcmVectors[2];
  Aead aead(Hex(v.key));
  const std::vector<uint8_t> nonce = Hex(v.iv), plain = Hex(v.plaintext);
  int result;
  const std::vector<uint8_t> sealed = aead.Seal(nonce, plain, {}, &result);
  ASSERT_EQ(result, 1);
  // The method checks lengths before the nonce, so the nonce cases give exactly enough room: 64 +
  // 16 = 80 to seal, 80 - 16 = 64 to open. The buffer cases miss by one byte, 79 and 63. The
  // chosen vector must supply at least 64 plaintext bytes for these lengths to stay inside the
  // inputs.
  struct Case {
    const char* what;
    size_t nonce_len, in_len, max_out;
    bool seal;
    int reason;
  } cases[] = {
      {"open shorter than tag", 12, 15, 15, false, kCipherReasonBadDecrypt},
      {"open output too small", 12, 80, 63, false, kCipherReasonBufferTooSmall},
      {"seal output too small", 12, 64, 79, true, kCipherReasonBufferTooSmall},
      {"seal empty nonce", 0, 64, 80, true, kCipherReasonInvalidNonceSize},
      {"seal 8-byte nonce", 8, 64, 80, true, kCipherReasonInvalidNonceSize},
      {"seal 13-byte nonce", 13, 64, 80, true, kCipherReasonInvalidNonceSize},
      {"open 11-byte nonce", 11, 80, 64, false, kCipherReasonInvalidNonceSize},
      {"open 60-byte nonce", 60, 80, 64, false, kCipherReasonInvalidNonceSize},
  };
  // Long enough for the largest nonce length, 60. Its contents do not matter, because the method
  // returns before using the nonce in every case.
  std::vector<uint8_t> long_nonce(64, 0);
  for (const Case& c : cases) {
    ClearErrors();
    std::vector<uint8_t> out(c.max_out, 0xEE);
    size_t out_len = 99;
    const std::vector<uint8_t>& in = c.seal ? plain : sealed;
    const int r = c.seal ? EVP_AEAD_CTX_seal(aead.get(), out.data(), &out_len, c.max_out,
                                             long_nonce.data(), c.nonce_len, in.data(), c.in_len,
                                             nullptr, 0)
                         : EVP_AEAD_CTX_open(aead.get(), out.data(), &out_len, c.max_out,
                                             long_nonce.data(), c.nonce_len, in.data(), c.in_len,
                                             nullptr, 0);
    EXPECT_EQ(r, 0) << c.what;
    EXPECT_EQ(out_len, 0u) << c.what;
    EXPECT_TRUE(AllZero(out)) << c.what;
    EXPECT_EQ(ERR_get_error(), CipherError(c.reason)) << c.what;
  }
}

TEST(AeadAesGcmTest, OverlapMustBeExact) {
  const GcmVector& v = kGcmVectors[2];
  Aead aead(Hex(v.key));
  const std::vector<uint8_t> nonce = Hex(v.iv), plain = Hex(v.plaintext);
  // In place works both ways.
  std::vector<uint8_t> buf(plain.size() + 16);
  std::copy(plain.begin(), plain.end(), buf.begin());
  size_t out_len = 0;
  ASSERT_EQ(EVP_AEAD_CTX_seal(aead.get(), buf.data(), &out_len, buf.size(), nonce.data(), 12,
                              buf.data(), plain.size(), nullptr, 0), 1);
  EXPECT_EQ(ToHex(buf), std::string(v.ciphertext) + v.tag);
  ASSERT_EQ(EVP_AEAD_CTX_open(aead.get(), buf.data(), &out_len, buf.size(), nonce.data(), 12,
                              buf.data(), buf.size(), nullptr, 0), 1);
  // Only the first out_len bytes are plaintext; buf is still 16 bytes longer.
  EXPECT_EQ(ToHex(buf.data(), out_len), v.plaintext);
  // An output one byte after the input (or before it) is refused and zeroed.
  for (int shift : {1, -1}) {
    // The 40 spare bytes are 8 in front, 16 for the tag and 16 behind, so the output shifted
    // either way stays inside the vector.
    std::vector<uint8_t> big(plain.size() + 40, 0);
    uint8_t* in = big.data() + 8;
    std::copy(plain.begin(), plain.end(), in);
    ClearErrors();
    EXPECT_EQ(EVP_AEAD_CTX_seal(aead.get(), in + shift, &out_len, plain.size() + 16,
                                nonce.data(), 12, in, plain.size(), nullptr, 0), 0);
    EXPECT_EQ(ERR_get_error(), CipherError(kCipherReasonOutputAliasesInput));
    EXPECT_EQ(out_len, 0u);
    // The zeroed output range overlaps the input, so a refused call also destroys most of the
    // plaintext.
    for (size_t i = 0; i < plain.size() + 16; ++i) ASSERT_EQ(in[shift + i], 0) << i;
  }
}

TEST(AeadAesGcmTest, KeyAndTagLengths) {
  ClearErrors();
  {
    Aead aead(std::vector<uint8_t>(32, 0));
    // The method is declared with a 16-byte key, so context setup refuses 32 bytes with its own
    // reason, not the method's kCipherReasonBadKeyLength.
    EXPECT_FALSE(aead.ok());
    EXPECT_EQ(aead.get()->aead, nullptr);
    EXPECT_EQ(ERR_get_error(), CipherError(kCipherReasonUnsupportedKeySize));
  }
  {
    Aead aead(std::vector<uint8_t>(16, 0), 17);
    EXPECT_FALSE(aead.ok());
    EXPECT_EQ(aead.get()->aead, nullptr);
    EXPECT_EQ(ERR_get_error(), CipherError(kCipherReasonTagTooLarge));
  }
  // The method itself takes 256-bit keys (GCM test case 16) but no other length.
  for (const size_t key_len : {size_t{24}, size_t{32}}) {
    const GcmVector& v = kGcmVectors[9];
    // Filled in by hand to get past the key length check of EVP_AEAD_CTX_init and reach the
    // method's own.
    EVP_AEAD_CTX ctx{EVP_aead_aes_128_gcm(), nullptr};
    const std::vector<uint8_t> key = Hex(v.key);
    const int r = aead_aes_gcm_init(&ctx, key.data(), key_len, 0);
    if (key_len == 24) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(ERR_get_error(), CipherError(kCipherReasonBadKeyLength));
      // The 24-byte key is refused before any state is allocated, so there is nothing to clean up.
      continue;
    }
    ASSERT_EQ(r, 1);
    const std::vector<uint8_t> plain = Hex(v.plaintext), ad = Hex(v.aad), nonce = Hex(v.iv);
    std::vector<uint8_t> out(plain.size() + 16);
    size_t out_len;
    ASSERT_EQ(EVP_AEAD_CTX_seal(&ctx, out.data(), &out_len, out.size(), nonce.data(), 12,
                                plain.data(), plain.size(), ad.data(), ad.size()), 1);
    EXPECT_EQ(ToHex(out), std::string(v.ciphertext) + v.tag);
    EVP_AEAD_CTX_cleanup(&ctx);
    EXPECT_EQ(ctx.aead, nullptr);
  }
  // A 12-byte tag is the first 12 bytes of the full tag, and open reads the last 12 bytes.
  const GcmVector& v = kGcmVectors[3];
  Aead aead(Hex(v.key), 12);
  ASSERT_TRUE(aead.ok());
  int result;
  const std::vector<uint8_t> sealed = aead.Seal(Hex(v.iv), Hex(v.plaintext), Hex(v.aad), &result);
  ASSERT_EQ(result, 1);
  // 24 hex digits are the 12 tag bytes kept.
  EXPECT_EQ(ToHex(sealed), std::string(v.ciphertext) + std::string(v.tag).substr(0, 24));
  EXPECT_EQ(ToHex(aead.Open(Hex(v.iv), sealed, Hex(v.aad), &result)), v.plaintext);
  EXPECT_EQ(result, 1);
}

TEST(AeadAesGcmTest, EmptyContextRefusesWork) {
  EVP_AEAD_CTX ctx{nullptr, nullptr};
  // The leading 1 makes the zeroing visible, since the other bytes start at zero.
  uint8_t out[32] = {1};
  size_t out_len = 5;
  const uint8_t nonce[12] = {};
  EXPECT_EQ(EVP_AEAD_CTX_seal(&ctx, out, &out_len, sizeof(out), nonce, 12, nonce, 4, nullptr,
                              0), 0);
  EXPECT_EQ(out_len, 0u);
  EXPECT_EQ(out[0], 0);
  // Cleanup must also accept a context that has no method.
  EVP_AEAD_CTX_cleanup(&ctx);
}

}  // namespace
}  // namespace zud
