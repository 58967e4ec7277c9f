/*
 * Pins down the arena's block sizes, cleanup order and per-thread blocks, using its public calls
 * and the snapshot from BlocksForTesting. The expected numbers rest on a 32-byte block header, a
 * 256-byte first block and rounding to 8 bytes, so a change to one of these means reworking them.
 * Cleanup cases destroy the arena first and then look at variables that outlive it. Fatal cases
 * run as death tests, where a child process dies instead of the test runner.
 */
#include "serialization/arena.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(ArenaTest, SizesRoundUpToEightAndZeroTakesNothing) {
  Arena arena;
  char* a = static_cast<char*>(arena.AllocateAligned(1));
  char* b = static_cast<char*>(arena.AllocateAligned(0));
  char* c = static_cast<char*>(arena.AllocateAligned(9));
  char* d = static_cast<char*>(arena.AllocateAligned(8));
  // The request for 1 byte takes 8, the one for 0 takes none so that b and c are the same address,
  // and the one for 9 takes 16.
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - b, 0);
  EXPECT_EQ(d - c, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
}

TEST(ArenaTest, FirstSmallAllocationMakesAStartBlockThatIsHeadAndHint) {
  Arena arena;
  arena.AllocateAligned(16);
  std::vector<Arena::BlockInfo> blocks = arena.BlocksForTesting();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].size, 256u);
  // The position counts from the start of the block: 32 bytes of header plus the 16 requested.
  EXPECT_EQ(blocks[0].pos, 48u);
  EXPECT_TRUE(blocks[0].owned_by_this_thread);
  EXPECT_TRUE(blocks[0].is_hint);
}

TEST(ArenaTest, OversizedFirstAllocationGetsAFullBlockOfItsOwn) {
  Arena arena;
  // 300 rounds up to 304; the block is exactly that plus the header.
  arena.AllocateAligned(300);
  std::vector<Arena::BlockInfo> blocks = arena.BlocksForTesting();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].size, 336u);
  // Position equal to size means the block is full from the start, so it needs neither an owner
  // nor a place as the hint.
  EXPECT_EQ(blocks[0].pos, 336u);
  EXPECT_FALSE(blocks[0].has_owner);
  EXPECT_FALSE(blocks[0].is_hint);
  arena.AllocateAligned(8);
  blocks = arena.BlocksForTesting();
  ASSERT_EQ(blocks.size(), 2u);
  // The oversized block does not count towards the doubling: the next small request still opens a
  // 256-byte block, listed first, with its position at 32 + 8 = 40.
  EXPECT_EQ(blocks[0].size, 256u);
  EXPECT_EQ(blocks[0].pos, 40u);
}

TEST(ArenaTest, BlocksDoubleUpToTheMaximum) {
  Arena arena;
  // Each request fills the rest of the current block exactly, so the next one needs a new
  // block: 256, 512, ..., 8192, 8192.
  const size_t expected[] = {256, 512, 1024, 2048, 4096, 8192, 8192};
  for (size_t size : expected) {
    // For the first block this asks for 256 - 32 = 224 bytes, which with the header makes 256.
    arena.AllocateAligned(size - Arena::kHeaderSize);
    std::vector<Arena::BlockInfo> blocks = arena.BlocksForTesting();
    EXPECT_EQ(blocks[0].size, size);
    EXPECT_EQ(blocks[0].pos, size);
  }
  EXPECT_EQ(arena.SpaceAllocated(), 256u + 512 + 1024 + 2048 + 4096 + 8192 + 8192);
}

// A cleanup function receives only its void pointer, so it finds the running test's log through
// this global. The test must set it before the arena is destroyed.
std::vector<std::string>* cleanup_log = nullptr;
void LogCleanup(void* name) { cleanup_log->push_back(static_cast<const char*>(name)); }

// The reset hook writes element 0 and the destruction hook element 1, so the test can tell that
// both ran.
uint64_t hook_bytes[2];
// The returned pointer is the cookie that the two later hooks receive. The address of the array
// equals that of its first element, so their cast to uint64_t* reaches element 0.
void* InitHook(Arena*) { return &hook_bytes; }
void ResetHook(Arena*, void* cookie, uint64_t bytes) { static_cast<uint64_t*>(cookie)[0] = bytes; }
void DestructionHook(Arena*, void* cookie, uint64_t bytes) {
  static_cast<uint64_t*>(cookie)[1] = bytes;
}

TEST(ArenaTest, CleanupsRunNewestFirstAndHooksSeeTheTotal) {
  std::vector<std::string> log;
  cleanup_log = &log;
  static char a[] = "A", b[] = "B", c[] = "C";
  // Declared outside the inner block, like the log, because the checks run after the arena is
  // gone.
  uint64_t total;
  {
    ArenaOptions options;
    options.on_arena_init = &InitHook;
    options.on_arena_reset = &ResetHook;
    options.on_arena_destruction = &DestructionHook;
    Arena arena(options);
    arena.AddCleanup(a, &LogCleanup);
    arena.AddCleanup(b, &LogCleanup);
    // 1000 is already a multiple of 8, so with its header this block takes 1032 bytes.
    arena.AllocateAligned(1000);
    arena.AddCleanup(c, &LogCleanup);
    total = arena.SpaceAllocated();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(hook_bytes[0], total);
  EXPECT_EQ(hook_bytes[1], total);
  // The start block, then the 1000-byte request in a block of its own; the last cleanup node
  // still fits the start block.
  EXPECT_EQ(total, 256u + 1032u);
}

TEST(ArenaTest, OwnedObjectsAndStringsAreDestroyed) {
  struct Counted {
    explicit Counted(int* count) : count(count) {}
    ~Counted() { ++*count; }
    int* count;
  };
  int destroyed = 0;
  {
    Arena arena;
    arena.Own(new Counted(&destroyed));
    // A null object must be accepted and add nothing, so the count below stays at 1.
    arena.Own(static_cast<Counted*>(nullptr));
    std::string* s = Arena::CreateString(&arena);
    s->assign(1000, 'x');  // heap memory the string's destructor must free (ASan checks)
  }
  EXPECT_EQ(destroyed, 1);
  // Without an arena the string is a plain heap object that the caller deletes.
  std::string* heap = Arena::CreateString(nullptr);
  delete heap;
}

TEST(ArenaTest, CallerOwnedInitialBlockIsUsedFirstAndNotFreed) {
  alignas(8) static char block[128];
  ArenaOptions options;
  options.initial_block = block;
  options.initial_block_size = sizeof(block);
  Arena arena(options);
  char* p = static_cast<char*>(arena.AllocateAligned(16));
  // The header is placed inside the caller's memory. It takes 32 of the 128 bytes and the request
  // 16, which leaves 80.
  EXPECT_EQ(p, block + Arena::kHeaderSize);
  arena.AllocateAligned(200);  // does not fit: a block of its own
  EXPECT_EQ(arena.BlocksForTesting().size(), 2u);
}

TEST(ArenaDeathTest, InitialBlockSmallerThanItsHeaderIsFatal) {
  alignas(8) static char block[16];
  // The log handler is set inside the statement, so the change stays in the child process and the
  // message goes to stderr, where the pattern is matched.
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        ArenaOptions options;
        options.initial_block = block;
        options.initial_block_size = sizeof(block);
        Arena arena(options);
      },
      "CHECK failed: \\(options_.initial_block_size\\) >= \\(sizeof\\(Block\\)\\): : Initial "
      "block size too small for header.");
}

TEST(ArenaDeathTest, RequestsWhoseBlockSizeWouldOverflowAreFatal) {
  Arena arena;
  // With a 64-bit size_t this rounds up to SIZE_MAX - 7, and adding the 32-byte header would wrap
  // round to 24.
  EXPECT_DEATH(arena.AllocateAligned(SIZE_MAX - 8), "");
  // The element count fits in size_t, but multiplied by 8 bytes it comes to about twice SIZE_MAX.
  EXPECT_DEATH(Arena::CreateArray<uint64_t>(&arena, SIZE_MAX / 4), "");
}

void* FailingAlloc(size_t) { return nullptr; }

TEST(ArenaDeathTest, FailedBlockAllocationIsFatal) {
  ArenaOptions options;
  options.block_alloc = &FailingAlloc;
  Arena arena(options);
  // The arena is built outside the death statement, so the case relies on construction not asking
  // for a block.
  EXPECT_DEATH(arena.AllocateAligned(8), "");
}

TEST(ArenaTest, ThreadsAllocateFromTheirOwnBlocks) {
  Arena arena;
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Holds the number of the next allocation over all threads. Thread 1 in round 2 waits for 2 * 4
  // + 1 = 9, allocates, and moves the value to 10 for thread 2.
  std::atomic<int> turn{0};
  std::vector<std::vector<uintptr_t>> addresses(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Take turns so that the threads interleave allocation by allocation.
        while (turn.load(std::memory_order_acquire) != round * kThreads + t) {
          std::this_thread::yield();
        }
        auto* p = static_cast<uint64_t*>(arena.AllocateAligned(24));
        p[0] = p[1] = p[2] = t;
        addresses[t].push_back(reinterpret_cast<uintptr_t>(p));
        turn.fetch_add(1, std::memory_order_release);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Within one thread, consecutive allocations from one block are adjacent: with 24-byte
  // requests a 256-byte block holds 9, so most neighbours are 24 bytes apart even though the
  // threads interleaved.
  for (int t = 0; t < kThreads; ++t) {
    // Even if all blocks held only 9 requests, 200 allocations would need 23 blocks. That gives 22
    // breaks and 177 adjacent pairs, above the bar of 150, and larger blocks give fewer breaks.
    int adjacent = 0;
    for (int i = 1; i < kRounds; ++i) adjacent += addresses[t][i] - addresses[t][i - 1] == 24;
    EXPECT_GT(adjacent, kRounds * 3 / 4) << t;
  }
  // No block was handed to two threads: every allocation still holds its writer's mark.
  for (int t = 0; t < kThreads; ++t) {
    for (uintptr_t address : addresses[t]) {
      EXPECT_EQ(reinterpret_cast<uint64_t*>(address)[2], static_cast<uint64_t>(t));
    }
  }
}

TEST(ArenaTest, ConcurrentAllocationAndCleanupRegistration) {
  auto arena = std::make_unique<Arena>();
  std::atomic<int> cleanups{0};
  // The cleanup must be a plain function pointer, so its lambda cannot capture the local counter
  // and reaches it through this static pointer.
  static std::atomic<int>* counter;
  counter = &cleanups;
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 1000; ++i) {
          // Sizes run from 0 to 99, which mixes empty and unrounded requests with the cleanup
          // nodes.
          arena->AllocateAligned(i % 100);
          arena->AddCleanup(nullptr, [](void*) { counter->fetch_add(1); });
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }
  // Destroyed only after all threads have joined, since no thread may still be allocating. Each of
  // the 4 * 1000 cleanups must then have run exactly once.
  arena.reset();
  EXPECT_EQ(cleanups.load(), 4000);
}

}  // namespace
}  // namespace zud
