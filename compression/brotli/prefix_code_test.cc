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

// Repeat codes: a 16 right after a 16 extends the earlier run ((count - 2) * 4 + 3 + extra),
// anything in between starts a new count. Each case lists code-length symbols (with extra bits)
// and the lengths they must give; the code is then checked by decoding every symbol.
TEST(PrefixCodeTest, RepeatCodesExtendOnlyDirectlyRepeatedRuns) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> symbols;
    std::vector<uint8_t> lengths;
  };
  auto eights = [](int n, std::vector<uint8_t> tail) {
    std::vector<uint8_t> v(n, 8);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const Case kCases[] = {
      // 6 eights, then (6 - 2) * 4 + 3 = 19 in all; the tail completes the code space.
      {"SixteenAfterSixteen", {{16, 3}, {16, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {8, 0}},
       eights(19, {1, 2, 3, 5, 6, 8})},
      // A length code between them: 6 + 1 + 3 = 10 eights.
      {"LengthBetweenRepeats", {{16, 3}, {8, 0}, {16, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}, {7, 0}},
       eights(10, {1, 2, 3, 4, 6, 7})},
  };
  constexpr int kOrder[18] = {1, 2, 3, 4, 0, 5, 17, 6, 16, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  constexpr int kFixedBits[6] = {2, 4, 3, 2, 2, 4};
  constexpr int kFixedValue[6] = {0, 7, 3, 2, 1, 15};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> counts(18, 0);
    for (const auto& [sym, extra] : c.symbols) ++counts[sym];
    const std::vector<uint8_t> cl_lengths = brotli_test::CodeLengthsFromCounts(counts, 5);
    const brotli_test::PrefixCode cl_code(cl_lengths);
    brotli_test::BitWriter w;
    w.Write(2, 0);  // HSKIP 0
    int space = 32;
    for (int i = 0; i < 18 && space > 0; ++i) {
      const int l = cl_lengths[kOrder[i]];
      w.Write(kFixedBits[l], kFixedValue[l]);
      if (l != 0) space -= 32 >> l;
    }
    for (const auto& [sym, extra] : c.symbols) {
      cl_code.WriteSymbol(&w, sym);
      if (sym == 16) w.Write(2, extra);
    }
    std::vector<uint8_t> lengths = c.lengths;
    lengths.resize(256, 0);
    const brotli_test::PrefixCode code(lengths);
    for (size_t s = 0; s < c.lengths.size(); ++s) code.WriteSymbol(&w, static_cast<int>(s));
    const std::string bits = w.Finish();
    BrotliBitReader br;
    br.next_in = reinterpret_cast<const uint8_t*>(bits.data());
    br.avail_in = bits.size();
    std::vector<PrefixCodeEntry> table(MaxPrefixTableSize(256));
    int size;
    ASSERT_EQ(ReadPrefixCode(&br, 256, table.data(), static_cast<int>(table.size()), &size),
              kBrotliSuccess);
    for (size_t s = 0; s < c.lengths.size(); ++s) {
      uint32_t symbol;
      ASSERT_TRUE(DecodeSymbolSafe(table.data(), &br, &symbol));
      EXPECT_EQ(symbol, s);
    }
  }
}

}  // namespace
}  // namespace zud
