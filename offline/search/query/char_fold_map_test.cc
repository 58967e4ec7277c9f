#include "offline/search/query/char_fold_map.h"

#include <cstdint>
#include <optional>

#include "gtest/gtest.h"

namespace zud {
namespace {

struct FoldCase {
  uint32_t from;
  std::optional<uint32_t> to;
};

TEST(CharFoldMapTest, FoldsHiraganaFullWidthAndQuotationMarkOnly) {
  const FoldCase kCases[] = {
      {0x3040, std::nullopt},  // before the first hiragana letter
      {0x3041, 0x30A2},        // small a
      {0x3042, 0x30A2},
      {0x304B, 0x30AB},
      {0x304C, 0x30AB},  // ga loses its dakuten
      {0x3063, 0x30C4},  // small tsu
      {0x3065, 0x30C4},  // du
      {0x3071, 0x30CF},  // pa loses its handakuten
      {0x3093, 0x30F3},
      {0x3094, 0x30F4},  // vu keeps its own letter
      {0x3095, 0x30AB},  // small ka
      {0x3096, 0x30B1},  // small ke, the last one
      {0x3097, std::nullopt},
      {0x30AB, std::nullopt},  // katakana is left alone
      {0xFF00, std::nullopt},
      {0xFF01, 0x21},
      {0xFF21, 0x41},
      {0xFF5E, 0x7E},
      {0xFF5F, std::nullopt},
      {0x2018, std::nullopt},
      {0x2019, 0x27},
      {0x0041, std::nullopt},
      {0, std::nullopt},
      {0x10FFFF, std::nullopt},
  };
  const CharFoldMap& map = CharFoldMap::Get();
  for (const FoldCase& c : kCases) {
    EXPECT_EQ(map.Find(c.from), c.to) << std::hex << c.from;
  }
  EXPECT_EQ(map.size(), 181u);
  EXPECT_EQ(map.bucket_count(), 193u);
  EXPECT_EQ(&CharFoldMap::Get(), &map);
}

TEST(CharFoldMapTest, RoundsBucketRequestsUpToThePrimeList) {
  const struct {
    size_t requested;
    size_t buckets;
  } kCases[] = {{0, 53}, {53, 53}, {54, 97}, {100, 193}, {193, 193}, {194, 389}};
  for (const auto& c : kCases) {
    EXPECT_EQ(CharFoldMap(c.requested).bucket_count(), c.buckets) << c.requested;
  }
}

TEST(CharFoldMapTest, GrowsPastBucketCountAndKeepsEveryEntry) {
  CharFoldMap map(100);
  // Keys 193 apart share a bucket before the growth; 193 entries fit, the 194th grows the map.
  for (uint32_t i = 0; i < 193; ++i) map.Insert(i * 193, i);
  EXPECT_EQ(map.bucket_count(), 193u);
  map.Insert(193 * 193, 193);
  EXPECT_EQ(map.bucket_count(), 389u);
  EXPECT_EQ(map.size(), 194u);
  for (uint32_t i = 0; i <= 193; ++i) EXPECT_EQ(map.Find(i * 193), i) << i;
  EXPECT_EQ(map.Find(1), std::nullopt);
}

TEST(CharFoldMapTest, KeepsTheFirstValueOfAKey) {
  CharFoldMap map(0);
  map.Insert(7, 1);
  map.Insert(7 + 53, 2);
  map.Insert(7, 3);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.Find(7), 1u);
  EXPECT_EQ(map.Find(7 + 53), 2u);
}

}  // namespace
}  // namespace zud
