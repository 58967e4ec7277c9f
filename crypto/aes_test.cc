/*
 * Checks AES key schedules, single blocks, CBC and counter mode against published vectors and
 * against the table code. Most tests loop over AvailableAesImpls(), so one body drives each
 * implementation through the members of AesImpl, while AES_set_encrypt_key and AES_encrypt act as
 * the reference for counter mode and for the instruction schedule. Decryption takes its own
 * schedule from set_decrypt_key; counter mode runs on the encryption schedule. A cbc call rewrites
 * the iv it is given, so tests reload it before a new message and keep it between calls that
 * continue one.
 */
#include "crypto/aes.h"

#include <cstring>
#include <string>
#include <vector>

#include "crypto/testing/aes_impls.h"
#include "crypto/testing/hex.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

// FIPS 197 Appendix C.
constexpr char kFipsPlaintext[] = "00112233445566778899aabbccddeeff";
// rounds is the count the key schedule must store: bits / 32 + 6, so 192 bits gives 6 + 6 = 12.
struct FipsCase {
  unsigned bits;
  const char* key;
  const char* ciphertext;
  uint32_t rounds;
};
const FipsCase kFipsCases[] = {
    {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
    {192, "000102030405060708090a0b0c0d0e0f1011121314151617",
     "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
    {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "8ea2b7ca516745bfeafc49904b496089", 14},
};

// SP 800-38A F.2.1 and F.2.5 share plaintext and IV.
constexpr char kSpPlaintext[] =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
constexpr char kSpIv[] = "000102030405060708090a0b0c0d0e0f";
// ciphertext is four 16-byte blocks with blanks between some of them, so it is compared as bytes
// after Hex, not as text.
struct CbcCase {
  unsigned bits;
  const char* key;
  const char* ciphertext;
};
const CbcCase kCbcCases[] = {
    {128, "2b3f4c92420bce57e3989dce43c2c7c5",
     "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"},
    {256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

// An unsupported length gives -2 and a null pointer gives -1. The lengths 127, 129 and 257 sit
// next to valid ones, so code that rounds to bytes or words would be caught.
TEST(AesTest, TableKeyScheduleRejectsOtherLengths) {
  AES_KEY key;
  // 64 bytes cover the longest length tried, 512 bits, so even a schedule that read the key before
  // checking its length would stay inside the array.
  const uint8_t bytes[64] = {};
  struct Case {
    unsigned bits;
    int result;
  } cases[] = {{0, -2}, {64, -2}, {127, -2}, {128, 0}, {129, -2}, {192, 0},
               {256, 0}, {257, -2}, {320, -2}, {512, -2}};
  for (const Case& c : cases) {
    EXPECT_EQ(AES_set_encrypt_key(bytes, c.bits, &key), c.result) << c.bits;
    EXPECT_EQ(AES_set_decrypt_key(bytes, c.bits, &key), c.result) << c.bits;
  }
  // The length is valid here, so -1 can only come from the pointer check.
  EXPECT_EQ(AES_set_encrypt_key(nullptr, 128, &key), -1);
  EXPECT_EQ(AES_set_encrypt_key(bytes, 128, nullptr), -1);
  EXPECT_EQ(AES_set_decrypt_key(nullptr, 128, &key), -1);
}

#if defined(__aarch64__)
TEST(AesTest, InstructionKeyScheduleRejectsOtherLengths) {
  // GTEST_SKIP returns from the test, so no AES instruction runs on a processor that lacks them.
  if ((crypto_cpu_caps & kCpuCapAes) == 0) GTEST_SKIP() << "no AES instructions";
  AES_KEY key;
  const uint8_t bytes[64] = {};
  struct Case {
    unsigned bits;
    int result;
  } cases[] = {{64, -2}, {127, -2}, {128, 0}, {160, -2}, {192, 0}, {256, 0}, {320, -2}};
  for (const Case& c : cases) {
    EXPECT_EQ(aes_hw_set_encrypt_key(bytes, c.bits, &key), c.result) << c.bits;
    EXPECT_EQ(aes_hw_set_decrypt_key(bytes, c.bits, &key), c.result) << c.bits;
  }
  EXPECT_EQ(aes_hw_set_encrypt_key(nullptr, 128, &key), -1);
  EXPECT_EQ(aes_hw_set_decrypt_key(bytes, 128, nullptr), -1);
}
#endif

// The table schedule stores each word as a big-endian number. Words 0 to 3 are the 128-bit key
// itself, so word 4 is the first derived one, and word 43 is the last: 4 * (10 + 1) - 1.
TEST(AesTest, TableKeyExpansionMatchesFips197AppendixA) {
  AES_KEY key;
  ASSERT_EQ(AES_set_encrypt_key(Hex("2b3f4c92420bce57e3989dce43c2c7c5").data(), 128, &key), 0);
  EXPECT_EQ(key.rd_key[4], 0xa0fafe17u);
  EXPECT_EQ(key.rd_key[43], 0xb6630ca6u);
  const std::vector<uint8_t> key256 =
      Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  ASSERT_EQ(AES_set_encrypt_key(key256.data(), 256, &key), 0);
  // A 256-bit key fills words 0 to 7, so derivation starts at word 8 and ends at word 59, which is
  // 4 * (14 + 1) - 1.
  EXPECT_EQ(key.rd_key[8], 0x9ba35411u);
  EXPECT_EQ(key.rd_key[12], 0xa8b09c1au);  // the SubWord-only step of 256-bit keys
  EXPECT_EQ(key.rd_key[59], 0x706c631eu);
}

TEST(AesTest, Fips197VectorsInEveryImplementation) {
  for (const AesImpl& impl : AvailableAesImpls()) {
    for (const FipsCase& c : kFipsCases) {
      SCOPED_TRACE(std::string(impl.name) + " " + std::to_string(c.bits));
      const std::vector<uint8_t> key = Hex(c.key), plain = Hex(kFipsPlaintext);
      AES_KEY enc, dec;
      // ASSERT rather than EXPECT: a failed schedule would leave enc uninitialised for the calls
      // below.
      ASSERT_EQ(impl.set_encrypt_key(key.data(), c.bits, &enc), 0);
      ASSERT_EQ(impl.set_decrypt_key(key.data(), c.bits, &dec), 0);
      EXPECT_EQ(enc.rounds, c.rounds);
      EXPECT_EQ(dec.rounds, c.rounds);
      uint8_t block[16];
      impl.encrypt(plain.data(), block, &enc);
      EXPECT_EQ(ToHex(block, 16), c.ciphertext);
      impl.decrypt(block, block, &dec);  // in place
      EXPECT_EQ(ToHex(block, 16), kFipsPlaintext);
    }
  }
}

TEST(AesTest, CbcVectorsInEveryImplementation) {
  for (const AesImpl& impl : AvailableAesImpls()) {
    for (const CbcCase& c : kCbcCases) {
      SCOPED_TRACE(std::string(impl.name) + " " + std::to_string(c.bits));
      const std::vector<uint8_t> key = Hex(c.key), plain = Hex(kSpPlaintext);
      const std::vector<uint8_t> expected = Hex(c.ciphertext);
      AES_KEY enc, dec;
      ASSERT_EQ(impl.set_encrypt_key(key.data(), c.bits, &enc), 0);
      ASSERT_EQ(impl.set_decrypt_key(key.data(), c.bits, &dec), 0);
      std::vector<uint8_t> iv = Hex(kSpIv), out(plain.size());
      // The last argument selects the direction, 1 to encrypt and 0 to decrypt. The iv is replaced
      // by the last ciphertext block, here bytes 48 to 63 of 64.
      impl.cbc(plain.data(), out.data(), plain.size(), &enc, iv.data(), 1);
      EXPECT_EQ(out, expected);
      EXPECT_EQ(ToHex(iv), ToHex(expected.data() + 48, 16)) << "chain = last ciphertext";

      // Into a separate buffer, in place, and two blocks split across calls.
      iv = Hex(kSpIv);
      std::vector<uint8_t> back(plain.size());
      impl.cbc(expected.data(), back.data(), expected.size(), &dec, iv.data(), 0);
      EXPECT_EQ(back, plain);
      EXPECT_EQ(ToHex(iv), ToHex(expected.data() + 48, 16));
      iv = Hex(kSpIv);
      std::vector<uint8_t> in_place = expected;
      // The first call must save ciphertext block 1 into iv before overwriting it with plaintext,
      // because the second call needs it as its chain value and the buffer no longer holds it.
      impl.cbc(in_place.data(), in_place.data(), 32, &dec, iv.data(), 0);
      impl.cbc(in_place.data() + 32, in_place.data() + 32, 32, &dec, iv.data(), 0);
      EXPECT_EQ(in_place, plain);
    }
  }
}

TEST(AesTest, CbcDecryptIntoOverlappingEarlierOutput) {
  // The output one block before the input: each block must be read before it is overwritten.
  const std::vector<uint8_t> key = Hex(kCbcCases[0].key), cipher = Hex(kCbcCases[0].ciphertext);
  for (const AesImpl& impl : AvailableAesImpls()) {
    SCOPED_TRACE(impl.name);
    AES_KEY dec;
    ASSERT_EQ(impl.set_decrypt_key(key.data(), 128, &dec), 0);
    // Ciphertext sits in bytes 16 to 79 and plaintext goes to bytes 0 to 63. Plaintext block 1
    // therefore lands on ciphertext block 0, which is also its chain value, so code that works on
    // several blocks at once must load them all before storing.
    std::vector<uint8_t> buf(16 + cipher.size());
    memcpy(buf.data() + 16, cipher.data(), cipher.size());
    std::vector<uint8_t> iv = Hex(kSpIv);
    impl.cbc(buf.data() + 16, buf.data(), cipher.size(), &dec, iv.data(), 0);
    // The trip through Hex and back drops the blanks in kSpPlaintext, which would make a direct
    // string comparison fail.
    EXPECT_EQ(ToHex(buf.data(), 64), ToHex(Hex(kSpPlaintext)));
  }
}

// A trailing partial block is ignored: 40 bytes of input produce 32 bytes of output, and the last
// 8 are neither read into the result nor padded.
TEST(AesTest, CbcProcessesWholeBlocksOnly) {
  const std::vector<uint8_t> key = Hex(kCbcCases[0].key), plain = Hex(kSpPlaintext);
  for (const AesImpl& impl : AvailableAesImpls()) {
    SCOPED_TRACE(impl.name);
    AES_KEY enc;
    ASSERT_EQ(impl.set_encrypt_key(key.data(), 128, &enc), 0);
    struct Case {
      size_t len, written;
    } cases[] = {{0, 0}, {15, 0}, {16, 16}, {40, 32}};
    for (const Case& c : cases) {
      // The 0xEE fill marks untouched bytes. At most 32 of the 48 are written, so out[c.written]
      // below is in range and shows a write past the last whole block.
      std::vector<uint8_t> iv = Hex(kSpIv), out(48, 0xEE);
      impl.cbc(plain.data(), out.data(), c.len, &enc, iv.data(), 1);
      const std::vector<uint8_t> expected = Hex(kCbcCases[0].ciphertext);
      EXPECT_EQ(ToHex(out.data(), c.written), ToHex(expected.data(), c.written)) << c.len;
      EXPECT_EQ(out[c.written], 0xEE) << c.len;
      // With nothing written the iv must stay as it was; otherwise it is the last block produced,
      // at offset 16 for the 40-byte case.
      EXPECT_EQ(ToHex(iv), c.written == 0 ? kSpIv : ToHex(expected.data() + c.written - 16, 16));
    }
  }
}

// Each counter function against counter blocks encrypted one at a time, for every key size
// (the table one caches round terms across blocks until the counter's low byte wraps).
TEST(AesTest, CounterModeWrapsOnlyTheLowWord) {
  // The starts are chosen around wraps. 0xFFFFFFFF with 2 blocks uses counters 0xFFFFFFFF and 0;
  // 0x1F0 with 600 blocks runs to 0x447 and wraps the low byte at 0x200, 0x300 and 0x400;
  // 0xFFFFFF00 with 257 blocks wraps the whole word on its last block.
  struct Case {
    uint32_t start;
    size_t blocks;
  } cases[] = {{0xFFFFFFFF, 2}, {0xFFFFFFFE, 5}, {0, 1}, {7, 3}, {0x10, 7}, {0x1F0, 600},
               {0xFFFFFF00, 257}};
  for (const AesImpl& impl : AvailableAesImpls()) {
    for (const FipsCase& f : kFipsCases) {
      SCOPED_TRACE(std::string(impl.name) + " " + std::to_string(f.bits));
      const std::vector<uint8_t> key = Hex(f.key);
      AES_KEY scheduled, table;
      ASSERT_EQ(impl.set_encrypt_key(key.data(), f.bits, &scheduled), 0);
      // The reference needs its own schedule, since an implementation may lay out its round keys
      // differently from the table code.
      ASSERT_EQ(AES_set_encrypt_key(key.data(), f.bits, &table), 0);
      for (const Case& c : cases) {
        uint8_t ivec[16];
        // Bytes 0 to 11 become 0xF0 to 0xFB. A carry out of the low word would change byte 11 to
        // 0xFC and so alter the key stream.
        for (int i = 0; i < 12; ++i) ivec[i] = static_cast<uint8_t>(0xF0 + i);
        // The counter is stored big-endian, so 0x1F0 becomes 00 00 01 F0.
        for (int i = 0; i < 4; ++i) ivec[12 + i] = static_cast<uint8_t>(c.start >> (24 - 8 * i));
        uint8_t saved[16];
        memcpy(saved, ivec, 16);
        std::vector<uint8_t> in(16 * c.blocks), out(in.size());
        for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
        impl.ctr(in.data(), out.data(), c.blocks, &scheduled, ivec);
        // ctr does not advance the caller's block, which is why the in-place run below can pass
        // the same ivec and expect the same output.
        EXPECT_EQ(memcmp(ivec, saved, 16), 0) << "counter block unchanged";
        std::vector<uint8_t> in_place = in;
        impl.ctr(in_place.data(), in_place.data(), c.blocks, &scheduled, ivec);
        EXPECT_EQ(in_place, out) << "in place";
        for (size_t j = 0; j < c.blocks; ++j) {
          uint8_t counter[16], stream[16];
          memcpy(counter, saved, 12);
          // Unsigned 32-bit addition wraps to 0 by itself, matching the rule under test.
          const uint32_t v = c.start + static_cast<uint32_t>(j);
          for (int i = 0; i < 4; ++i) counter[12 + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
          AES_encrypt(counter, stream, &table);
          for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(out[16 * j + i], in[16 * j + i] ^ stream[i]) << c.start << " block " << j;
          }
        }
      }
    }
  }
}

#if defined(__aarch64__)
// The instruction schedule keeps round keys as bytes in memory order, so on a little-endian
// machine its words are byte-reversed against the table's.
TEST(AesTest, InstructionScheduleIsTheFipsWordsInByteOrder) {
  if ((crypto_cpu_caps & kCpuCapAes) == 0) GTEST_SKIP() << "no AES instructions";
  for (const FipsCase& c : kFipsCases) {
    AES_KEY hw, table;
    const std::vector<uint8_t> key = Hex(c.key);
    ASSERT_EQ(aes_hw_set_encrypt_key(key.data(), c.bits, &hw), 0);
    ASSERT_EQ(AES_set_encrypt_key(key.data(), c.bits, &table), 0);
    // There is one round key of four words more than there are rounds, giving 44, 52 or 60 words.
    for (uint32_t i = 0; i < 4 * (c.rounds + 1); ++i) {
      const uint8_t* b = reinterpret_cast<const uint8_t*>(&hw.rd_key[i]);
      const uint32_t w = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
                         (uint32_t{b[2]} << 8) | b[3];
      ASSERT_EQ(w, table.rd_key[i]) << c.bits << " word " << i;
    }
  }
}
#endif

}  // namespace
}  // namespace zud
