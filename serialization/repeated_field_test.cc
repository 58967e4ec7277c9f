/*
 * Checks the growth, storage reuse, merging and arena binding of RepeatedField. Capacities are
 * compared as exact numbers, so a change to the growth rule shows up here. Pointer comparisons on
 * data() tell kept storage from reallocated storage, and the death tests cover the fatal checks on
 * self-merge and on capacity.
 */
#include "serialization/repeated_field.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "serialization/arena.h"
#include "serialization/runtime_support.h"

namespace zud {
namespace {

TEST(RepeatedFieldTest, CapacityGrowthTable) {
  struct Case {
    int reserve_from;  // capacity reached by Reserve first (0: none)
    int reserve_to;
    int expected_capacity;
  };
  // The result is the largest of twice the old capacity, 4 and the request: 4 to 6 gives 8, while
  // 4 to 100 gives 100. The last two rows already fit, so the capacity neither grows nor shrinks.
  const Case cases[] = {
      {0, 1, 4}, {0, 4, 4}, {0, 5, 5}, {4, 5, 8}, {4, 6, 8}, {4, 100, 100}, {8, 9, 16},
      {100, 101, 200}, {4, 4, 4}, {4, 3, 4},
  };
  for (const Case& c : cases) {
    RepeatedField<int32_t> field;
    if (c.reserve_from > 0) field.Reserve(c.reserve_from);
    field.Reserve(c.reserve_to);
    EXPECT_EQ(field.Capacity(), c.expected_capacity) << c.reserve_from << "->" << c.reserve_to;
  }
}

TEST(RepeatedFieldTest, AddGrowsAtTheFirstFifthAndNinthElement) {
  RepeatedField<int64_t> field;
  std::vector<int> capacities;
  for (int i = 0; i < 9; ++i) {
    field.Add(i);
    capacities.push_back(field.Capacity());
  }
  // Growth happens when size equals capacity before an Add: at sizes 0, 4 and 8.
  EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(field.Get(i), i);
}

TEST(RepeatedFieldTest, ReserveWithinCapacityKeepsTheStorage) {
  RepeatedField<int32_t> field;
  field.Add(1);
  const int32_t* data = field.data();
  // The first Add already made room for 4, so 3 fits and pointers into the storage stay valid.
  field.Reserve(3);
  EXPECT_EQ(field.data(), data);
}

TEST(RepeatedFieldTest, NewSlotsReadAsZeroAndClearKeepsStorage) {
  RepeatedField<double> field;
  field.Add(1.5);
  field.Reserve(10);
  // Slot 5 lies past the size of 1 but inside the capacity of 10, so it can be read through
  // mutable_data. Reserve zeroes the new block before copying the old elements in.
  EXPECT_EQ(field.mutable_data()[5], 0.0);
  const double* data = field.data();
  field.Clear();
  EXPECT_EQ(field.size(), 0);
  EXPECT_EQ(field.Capacity(), 10);
  EXPECT_EQ(field.data(), data);
}

TEST(RepeatedFieldTest, MergeAppendsAndEmptyMergeAllocatesNothing) {
  RepeatedField<uint32_t> a, b, empty;
  a.MergeFrom(empty);
  // Merging an empty field returns before Reserve, so no block is created.
  EXPECT_EQ(a.data(), nullptr);
  a.Add(1);
  b.Add(2);
  b.Add(3);
  a.MergeFrom(b);
  ASSERT_EQ(a.size(), 3);
  EXPECT_EQ(a.Get(2), 3u);
  RepeatedField<uint32_t> copy(a);
  EXPECT_EQ(copy.size(), 3);
}

// The check comes first in MergeFrom, ahead of the early return for an empty source, so merging an
// empty field into itself is fatal too.
TEST(RepeatedFieldDeathTest, MergeIntoItselfIsFatal) {
  RepeatedField<int32_t> field;
  field.Add(1);
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        field.MergeFrom(field);
      },
      "CHECK failed: \\(&other\\) != \\(this\\): ");
}

TEST(RepeatedFieldDeathTest, CapacityOverflowIsFatal) {
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        internal::NextRepeatedCapacity(0, -1, SIZE_MAX);
      },
      "negative repeated field size");
  // Doubling past 2^31 - 1 takes only what is needed instead of wrapping.
  EXPECT_EQ(internal::NextRepeatedCapacity(0x40000000, 0x40000001, SIZE_MAX), 0x40000001);
  // Doubling 100 gives 200, above the limit of 150. The empty pattern matches any output, so only
  // the death itself is checked.
  EXPECT_DEATH(internal::NextRepeatedCapacity(100, 200, 150), "");
}

TEST(RepeatedFieldTest, ArenaFieldKeepsItsArenaAndStorageThere) {
  Arena arena;
  uint64_t before = arena.SpaceAllocated();
  {
    // The field gets a header-only block naming the arena, which is how GetArena can answer while
    // the capacity is still 0. The hundred Adds replace that block six times (4, 8, 16, 32, 64,
    // 128), and the arena pointer must be carried into each new one.
    RepeatedField<int32_t> field(&arena);
    EXPECT_EQ(field.GetArena(), &arena);
    EXPECT_EQ(field.Capacity(), 0);
    for (int i = 0; i < 100; ++i) field.Add(i);
    EXPECT_EQ(field.GetArena(), &arena);
    EXPECT_EQ(field.Get(99), 99);
  }
  // The storage stayed with the arena (ASan would report a free of arena memory otherwise).
  EXPECT_GT(arena.SpaceAllocated(), before);
  // Without an arena no header block is made, and GetArena reports null from the missing block.
  RepeatedField<int32_t> heap;
  EXPECT_EQ(heap.GetArena(), nullptr);
}

}  // namespace
}  // namespace zud
