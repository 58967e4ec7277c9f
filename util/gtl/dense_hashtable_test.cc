/*
 * Checks the dense table's sizing, probing, erasure, resizing and fatal checks through its public
 * interface. Small tests pin exact bucket counts and positions by choosing the hash and the
 * initial size, while a randomized test replays one operation stream on the table and on a
 * std::unordered_map and compares them. Tables that store entries first go through MakeUsable or
 * set the empty key themselves, because insertion depends on it and erasing also needs the deleted
 * key. Contents and Sorted bring both containers into key order, so that they compare equal
 * regardless of bucket layout.
 */
#include "util/gtl/dense_hashtable.h"

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "util/gtl/hashtable_common.h"
#include "util/gtl/packed_pair_table.h"

namespace zud {
namespace gtl {
namespace {

using ::testing::ElementsAre;

struct PairKey {
  uint32_t a;
  uint32_t b;
  friend bool operator==(const PairKey&, const PairKey&) = default;
  // Orders by a, then b, which std::map needs in Contents and Sorted.
  friend bool operator<(const PairKey& x, const PairKey& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  }
};

// Deliberately poor, so that probe sequences collide and wrap.
struct WeakHash {
  // Different keys can share a hash: {0, 31} and {1, 0} both give 31.
  size_t operator()(const PairKey& k) const { return k.a * 31u + k.b; }
};
// Hashes keys for the std::unordered_map used as reference; it affects that map's iteration order,
// which Sorted removes, but not its contents.
struct StdHash {
  size_t operator()(const PairKey& k) const { return k.a * 31u + k.b; }
};
// Sends every key to bucket 5, so that insertion order shows the probe positions.
struct FixedHash {
  size_t operator()(const PairKey&) const { return 5; }
};

// Reserved markers, which must differ from each other. Outside the death tests, the keys used keep
// a far below UINT32_MAX and so never meet them.
constexpr PairKey kEmpty{UINT32_MAX, UINT32_MAX};
constexpr PairKey kDeleted{UINT32_MAX, UINT32_MAX - 1};
constexpr uint32_t kDefault = 0xFFFFFFFF;

template <typename H = WeakHash>
using Table = dense_hashtable<PairKey, uint32_t, H>;

// Registers both markers; call it before the first insertion or erasure, as the table dies on
// erasing without a deleted key.
template <typename H>
void MakeUsable(Table<H>* t) {
  t->set_empty_key(kEmpty);
  t->set_deleted_key(kDeleted);
}

// Walks the table by its own iterator. A failed emplace means that iteration produced the same key
// twice, which a plain copy into a map would hide.
std::map<PairKey, uint32_t> Contents(const Table<>& t) {
  std::map<PairKey, uint32_t> out;
  for (const auto& b : t) EXPECT_TRUE(out.emplace(b.key, b.value).second) << "visited twice";
  return out;
}

std::map<PairKey, uint32_t> Sorted(const std::unordered_map<PairKey, uint32_t, StdHash>& m) {
  return std::map<PairKey, uint32_t>(m.begin(), m.end());
}

TEST(MinBucketsTest, DoublesFromFourUntilElementsFitAndWantedIsReached) {
  const struct {
    size_t num_elts;
    size_t wanted;
    float enlarge;
    size_t buckets;
  } cases[] = {
      {8192, 0, 0.8f, 16384},
      {2, 0, 0.8f, 4},
      {3, 0, 0.8f, 8},  // 3 is not below the truncated 3.2
      {0, 100, 0.8f, 128},
      {0, 0, 0.8f, 4},
      {24, 0, 0.8f, 32},  // 32 × 0.8 truncates to 25
      {25, 0, 0.8f, 64},
      {1, 0, 0.5f, 4},
      {2, 0, 0.5f, 8},
      {0, size_t{1} << 63, 0.8f, size_t{1} << 63},  // the largest count that can be reached
  };
  // For {3, 0, 0.8}: 4 buckets allow 3 and 3 is not below 3, so the count doubles; 8 buckets allow
  // 6, and the result is 8.
  for (const auto& c : cases) {
    EXPECT_EQ(MinBuckets(c.num_elts, c.wanted, c.enlarge), c.buckets)
        << c.num_elts << " " << c.wanted << " " << c.enlarge;
  }
}

TEST(DenseHashtableTest, SizedForExpectedItemsAndDefaultValueForNewKeys) {
  Table<> t(8192, 0.8f, 0.32f, kDefault);
  EXPECT_EQ(t.bucket_count(), 16384u);
  MakeUsable(&t);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((t[{1, 2}]), kDefault);
  t[{1, 2}] = 7;
  EXPECT_EQ(t.find({1, 2})->value, 7u);
  // The halves are not interchangeable: {2, 1} is another key than {1, 2}.
  EXPECT_EQ(t.find({2, 1}), t.end());
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.num_table_copies(), 0);
}

TEST(PackedPairTableTest, StartsAt16384BucketsAndGrowsPastTheEnlargeThreshold) {
  PackedPairTable t = NewPackedPairTable();
  EXPECT_EQ(t.bucket_count(), 16384u);
  t.set_empty_key({UINT32_MAX, UINT32_MAX});
  t.set_deleted_key({UINT32_MAX, UINT32_MAX - 1});
  // 16,384 × 0.8 = 13,107 elements fit; the next one doubles the table.
  for (uint32_t i = 0; i < 13107; ++i) t[{i, i ^ 0x5555}] = i;
  EXPECT_EQ(t.bucket_count(), 16384u);
  // {7, 8} is new, since the loop stored 7 with 7 ^ 0x5555 = 0x5552. The subscript therefore
  // inserts element 13,108, which triggers the growth.
  EXPECT_EQ((t[{7, 8}]), kPackedPairDefault);
  EXPECT_EQ(t.bucket_count(), 32768u);
  // Every entry must survive the move to the larger table with its value.
  for (uint32_t i = 0; i < 13107; ++i) {
    auto it = t.find({i, i ^ 0x5555});
    ASSERT_NE(it, t.end());
    ASSERT_EQ(it->value, i);
  }
}

TEST(DenseHashtableTest, ProbesAtTriangularOffsets) {
  // Four expected items need 8 buckets, because 4 buckets allow only 3. Eight allow 6, so the four
  // insertions below cause no resize that would move entries.
  Table<FixedHash> t(4, 0.8f, 0.32f, kDefault);
  ASSERT_EQ(t.bucket_count(), 8u);
  MakeUsable(&t);
  for (uint32_t i = 1; i <= 4; ++i) t[{i, 0}] = i;
  // Positions 5, 6, 8 & 7 = 0 and 0 + 3 = 3; iteration runs in bucket order.
  std::vector<uint32_t> order;
  // Values 1 to 4 land in buckets 5, 6, 0 and 3, so walking up from bucket 0 yields 3, 4, 1, 2.
  for (const auto& b : t) order.push_back(b.value);
  EXPECT_THAT(order, ElementsAre(3, 4, 1, 2));
}

TEST(DenseHashtableTest, ReinsertingAnErasedKeyReusesItsBucket) {
  Table<> t(0, 0.8f, 0.32f, kDefault);
  MakeUsable(&t);
  // {3, 4} hashes to 97 and {5, 6} to 161, both 1 modulo 4, so they compete for one of the 4
  // buckets. The lookup for the reinsertion must probe past the erased bucket before it may reuse
  // it.
  uint32_t* first = &t[{3, 4}];
  t[{5, 6}] = 1;
  EXPECT_EQ(t.erase({3, 4}), 1u);
  EXPECT_EQ(t.erase({3, 4}), 0u);
  EXPECT_EQ(t.num_deleted(), 1u);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.find({3, 4}), t.end());
  uint32_t* again = &t[{3, 4}];
  // Comparing addresses is meaningful only because two entries stay within the limit of 3, so the
  // bucket array is not replaced in between.
  EXPECT_EQ(again, first);
  EXPECT_EQ(*again, kDefault);
  EXPECT_EQ(t.num_deleted(), 0u);
  EXPECT_EQ(t.size(), 2u);
}

// insert_absent of new keys leaves, bucket for bucket, the table that find_or_insert leaves:
// through growth from the smallest size, after a clear, and with erased buckets about.
TEST(DenseHashtableTest, InsertAbsentLeavesTheTableOfFindOrInsert) {
  std::mt19937 random(17);
  Table<> general(0, 0.8f, 0.32f, kDefault);
  Table<> absent(0, 0.8f, 0.32f, kDefault);
  MakeUsable(&general);
  MakeUsable(&absent);
  // Compares entries in iteration order without sorting, so a different placement shows even when
  // the contents agree. A failing ASSERT leaves only this lambda, not the test.
  auto same = [&]() {
    ASSERT_EQ(general.bucket_count(), absent.bucket_count());
    ASSERT_EQ(general.num_table_copies(), absent.num_table_copies());
    std::vector<std::pair<PairKey, uint32_t>> a, b;
    for (const auto& e : general) a.push_back({e.key, e.value});
    for (const auto& e : absent) b.push_back({e.key, e.value});
    EXPECT_EQ(a, b);
  };
  // Never reset, so keys inserted after the clear differ from all earlier ones, as insert_absent
  // requires of its keys.
  uint32_t next = 0;
  std::vector<PairKey> keys;
  auto insert = [&](int count) {
    for (int i = 0; i < count; ++i, ++next) {
      // Distinct keys: 7919 is prime to 100003.
      const PairKey key{next * 7919u % 100003u, static_cast<uint32_t>(random() % 3)};
      keys.push_back(key);
      general[key] = next;
      absent.insert_absent(key, next);
    }
  };
  // 700 entries exceed the 409 that 512 buckets allow, so both tables have to grow to 1,024.
  insert(700);
  same();
  general.clear();
  absent.clear();
  insert(300);
  same();
  // Erases the first 50 of the 300 keys inserted since the clear; older keys are still listed in
  // the vector but no longer in the tables.
  for (size_t i = keys.size() - 300; i < keys.size() - 250; ++i) {
    EXPECT_EQ(general.erase(keys[i]), 1u);
    EXPECT_EQ(absent.erase(keys[i]), 1u);
  }
  // 300 entries occupy 512 buckets, and 100 more stay within the limit of 409 even with erased
  // ones counted. No rebuild removes the erased buckets first, so the insertions run among them.
  insert(100);
  same();
}

TEST(DenseHashtableTest, ResizesByLiveEntriesNotErasedOnes) {
  const struct {
    const char* name;
    uint32_t inserted;
    uint32_t erased;
    size_t buckets_after_one_more;
    int copies;
  } cases[] = {
      {"full table doubles", 51, 0, 128, 1},
      {"erased buckets are dropped in place", 51, 30, 64, 1},
      {"below the enlarge threshold nothing moves", 50, 0, 64, 0},
      {"few live entries shrink", 40, 35, 32, 1},
      {"live entries at the shrink threshold stay", 40, 20, 64, 0},
  };
  // With 51 inserted and 30 erased, the next insertion finds the table full, but only 21 entries
  // are live. That is not below the shrink threshold of 20, so the table is rebuilt at 64 buckets
  // instead of doubling.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table<> t(40, 0.8f, 0.32f, kDefault);  // 64 buckets: enlarge at 51, shrink below 20
    ASSERT_EQ(t.bucket_count(), 64u);
    MakeUsable(&t);
    for (uint32_t i = 0; i < c.inserted; ++i) t[{i, 1}] = i;
    ASSERT_EQ(t.bucket_count(), 64u);
    for (uint32_t i = 0; i < c.erased; ++i) t.erase({i, 1});
    // Key 1000 lies above every inserted index, so this is a true insertion, the point at which
    // the case's resize must have happened.
    t[{1000, 1}] = 1000;
    EXPECT_EQ(t.bucket_count(), c.buckets_after_one_more);
    EXPECT_EQ(t.num_table_copies(), c.copies);
    EXPECT_EQ(t.size(), c.inserted - c.erased + 1);
    // A rebuild copies only live entries, so erased buckets remain only where no copy was made.
    EXPECT_EQ(t.num_deleted(), c.copies > 0 ? 0u : c.erased);
    for (uint32_t i = c.erased; i < c.inserted; ++i) {
      auto it = t.find({i, 1});
      ASSERT_NE(it, t.end()) << i;
      EXPECT_EQ(it->value, i);
    }
  }
}

TEST(DenseHashtableTest, RandomOperationsMatchUnorderedMap) {
  // Small key ranges make hits and reinsertions frequent: 40 values of a with 3 of b give 120
  // keys. Each shrink factor is below half its enlarge factor, so a table just halved is not
  // already full.
  const struct {
    float enlarge;
    float shrink;
    uint32_t key_range;
  } configs[] = {{0.8f, 0.32f, 40}, {0.8f, 0.32f, 3000}, {0.5f, 0.2f, 500}, {0.95f, 0.4f, 200}};
  for (const auto& config : configs) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << "enlarge " << config.enlarge << " range "
                                      << config.key_range << " seed " << seed);
      std::mt19937 rng(seed);
      Table<> t(0, config.enlarge, config.shrink, kDefault);
      MakeUsable(&t);
      std::unordered_map<PairKey, uint32_t, StdHash> oracle;
      for (int step = 0; step < 20000; ++step) {
        const PairKey key{static_cast<uint32_t>(rng() % config.key_range),
                          static_cast<uint32_t>(rng() % 3)};
        // Of ten draws, four assign, three erase, two look up and one reads through the subscript.
        const uint32_t op = rng() % 10;
        if (op < 4) {
          const uint32_t v = rng();
          t[key] = v;
          oracle[key] = v;
        } else if (op < 7) {
          ASSERT_EQ(t.erase(key), oracle.erase(key));
        } else if (op < 9) {
          auto it = t.find(key);
          auto expected = oracle.find(key);
          ASSERT_EQ(it == t.end(), expected == oracle.end());
          if (it != t.end()) {
            ASSERT_EQ(it->value, expected->second);
          }
        } else {
          // Subscript of an absent key inserts the default value.
          const bool absent = oracle.count(key) == 0;
          const uint32_t v = t[key];
          if (absent) {
            ASSERT_EQ(v, kDefault);
          }
          // emplace leaves an existing entry alone, so the reference changes only when the key was
          // absent, like the subscript.
          oracle.emplace(key, kDefault);
        }
        ASSERT_EQ(t.size(), oracle.size());
        const size_t n = t.bucket_count();
        ASSERT_EQ(n & (n - 1), 0u);
        ASSERT_GE(n, 4u);
        // The size is compared at each step, the full contents only every 2,000 steps, as that
        // copies both containers.
        if (step % 2000 == 0) {
          ASSERT_EQ(Contents(t), Sorted(oracle));
        }
      }
      EXPECT_EQ(Contents(t), Sorted(oracle));
      // Clearing returns to the minimum of 4 buckets but keeps the markers: the insertion below
      // works without setting them again.
      t.clear();
      EXPECT_EQ(t.size(), 0u);
      EXPECT_EQ(t.bucket_count(), 4u);
      EXPECT_EQ(t.begin(), t.end());
      t[{1, 1}] = 2;
      EXPECT_EQ(t.find({1, 1})->value, 2u);
    }
  }
}

TEST(DenseHashtableDeathTest, FatalRecords) {
  // No bucket count can hold SIZE_MAX elements, so the loop climbs to 2^63, where one more
  // doubling would overflow.
  EXPECT_DEATH(MinBuckets(std::numeric_limits<size_t>::max(), 0, 0.8f),
               "^native : hashtable_common.h:179 min_buckets: doubling of 9223372036854775808 "
               "overflows size_type.  initial=4 num_elts=18446744073709551615 enlarge=0.8\n$");
  EXPECT_DEATH(MinBuckets(0, (size_t{1} << 63) + 1, 0.8f),
               "hashtable_common.h:179 min_buckets: doubling of 9223372036854775808 overflows");
  // The count is the smallest whose product with 12 exceeds 64 bits: it wraps to 8, so a bare
  // multiplication would request a tiny block.
  EXPECT_DEATH(dense_internal::ReallocBucketsOrDie(nullptr, SIZE_MAX / 12 + 1, 12),
               "^native : densehashtable.h:1784 Check failed: retval != NULL failed to "
               "reallocate 1537228672809129302elements for ptr 0\n$");
  EXPECT_DEATH(
      {
        Table<> t(0, 0.8f, 0.32f);
        MakeUsable(&t);
        t[kEmpty] = 1;
      },
      "Check failed: !equal_\\(key, empty_key_\\)");
  // Without a registered deleted key, kDeleted is an ordinary key and its insertion succeeds; the
  // erase is what dies.
  EXPECT_DEATH(
      {
        Table<> t(0, 0.8f, 0.32f);
        t.set_empty_key(kEmpty);
        const PairKey key = kDeleted;
        t[key] = 1;
        t.erase(key);
      },
      "Check failed: use_deleted_");
}

}  // namespace
}  // namespace gtl
}  // namespace zud
