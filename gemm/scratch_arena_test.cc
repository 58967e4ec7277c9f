/*
 * Tests the arena's size arithmetic, storage reuse, alignment and abort paths, and the layout of
 * the accumulator block. Tests that commit in this process end with Decommit, because the arena's
 * destructor calls Release, which fails its check on a committed arena. Requests too large to
 * serve are committed inside death tests, so the abort ends a child process and not the test
 * program.
 */
#include "gemm/scratch_arena.h"

#include <cstdint>

#include "gtest/gtest.h"

// The allocation-failure test needs posix_memalign to fail rather than the sanitizer to stop.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace zud::gemm {
namespace {

TEST(ScratchArenaTest, ReservesWholeLinesAndCommitsThePowerOfTwoAbove) {
  ScratchArena arena;
  const ArenaHandle a = arena.Reserve(ArenaType::kUint8, 1);
  EXPECT_EQ(arena.reserved_bytes(), 64u);
  const ArenaHandle b = arena.Reserve(ArenaType::kUint8, 100);
  EXPECT_EQ(arena.reserved_bytes(), 192u);
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(b.index, 1);
  EXPECT_EQ(b.type, ArenaType::kUint8);
  arena.Commit();
  // 1 byte takes 64 and 100 bytes take 128, in total 192; the next power of two is 256.
  EXPECT_EQ(arena.capacity(), 256u);
  EXPECT_EQ(static_cast<uint8_t*>(arena.Pointer(b)) - static_cast<uint8_t*>(arena.Pointer(a)), 64);
  arena.Decommit();
}

TEST(ScratchArenaTest, SmallerCommitKeepsTheStorageAndDecommitAdvancesTheGeneration) {
  ScratchArena arena;
  arena.Reserve(ArenaType::kInt32, 1000);
  arena.Commit();
  const uint8_t* storage = arena.storage();
  // 1000 values are 4000 bytes, rounded up to 4032 and then to a capacity of 4096.
  EXPECT_EQ(arena.capacity(), 4096u);
  arena.Decommit();
  EXPECT_EQ(arena.generation(), 1);
  EXPECT_EQ(arena.block_count(), 0);
  const ArenaHandle h = arena.Reserve(ArenaType::kUint8, 10);
  EXPECT_EQ(h.generation, 1);
  arena.Commit();
  EXPECT_EQ(arena.storage(), storage);
  EXPECT_EQ(arena.capacity(), 4096u);
  arena.Decommit();
}

TEST(ScratchArenaTest, EveryBlockIsAlignedTo64Bytes) {
  ScratchArena arena;
  // Five blocks fill the arena to kMaxBlocks. They take 64, 320, 64, 512 and 64 bytes, so they
  // start at 0, 64, 384, 448 and 960.
  const int64_t counts[] = {3, 65, 1, 128, 7};
  ArenaHandle h[5];
  for (int i = 0; i < 5; ++i) {
    h[i] = arena.Reserve(i % 2 ? ArenaType::kInt32 : ArenaType::kUint8, counts[i]);
  }
  arena.Commit();
  for (const ArenaHandle& handle : h) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.Pointer(handle)) % 64, 0u);
  }
  arena.Decommit();
}

TEST(ScratchArenaTest, EmptyArenaCommitsWithoutStorage) {
  ScratchArena arena;
  arena.Commit();
  EXPECT_EQ(arena.capacity(), 0u);
  EXPECT_EQ(arena.storage(), nullptr);
  arena.Decommit();
}

TEST(ScratchArenaTest, PackedAccumulatorsViewIsColumnMajorWithStrideL2Rows) {
  ScratchArena arena;
  const BlockSizes sizes = BlockSizes::Choose(KernelShape::k12x8, 30, 20, 5, 1);
  // Must come before Commit, since the constructor reserves the block.
  PackedAccumulators acc(&arena, &sizes);
  arena.Commit();
  const auto view = acc.View();
  EXPECT_EQ(view.rows, sizes.l2_rows);
  EXPECT_EQ(view.cols, sizes.l2_cols);
  EXPECT_EQ(view.stride, sizes.l2_rows);
  EXPECT_EQ(&view(1, 2), acc.data() + 1 + 2 * sizes.l2_rows);
  EXPECT_GE(arena.reserved_bytes(), 4u * sizes.l2_rows * sizes.l2_cols);
  arena.Decommit();
}

using ScratchArenaDeathTest = ::testing::Test;

// In the first case the first reservation brings the total to 2^63, which still fits; the second
// reaches 2^64, sets the overflow flag and makes Commit abort.
TEST_F(ScratchArenaDeathTest, TotalsThatWrapOrCannotBeAllocatedAbort) {
  // 2^61 32-bit values are 2^63 bytes: a 32-bit product would have wrapped to 0.
  EXPECT_DEATH(
      {
        ScratchArena arena;
        arena.Reserve(ArenaType::kInt32, int64_t{1} << 61);
        arena.Reserve(ArenaType::kInt32, int64_t{1} << 61);
        arena.Commit();
      },
      "Vardex error: allocation failure");
  // 2^62 bytes do not overflow and are already a power of two, so this abort comes from the failed
  // allocation.
  EXPECT_DEATH(
      {
        ScratchArena arena;
        arena.Reserve(ArenaType::kUint8, int64_t{1} << 62);
        arena.Commit();
      },
      "Vardex error: allocation failure");
  // 2^30 values of 4 bytes wrap to 0 in 32 bits; here they are 4 GiB.
  ScratchArena arena;
  // Nothing is committed here, so the 4 GiB are counted but not allocated.
  arena.Reserve(ArenaType::kInt32, int64_t{1} << 30);
  EXPECT_EQ(arena.reserved_bytes(), uint64_t{1} << 32);
}

}  // namespace
}  // namespace zud::gemm
