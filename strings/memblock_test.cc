/*
 * Checks memory blocks over their whole life: shrinking the view, locking pages in pieces,
 * prefaulting, and sharing loaded blocks through a cache. Where lock results matter, a test builds
 * a block over a FakePageLocker, runs Lock, Prefault or Unlock, and compares the recorded calls
 * with the expected ones. The fake is declared before the blocks that point to it, so it outlives
 * their destructors. The cache tests look blocks up through LookupOrLoadBlock or insert one by
 * hand, then read the cache counters while holding the state's mutex.
 */
#include "strings/memblock.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "strings/memblock_cache.h"

namespace zud {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr size_t kPage = 4096;
constexpr size_t kAll = std::numeric_limits<size_t>::max();

// Records every call; the lock policy decides each lock's result from its index and length.
class FakePageLocker : public PageLocker {
 public:
  struct Call {
    bool lock;
    const void* address;
    size_t length;
  };

  int Lock(const void* address, size_t length) const override {
    calls.push_back({true, address, length});
    // The index grows only while a policy is set, so it counts locks from the moment the policy is
    // installed. Without a policy each lock succeeds.
    return lock_policy ? lock_policy(lock_calls++, length) : 0;
  }
  int Unlock(const void* address, size_t length) const override {
    calls.push_back({false, address, length});
    return unlock_result;
  }
  size_t PageSize() const override { return kPage; }

  // Failed attempts are included. The division drops a partial page, so a lock of 10 * 4096 + 5
  // bytes counts as 10.
  std::vector<size_t> LockLengthsInPages() const {
    std::vector<size_t> out;
    for (const Call& c : calls) {
      if (c.lock) out.push_back(c.length / kPage);
    }
    return out;
  }
  std::vector<size_t> UnlockLengths() const {
    std::vector<size_t> out;
    for (const Call& c : calls) {
      if (!c.lock) out.push_back(c.length);
    }
    return out;
  }

  std::function<int(int index, size_t length)> lock_policy;
  int unlock_result = 0;
  mutable int lock_calls = 0;
  mutable std::vector<Call> calls;
};

// The suffix is cut from what the prefix left: {2, 1} turns "abcdef" into "cdef" and then "cde".
// Cutting the whole length is allowed and leaves an empty view.
TEST(MemBlockTest, RemovePrefixAndSuffixShrinkTheView) {
  const struct {
    size_t prefix;
    size_t suffix;
    const char* visible;
  } cases[] = {{0, 0, "abcdef"}, {2, 1, "cde"}, {6, 0, ""}, {0, 6, ""}, {3, 3, ""}};
  for (const auto& c : cases) {
    StringMemBlock block("abcdef");
    block.remove_prefix(c.prefix);
    block.remove_suffix(c.suffix);
    EXPECT_EQ(std::string(block.data(), block.length()), c.visible);
    EXPECT_EQ(block.footprint(), std::make_pair(uint32_t{0xFFFFFFFF}, size_t{6 + 48}));
  }
}

TEST(MemBlockDeathTest, RemovingMoreThanTheLengthIsFatal) {
  StringMemBlock block("abc");
  // The statement runs in a child process, so the block in this process keeps its three bytes for
  // the checks that follow.
  EXPECT_DEATH(block.remove_prefix(4),
               "^native : memblock.cc:32 Check failed: n <= length\\(\\) \n$");
  EXPECT_DEATH(block.remove_suffix(4),
               "^native : memblock.cc:38 Check failed: n <= length\\(\\) \n$");
  block.remove_prefix(1);
  EXPECT_DEATH(block.remove_suffix(3), "memblock.cc:38 Check failed: n <= length\\(\\) ");
}

constexpr int kNoFailure = -1;

// With retry, ENOMEM makes the next attempt nine tenths of the last, rounded up to a page: 100,
// 90, 81, then 72.9 becomes 73. After nine smaller attempts fail, locking stops. Pieces locked
// earlier then stay locked and the result is true, as in the row that ends with 60 pages; with
// nothing locked it is false. Without retry, or on another error, the earlier pieces are unlocked
// and the result is false.
TEST(MemBlockTest, LockPiecesAndRetries) {
  const struct {
    const char* name;
    size_t bytes;
    bool retry;
    size_t chunk;
    size_t limit;
    int fail_from_call;       // locks from this index on fail with `error`, unless `fail_above`
    size_t fail_above_pages;  // non-zero: only locks longer than this many pages fail
    int error;
    bool result;
    size_t locked;
    // Pieces in the order they were tried, failed ones included: in the row with a 50-page bound,
    // 100 down to 54 fail, then 49 + 49 + 2 lock all 100 pages.
    std::vector<size_t> lock_pages;
    std::vector<size_t> unlock_lengths;
  } cases[] = {
      // clang-format off
      {"limit 0 locks nothing", 10 * kPage, false, 0, 0, kNoFailure, 0, 0, true, 0, {}, {}},
      {"shorter than a page", kPage - 1, false, 0, kAll, kNoFailure, 0, 0, true, 0, {}, {}},
      {"one piece", 10 * kPage, false, 0, kAll, kNoFailure, 0, 0, true, 10 * kPage, {10}, {}},
      {"a partial last page rides in the piece", 10 * kPage + 5, false, 0, kAll, kNoFailure, 0, 0,
       true, 10 * kPage + 5, {10}, {}},
      {"chunk rounded up to pages", 10 * kPage, false, 5000, kAll, kNoFailure, 0, 0, true,
       10 * kPage, {2, 2, 2, 2, 2}, {}},
      {"limit below the length", 10 * kPage, false, 0, 3 * kPage, kNoFailure, 0, 0, true,
       3 * kPage, {3}, {}},
      {"limit equal to the length", 10 * kPage, false, 0, 10 * kPage, kNoFailure, 0, 0, true,
       10 * kPage, {10}, {}},
      {"failure without retry unlocks", 10 * kPage, false, 4 * kPage, kAll, 1, 0, ENOMEM, false, 0,
       {4, 4}, {4 * kPage}},
      {"other errors are not retried", 10 * kPage, true, 4 * kPage, kAll, 1, 0, EPERM, false, 0,
       {4, 4}, {4 * kPage}},
      {"ENOMEM shrinks 9 times then gives up", 100 * kPage, true, 0, kAll, 0, 0, ENOMEM, false, 0,
       {100, 90, 81, 73, 66, 60, 54, 49, 45, 41}, {}},
      {"ENOMEM until the piece fits", 100 * kPage, true, 0, kAll, 0, 50, ENOMEM, true, 100 * kPage,
       {100, 90, 81, 73, 66, 60, 54, 49, 49, 2}, {}},
      {"giving up keeps what is locked", 100 * kPage, true, 20 * kPage, kAll, 3, 0, ENOMEM, true,
       60 * kPage, {20, 20, 20, 20, 18, 17, 16, 15, 14, 13, 12, 11, 10}, {}},
      {"no retry below 10 pages", 9 * kPage, true, 0, kAll, 0, 0, ENOMEM, false, 0, {9}, {}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePageLocker locker;
    locker.lock_policy = [&c](int index, size_t length) {
      if (c.fail_from_call == kNoFailure || index < c.fail_from_call) return 0;
      if (c.fail_above_pages != 0 && length <= c.fail_above_pages * kPage) return 0;
      return c.error;
    };
    StringMemBlock block(std::string(c.bytes, 'x'), &locker);
    EXPECT_EQ(block.Lock(c.retry, c.chunk, c.limit), c.result);
    EXPECT_EQ(block.locked_bytes(), c.locked);
    EXPECT_THAT(locker.LockLengthsInPages(), ElementsAreArray(c.lock_pages));
    EXPECT_THAT(locker.UnlockLengths(), ElementsAreArray(c.unlock_lengths));
    if (!locker.calls.empty()) {
      EXPECT_EQ(locker.calls[0].address, block.data());
    }
  }
}

TEST(MemBlockTest, EveryKindUnlocksWhenDestroyed) {
  FakePageLocker locker;
  const std::string bytes(3 * kPage, 'b');
  std::vector<std::unique_ptr<MemBlock>> blocks;
  blocks.push_back(std::make_unique<StringMemBlock>(bytes, &locker));
  blocks.push_back(std::make_unique<BorrowedMemBlock>(bytes.data(), bytes.size(), &locker));
  auto shared = std::make_shared<std::string>(bytes);
  blocks.push_back(
      std::make_unique<SharedMemBlock>(shared, shared->data(), shared->size(), &locker));
  blocks.push_back(std::make_unique<SharedMemBlockWithCompanion<std::string>>(
      shared, std::make_unique<std::string>("companion"), shared->data(), shared->size(), &locker));
  for (auto& block : blocks) {
    ASSERT_TRUE(block->Lock(false, 0, kAll));
    // Read before the prefix goes, because data() then moves on by a page while the unlock must
    // start at the old address.
    const void* base = block->data();
    block->remove_prefix(kPage);  // the unlock still covers the storage from its start
    // Drops the recorded lock, so the one call left after the reset is the destructor's unlock.
    locker.calls.clear();
    block.reset();
    ASSERT_EQ(locker.calls.size(), 1u);
    EXPECT_FALSE(locker.calls[0].lock);
    EXPECT_EQ(locker.calls[0].address, base);
    EXPECT_EQ(locker.calls[0].length, 3 * kPage);
  }
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(MemBlockTest, PrefaultLocksAndUnlocksOnlyWhenNothingIsLocked) {
  const struct {
    const char* name;
    bool lock_first;
    int lock_error;
    std::vector<size_t> lock_pages;
    std::vector<size_t> unlock_lengths;
  } cases[] = {
      {"brings the pages in", false, 0, {5}, {5 * kPage}},
      {"a failed lock is ignored", false, ENOMEM, {5}, {}},
      {"nothing while locked", true, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePageLocker locker;
    StringMemBlock block(std::string(5 * kPage, 'p'), &locker);
    if (c.lock_first) {
      ASSERT_TRUE(block.Lock(false, 0, kAll));
      locker.calls.clear();
    }
    // Installed after the optional first lock, so that lock succeeds and the error reaches only
    // the one made by Prefault.
    locker.lock_policy = [&c](int, size_t) { return c.lock_error; };
    block.Prefault();
    EXPECT_THAT(locker.LockLengthsInPages(), ElementsAreArray(c.lock_pages));
    EXPECT_THAT(locker.UnlockLengths(), ElementsAreArray(c.unlock_lengths));
    EXPECT_EQ(block.locked_bytes(), c.lock_first ? 5 * kPage : 0);
    block.Unlock();
  }
}

// The block addresses are invented to give the messages a known pointer; the fake locker only
// records them. Lengths print in bytes: 2 * 4096 = 8192 and 3 * 4096 = 12288.
TEST(MemBlockDeathTest, FailedUnlockIsFatal) {
  FakePageLocker locker;
  locker.unlock_result = ENOMEM;
  EXPECT_DEATH(
      {
        BorrowedMemBlock block(reinterpret_cast<const char*>(0x10000), 2 * kPage, &locker);
        block.Lock(false, 0, kAll);
        block.Unlock();
      },
      "^native : memblock.cc:101 Check failed: r == 0  Could not unlock memory 0x10000 8192 "
      "Cannot allocate memory\n$");
  EXPECT_DEATH(
      {
        BorrowedMemBlock block(reinterpret_cast<const char*>(0x20000), 3 * kPage, &locker);
        block.Prefault();
      },
      "^native : memblock.cc:118 Check failed: r == 0  Could not unlock memory 0x20000 12288 "
      "Cannot allocate memory\n$");
}

TEST(MemBlockTest, PosixLockerLocksAndUnlocksRealPages) {
  StringMemBlock block(std::string(4 * kPage, 'r'));
  block.Prefault();
  // The process's lock limit may refuse; either way the block stays consistent.
  if (block.Lock(false, 0, kAll)) {
    EXPECT_GT(block.locked_bytes(), 0u);
  } else {
    EXPECT_EQ(block.locked_bytes(), 0u);
  }
}

// A block source that counts its loads.
struct Source {
  StatusOr<std::unique_ptr<MemBlock>> Load(const std::string& bytes) {
    ++loads;
    if (fail) return Status(kCodeFailure, 2001);
    return std::unique_ptr<MemBlock>(std::make_unique<StringMemBlock>(bytes));
  }
  int loads = 0;
  bool fail = false;
};

TEST(CachedMemBlockTest, LoadsOnMissKeepsEntryPinnedWhileTheBlockLives) {
  BlockCacheState state(100);
  Source source;
  const uint64_t reader = state.NewReaderNumber();
  EXPECT_EQ(state.NewReaderNumber(), reader + 1);
  const LruWord3Key key{7, 30, reader};
  auto load = [&source] { return source.Load(std::string(30, 'k')); };
  {
    auto first = LookupOrLoadBlock(&state, key, load);
    ASSERT_TRUE(first.ok());
    auto second = LookupOrLoadBlock(&state, key, load);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(source.loads, 1);
    EXPECT_EQ(first.value()->data(), second.value()->data());
    EXPECT_EQ(std::string(first.value()->data(), first.value()->length()), std::string(30, 'k'));
    // Two blocks share the entry, yet its 30 units count as pinned once. The lock is declared last
    // in this scope, so the mutex is released before the two blocks are destroyed.
    MutexLock lock(&state.mu);
    EXPECT_EQ(state.cache.pinned_units(), 30);
  }
  {
    MutexLock lock(&state.mu);
    // Unpinned entries stay cached: the pinned count drops to 0 while the 30 units remain.
    EXPECT_EQ(state.cache.pinned_units(), 0);
    EXPECT_EQ(state.cache.units(), 30);
  }
  // Another reader's key misses.
  ASSERT_TRUE(LookupOrLoadBlock(&state, {7, 30, reader + 1}, load).ok());
  EXPECT_EQ(source.loads, 2);
}

// Readers on several threads share one small cache (so entries are evicted while others are
// pinned), and blocks of one key are looked up by every thread at once and destroyed on the
// thread that took them: every block holds its own bytes, and nothing stays pinned.
TEST(CachedMemBlockTest, ThreadsShareTheCache) {
  // Room for five blocks of 40 units, against 35 keys: seven offsets for the shared reader and for
  // each of the four own readers.
  BlockCacheState state(200);
  const uint64_t shared = state.NewReaderNumber();
  constexpr int kThreads = 4;
  std::atomic<int> loads{0};
  // Each thread writes only its own element, and the vector is read after the joins, so it needs
  // no lock.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint64_t own = state.NewReaderNumber();
      // Local to the thread, so its blocks are destroyed before the join returns and the pinned
      // count can be 0 at the end.
      std::vector<std::unique_ptr<MemBlock>> held;
      for (int step = 0; step < 300; ++step) {
        const uint64_t reader = step % 3 == 0 ? shared : own;
        const uint64_t offset = static_cast<uint64_t>(step % 7);
        // Offsets 0 to 6 give 'a' to 'g' for the shared reader and 'k' to 'q' for an own one, so
        // mixing the two shows in the bytes. Step 3 is shared with 'd', step 4 own with 'o'.
        const char fill = static_cast<char>('a' + offset + (reader == shared ? 0 : 10));
        auto block = LookupOrLoadBlock(&state, {offset, 40, reader}, [&loads, fill] {
          ++loads;
          return StatusOr<std::unique_ptr<MemBlock>>(
              std::unique_ptr<MemBlock>(std::make_unique<StringMemBlock>(std::string(40, fill))));
        });
        if (!block.ok()) {
          ++wrong[t];
          continue;
        }
        std::unique_ptr<MemBlock> taken = std::move(block.value());
        if (std::string(taken->data(), taken->length()) != std::string(40, fill)) ++wrong[t];
        held.push_back(std::move(taken));
        if (held.size() > 2) held.erase(held.begin());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
  EXPECT_GT(loads.load(), 0);
  MutexLock lock(&state.mu);
  EXPECT_EQ(state.cache.pinned_units(), 0);
}

TEST(CachedMemBlockTest, FailedOrEmptyLoadCachesNothing) {
  BlockCacheState state(100);
  Source source;
  source.fail = true;
  auto failed = LookupOrLoadBlock(&state, {1, 2, 3}, [&source] { return source.Load("x"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(std::move(failed).status().logged_code(), 2001);
  // A successful result that holds a null block must come back as a failure and leave no entry
  // behind.
  auto empty = LookupOrLoadBlock(&state, {1, 2, 3}, [] {
    return StatusOr<std::unique_ptr<MemBlock>>(std::unique_ptr<MemBlock>());
  });
  EXPECT_FALSE(empty.ok());
  MutexLock lock(&state.mu);
  EXPECT_EQ(state.cache.size(), 0u);
}

TEST(CachedMemBlockTest, DestroyingALockedCachedBlockUnlocksBeforeRelease) {
  BlockCacheState state(100);
  FakePageLocker locker;
  // Made without the fake locker, so the unlock recorded below comes from the CachedMemBlock built
  // over it.
  auto loaded = std::make_unique<StringMemBlock>(std::string(2 * kPage, 'c'));
  MemBlock* value = loaded.get();
  {
    MutexLock lock(&state.mu);
    // release() hands the block over and leaves `loaded` null, which is why the raw pointer is
    // taken beforehand.
    state.cache.Insert({1, 1, 1}, loaded.release(), 1);
  }
  {
    CachedMemBlock block(&state, {1, 1, 1}, value, &locker);
    ASSERT_TRUE(block.Lock(false, 0, kAll));
  }
  EXPECT_THAT(locker.UnlockLengths(), ElementsAre(2 * kPage));
  MutexLock lock(&state.mu);
  EXPECT_EQ(state.cache.pinned_units(), 0);
}

}  // namespace
}  // namespace zud
