/*
 * Checks RangeSet on fixed cases of adding, normalizing, selecting and rank translation, then
 * against a std::set on random input from a fixed seed. The fixed cases compare ranges() exactly,
 * so they pin how values are split into runs as well as which values are held.
 */
#include "offline/search/index/range_set.h"

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

using Ranges = std::vector<RangeSet::Range>;

TEST(RangeSetTest, AddOutOfOrderThenNormalize) {
  RangeSet set;
  for (uint32_t v : {5u, 6u, 7u, 3u}) set.Add(v);
  // 6 and 7 extend the run begun by 5, while 3 lies below its start and is appended as a run of
  // its own, which clears normalized().
  EXPECT_EQ(set.ranges(), (Ranges{{5, 3}, {3, 1}}));
  EXPECT_FALSE(set.normalized());
  set.Normalize();
  EXPECT_EQ(set.ranges(), (Ranges{{3, 1}, {5, 3}}));
  EXPECT_TRUE(set.normalized());
  // The last run is now {5, 3}, so 4 is appended out of order although it touches both runs;
  // Normalize then joins {3, 1}, {4, 1} and {5, 3}.
  set.Add(4);
  set.Normalize();
  EXPECT_EQ(set.ranges(), (Ranges{{3, 5}}));
}

TEST(RangeSetTest, AddRangeMergesTouchingAndOverlappingRuns) {
  struct Case {
    std::vector<RangeSet::Range> adds;
    Ranges expected;
    bool normalized;
  } cases[] = {
      {{{1, 3}, {4, 2}}, {{1, 5}}, true},           // touching ranges merge at once
      {{{1, 3}, {2, 1}}, {{1, 3}}, true},           // inside the last run
      {{{1, 3}, {8, 0}}, {{1, 3}}, true},           // length 0 adds nothing
      {{{1, 3}, {5, 2}}, {{1, 3}, {5, 2}}, true},   // a gap
      {{{10, 3}, {1, 2}}, {{10, 3}, {1, 2}}, false},
      {{{0xFFFFFFF0u, 0x20}}, {{0xFFFFFFF0u, 0x10}}, true},  // stops at 2^32 - 1
  };
  for (const Case& c : cases) {
    RangeSet set;
    for (const auto& r : c.adds) set.AddRange(r.start, r.length);
    EXPECT_EQ(set.ranges(), c.expected);
    EXPECT_EQ(set.normalized(), c.normalized);
  }
  // The exclusive end of this run is 2^32. The second Add finds the value inside the run only
  // because that end is kept in 64 bits.
  RangeSet top;
  top.Add(0xFFFFFFFFu);
  top.Add(0xFFFFFFFFu);
  EXPECT_EQ(top.ranges(), (Ranges{{0xFFFFFFFFu, 1}}));
}

// The three runs begin at ranks 0, 3 and 5 and hold nine values, so rank 2 with count 2 takes 12
// from the first run and 20 from the second.
TEST(RangeSetTest, Select) {
  RangeSet set;
  set.AddRange(10, 3);
  set.AddRange(20, 2);
  set.AddRange(30, 4);
  struct Case {
    uint32_t rank, count;
    Ranges expected;
  } cases[] = {
      {2, 2, {{12, 1}, {20, 1}}},
      {0, 0, {}},
      {0, 9, {{10, 3}, {20, 2}, {30, 4}}},
      {3, 6, {{20, 2}, {30, 4}}},
      {4, 3, {{21, 1}, {30, 2}}},
      {8, 5, {{33, 1}}},  // ranks past the end are not there
      {9, 1, {}},
  };
  for (const Case& c : cases) {
    RangeSet out;
    set.Select(c.rank, c.count, &out);
    EXPECT_EQ(out.ranges(), c.expected) << c.rank << " " << c.count;
  }
}

TEST(RangeSetTest, ForEachRankRun) {
  RangeSet set;
  set.AddRange(10, 3);
  set.AddRange(20, 5);
  RangeSet subset;
  subset.Add(21);
  subset.Add(11);  // out of order: the subset is normalized first
  subset.AddRange(22, 2);
  std::vector<uint64_t> calls;
  EXPECT_TRUE(set.ForEachRankRun(&subset, [&](uint64_t v) { calls.push_back(v); }));
  // The normalized subset is {11, 1} and {21, 3}. 11 has rank 1; 21 is one past the start of the
  // run whose first rank is 3, so its rank is 4.
  EXPECT_EQ(calls, (std::vector<uint64_t>{1 | (uint64_t{1} << 32), 4 | (uint64_t{3} << 32)}));

  RangeSet outside;
  outside.AddRange(12, 2);  // 13 is not in the set
  EXPECT_FALSE(set.ForEachRankRun(&outside, [](uint64_t) {}));
}

TEST(RangeSetTest, ClearLeavesAnEmptyNormalizedSet) {
  RangeSet set;
  set.Add(5);
  // Going below 5 clears normalized(), so the check after Clear shows that the flag is set again.
  set.Add(1);
  set.Clear();
  EXPECT_TRUE(set.empty());
  EXPECT_TRUE(set.normalized());
  set.Add(2);
  EXPECT_EQ(set.ranges(), (Ranges{{2, 1}}));
}

TEST(RangeSetTest, RandomAddsMatchStdSet) {
  std::mt19937 rng(11);
  for (int round = 0; round < 100; ++round) {
    RangeSet set;
    std::set<uint32_t> model;
    const int adds = 1 + static_cast<int>(rng() % 200);
    for (int i = 0; i < adds; ++i) {
      const uint32_t start = rng() % 1000;
      const uint32_t length = rng() % 4 == 0 ? rng() % 20 : 1;
      set.AddRange(start, length);
      // The model holds each value once and in ascending order, however many adds cover it, which
      // is what the flattened runs must equal.
      for (uint32_t v = start; v < start + length; ++v) model.insert(v);
    }
    set.BuildRankIndex();
    std::vector<uint32_t> values;
    uint32_t previous_end = 0;
    for (const auto& r : set.ranges()) {
      ASSERT_GT(r.length, 0u);
      if (!values.empty()) {
        ASSERT_GT(r.start, previous_end);  // neither overlapping nor touching
      }
      for (uint32_t v = r.start; v < r.start + r.length; ++v) values.push_back(v);
      previous_end = r.start + r.length;
    }
    ASSERT_EQ(values, std::vector<uint32_t>(model.begin(), model.end()));
    // Select of any window gives the values of those ranks.
    const uint32_t rank = rng() % values.size();
    // The window may be empty or reach the last rank but not pass it, so the expected slice stays
    // within values.
    const uint32_t count = rng() % (values.size() - rank + 1);
    RangeSet out;
    set.Select(rank, count, &out);
    std::vector<uint32_t> selected;
    for (const auto& r : out.ranges()) {
      for (uint32_t v = r.start; v < r.start + r.length; ++v) selected.push_back(v);
    }
    ASSERT_EQ(selected, std::vector<uint32_t>(values.begin() + rank,
                                              values.begin() + rank + count));
  }
}

}  // namespace
}  // namespace zud
