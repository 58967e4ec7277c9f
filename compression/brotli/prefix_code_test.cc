#include "compression/brotli/prefix_code_internal.h"

#include <vector>

#include "compression/brotli/header_readers_internal.h"
#include "compression/brotli/test_encoder.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(BitMaskTest, EndsOfTheTable) {
  EXPECT_EQ(kBitMask[0], 0u);
  EXPECT_EQ(kBitMask[1], 1u);
  EXPECT_EQ(kBitMask[31], 0x7FFFFFFFu);
  EXPECT_EQ(kBitMask[32], 0xFFFFFFFFu);
}

TEST(PrefixCodeTest, OneSymbolCodeDecodesWithoutInput) {
  brotli_test::BitWriter w;
  w.Write(2, 1);
  w.Write(2, 0);
  w.Write(8, 'z');
  const std::string bits = w.Finish();
  BrotliBitReader br;
  br.next_in = reinterpret_cast<const uint8_t*>(bits.data());
  br.avail_in = bits.size();
  std::vector<PrefixCodeEntry> table(MaxPrefixTableSize(256));
  int size = 0;
  ASSERT_EQ(ReadPrefixCode(&br, 256, table.data(), static_cast<int>(table.size()), &size),
            kBrotliSuccess);
  EXPECT_EQ(size, 256);
  br.bit_pos = 32;  // nothing left at all
  br.avail_in = 0;
  uint32_t symbol = 0;
  ASSERT_TRUE(DecodeSymbolSafe(table.data(), &br, &symbol));
  EXPECT_EQ(symbol, static_cast<uint32_t>('z'));
  EXPECT_EQ(BitReaderAvailable(br), 0u);
}

// The reserved table sizes must hold the longest codes each alphabet allows: deep codes put as
// many second-level tables behind the root as the code space permits.
TEST(PrefixCodeTest, DeepCodesFitTheReservedTableSize) {
  for (int alphabet : {26, 256, 258, 272, 520, 704}) {
    SCOPED_TRACE(alphabet);
    for (int shallow = 1; shallow <= 9; ++shallow) {
      // Lengths 1..shallow-1 one symbol each, then the rest spread over deeper lengths with a
      // Kraft sum of exactly 1, built from counts that grow geometrically.
      std::vector<uint32_t> counts(alphabet);
      for (int s = 0; s < alphabet; ++s) counts[s] = s < shallow ? (1u << (20 - s)) : 1 + s % 3;
      const std::vector<uint8_t> lengths = brotli_test::CodeLengthsFromCounts(counts, 15);
      std::vector<PrefixCodeEntry> table(MaxPrefixTableSize(alphabet));
      EXPECT_GT(BuildPrefixTable(kPrefixRootBits, lengths.data(), alphabet, table.data(),
                                 static_cast<int>(table.size())),
                0);
    }
  }
}

TEST(PrefixCodeTest, DecodesEveryCanonicalCode) {
  std::vector<uint32_t> counts(704);
  for (int s = 0; s < 704; ++s) counts[s] = 1 + (s * 37) % 1000 * (s % 7 == 0 ? 100 : 1);
  const std::vector<uint8_t> lengths = brotli_test::CodeLengthsFromCounts(counts, 15);
  std::vector<PrefixCodeEntry> table(MaxPrefixTableSize(704));
  ASSERT_GT(BuildPrefixTable(kPrefixRootBits, lengths.data(), 704, table.data(),
                             static_cast<int>(table.size())),
            0);
  const brotli_test::PrefixCode code(lengths);
  brotli_test::BitWriter w;
  for (int s = 0; s < 704; ++s) code.WriteSymbol(&w, s);
  const std::string bits = w.Finish();
  BrotliBitReader br;
  br.next_in = reinterpret_cast<const uint8_t*>(bits.data());
  br.avail_in = bits.size();
  for (int s = 0; s < 704; ++s) {
    uint32_t symbol;
    ASSERT_TRUE(DecodeSymbolSafe(table.data(), &br, &symbol));
    ASSERT_EQ(symbol, static_cast<uint32_t>(s));
  }
}

}  // namespace
}  // namespace zud
