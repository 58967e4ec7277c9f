/*
 * Pins the exact output of the string hashes with literal tables, at lengths chosen around the
 * points where the algorithms change path or start a new chunk. The inputs come from Pattern,
 * whose bytes depend on the index alone, so a given length means the same string in each run. Hash
 * values are part of stored data: a mismatch means that names written earlier no longer match, so
 * the expected values are a contract and must not be regenerated to suit changed code.
 */
#include "util/hash/hash.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

// Bytes (131 i + 7) mod 256: no two neighbouring words repeat, so every load matters.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // 131 is odd, so the bytes run through all 256 values before they repeat: 7, 138, then 269 - 256
  // = 13. Half of them are 0x80 or above, so a load that sign-extends a char shows up too.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

TEST(Hash64Test, PublishedValues) {
  EXPECT_EQ(Hash64("", 0), 0x9AE16A3B2F904009ULL);  // K2 xor 70
  EXPECT_EQ(Hash64("hello", 5), 0xB48BE5A931380CAEULL);
}

TEST(Hash64Test, EveryPathAndItsBoundaries) {
  // Values of our step-by-step model of the algorithm (hash_model_test.py) at each length where
  // the path changes (16/17, 32/33, 64/65, 96/97, 256/257) and where the last 64-byte window
  // overlaps the blocks.
  struct Case {
    size_t length;
    uint64_t hash64;
    // On the lengths where both functions share a path this is hash64 xor 70 (0x46): for length 1
    // the low byte 0x34 becomes 0x72.
    uint64_t hash64a;
  } cases[] = {
      {1, 0x57821EFDEE1B7434ULL, 0x57821EFDEE1B7472ULL},
      {2, 0xB09F4E41BD96649BULL, 0xB09F4E41BD9664DDULL},
      {3, 0xBEEDF37B20BABE47ULL, 0xBEEDF37B20BABE01ULL},
      {4, 0x78E5C39592D63021ULL, 0x78E5C39592D63067ULL},
      {7, 0x04DD505220C44E38ULL, 0x04DD505220C44E7EULL},
      {8, 0xC19F34CBC54F4823ULL, 0xC19F34CBC54F4865ULL},
      {15, 0x390AB3FD476B7876ULL, 0x390AB3FD476B7830ULL},
      {16, 0x08B48F7EC30E0808ULL, 0x08B48F7EC30E084EULL},
      {17, 0xE8255D05F537D5B3ULL, 0xE8255D05F537D5F5ULL},
      {31, 0x27C23EA18DBDDF82ULL, 0x27C23EA18DBDDFC4ULL},
      {32, 0xEFF8E4A51615D699ULL, 0xEFF8E4A51615D6DFULL},
      {33, 0x8B513FF8229538DFULL, 0x73DDD0098C2D6111ULL},
      {63, 0x63E5CB5E537F6658ULL, 0xAD805636300D1112ULL},
      {64, 0x4B82F44BD08AE2ABULL, 0xE21627D5817D4F6FULL},
      {65, 0x90863E13B7C6EED5ULL, 0x97CC91B3A8F4E680ULL},
      {95, 0x6C10F90F6718FBFAULL, 0x774E3F13EDC316C2ULL},
      {96, 0xEE49360B79EC7F8BULL, 0xE95A7525BF93818FULL},
      {97, 0x507403AC24195D44ULL, 0x507403AC24195D02ULL},
      {127, 0xEA9C203D31E7D0CDULL, 0xEA9C203D31E7D08BULL},
      {128, 0x1C164782A87793A2ULL, 0x1C164782A87793E4ULL},
      {129, 0x986A5EBCF9B591D7ULL, 0x986A5EBCF9B59191ULL},
      {255, 0xC217DD93CE68201FULL, 0xC217DD93CE682059ULL},
      {256, 0x289BC8766D49016BULL, 0x289BC8766D49012DULL},
      {257, 0xFCEACA0CD2741E4CULL, 0xB80C6E65FC42F047ULL},
      {320, 0x60E12358F9A4D155ULL, 0xE1F52D70CBAECF55ULL},
      {321, 0xC710435152BC020DULL, 0x76B5FF0EC6B39CFBULL},
      {1000, 0x962E196DDF7EC0F6ULL, 0xED05B63329B7B737ULL},
  };
  for (const Case& c : cases) {
    std::string s = Pattern(c.length);
    EXPECT_EQ(Hash64(s.data(), s.size()), c.hash64) << "length " << c.length;
    EXPECT_EQ(Hash64A(s.data(), s.size()), c.hash64a) << "length " << c.length;
    bool shared_path = c.length <= 32 || (c.length >= 97 && c.length <= 256);
    // Checks both directions: the xor relation must hold on the shared lengths and must fail on
    // the others, so a Hash64A that just forwarded to Hash64 would be caught at length 33.
    EXPECT_EQ(Hash64(s.data(), s.size()) == (Hash64A(s.data(), s.size()) ^ 70), shared_path)
        << "length " << c.length;
  }
}

TEST(Hash64Test, ReadsOnlyTheGivenBytes) {
  // The same bytes inside a longer buffer hash the same: no load strays past the length.
  for (size_t n : {0, 3, 7, 16, 33, 65, 97, 257}) {
    std::string exact = Pattern(n);
    std::string longer = exact + "tail bytes that must not matter";
    // After n bytes `exact` has its terminating zero and `longer` has 't', so even a single extra
    // byte mixed into the hash makes the two differ.
    EXPECT_EQ(Hash64(exact.data(), n), Hash64(longer.data(), n)) << n;
  }
}

TEST(ChunkHashesTest, SeededAndThirtyTwoBitValues) {
  // 12 and 13 bytes take one and two rounds of Hash32String; 24 and 25 of the seeded hash.
  struct Case {
    // 49 bytes leave one byte over after two 24-byte chunks and also after four 12-byte chunks; 11
    // is one short of a 12-byte chunk.
    size_t length;
    uint32_t hash32;
    uint64_t seeded;  // seed 12345
  } cases[] = {
      {0, 314159265u, 12345},
      {1, 0x59D4AB1Bu, 0xBB4943D7535DECC3ULL},
      {2, 0x4CF69AA8u, 0x78961E29FBFA64C2ULL},
      {11, 0x0C9DD7EAu, 0xB7D5891A79F73FB7ULL},
      {12, 0x0C48C138u, 0xF18F962FBFA90352ULL},
      {13, 0x2F2D0DA8u, 0xF6C54167A3C1B7BFULL},
      {24, 0xE91BFC99u, 0x2A7A1E024369E22DULL},
      {25, 0x1E774A6Bu, 0x508EAD49DE7B4AE3ULL},
      {49, 0x77FD05D0u, 0xF2CEE2E031E1F1D7ULL},
  };
  for (const Case& c : cases) {
    std::string s = Pattern(c.length);
    EXPECT_EQ(Hash32String(s.data(), s.size()), c.hash32) << "length " << c.length;
    EXPECT_EQ(Hash64StringWithSeed(s.data(), s.size(), 12345), c.seeded) << "length " << c.length;
  }
  // The empty string hashes to a fixed non-zero constant, so its bucket here is 265, not 0.
  EXPECT_EQ(StringHashBucket("", 0, 1000), 314159265u % 1000);
}

}  // namespace
}  // namespace zud
