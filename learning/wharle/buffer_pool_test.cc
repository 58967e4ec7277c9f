// The buffer pool's reuse, growth and eviction rules, case by case and against a small model
// of the rules over random runs.
#include "learning/wharle/buffer_pool.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace wharle {
namespace {

// Makes free buffers of the given sizes while `pin` bytes stay in use (so that the pool
// keeps them), then acquires `request` bytes.
struct FreeBufferCase {
  const char* name;
  std::vector<uint64_t> free_sizes;
  uint64_t request;
  int reused_index;  // index into free_sizes of the buffer handed out again, or -1
  int64_t cached_growth;
  int buffer_growth;
};

TEST(BufferPoolTest, RequestsTakeCloseFreeBuffersOrGrowSmallerOnes) {
  const FreeBufferCase cases[] = {
      {"1000 from a free 1500", {1500}, 1000, 0, 0, 0},
      {"a free 600 grown by 400", {600}, 1000, -1, 400, 0},
      {"a free 2000 unused", {2000}, 1000, -1, 1000, 1},
      {"a free 499 unused", {499}, 1000, -1, 1000, 1},
      {"1100 before 1200", {1200, 1100}, 1000, 1, 0, 0},
      {"900 grown before 700", {700, 900}, 1000, -1, 100, 0},
      {"the exact size", {1000}, 1000, 0, 0, 0},
      {"twice the size unused", {2000, 1999}, 1000, 1, 0, 0},
      {"half the size grown", {500}, 1000, -1, 500, 0},
  };
  for (const FreeBufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    void* pin = BufferPool::Acquire(100000);
    std::vector<void*> buffers;
    for (uint64_t size : c.free_sizes) buffers.push_back(BufferPool::Acquire(size));
    for (size_t i = 0; i < buffers.size(); ++i) BufferPool::Release(buffers[i], c.free_sizes[i]);
    const BufferPool::Stats before = BufferPool::GetStats();
    ASSERT_EQ(before.buffers, c.free_sizes.size() + 1);
    void* got = BufferPool::Acquire(c.request);
    ASSERT_NE(got, nullptr);
    const BufferPool::Stats after = BufferPool::GetStats();
    if (c.reused_index >= 0) {
      EXPECT_EQ(got, buffers[c.reused_index]);
    }
    EXPECT_EQ(static_cast<int64_t>(after.cached - before.cached), c.cached_growth);
    EXPECT_EQ(static_cast<int>(after.buffers) - static_cast<int>(before.buffers),
              c.buffer_growth);
    EXPECT_EQ(after.in_use, 100000 + c.request);
    static_cast<char*>(got)[c.request - 1] = 1;  // the whole request is usable
    BufferPool::Release(got, c.request);
    BufferPool::Release(pin, 100000);
    EXPECT_FALSE(BufferPool::GetStats().exists);
  }
}

TEST(BufferPoolTest, ReleaseEvictsOnceTheCacheExceedsTwiceTheUse) {
  const struct {
    const char* name;
    int released;  // index among {100, 300, 50}
    uint64_t cached;
    size_t buffers;
  } cases[] = {
      {"releasing 300 leaves 150 against 450: evicted", 1, 150, 2},
      {"releasing 50 leaves 400 against 450: kept", 2, 450, 3},
      {"releasing 100 leaves 350 against 450: kept", 0, 450, 3},
  };
  const uint64_t sizes[] = {100, 300, 50};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* buffers[3];
    for (int i = 0; i < 3; ++i) buffers[i] = BufferPool::Acquire(sizes[i]);
    BufferPool::Release(buffers[c.released], sizes[c.released]);
    const BufferPool::Stats stats = BufferPool::GetStats();
    EXPECT_EQ(stats.cached, c.cached);
    EXPECT_EQ(stats.buffers, c.buffers);
    for (int i = 0; i < 3; ++i) {
      if (i != c.released) BufferPool::Release(buffers[i], sizes[i]);
    }
    EXPECT_FALSE(BufferPool::GetStats().exists);
  }
}

TEST(BufferPoolTest, PoolComesAndGoesAndZeroBytesIsNull) {
  EXPECT_EQ(BufferPool::Acquire(0), nullptr);
  EXPECT_FALSE(BufferPool::GetStats().exists);
  BufferPool::Release(nullptr, 0);
  void* only = BufferPool::Acquire(64);
  EXPECT_TRUE(BufferPool::GetStats().exists);
  BufferPool::Release(only, 64);
  EXPECT_FALSE(BufferPool::GetStats().exists);
  void* next = BufferPool::Acquire(64);
  const BufferPool::Stats stats = BufferPool::GetStats();
  EXPECT_EQ(stats.buffers, 1u);
  EXPECT_EQ(stats.cached, 64u);

  // Trim frees what is not in use and keeps what is.
  void* spare = BufferPool::Acquire(32);
  BufferPool::Release(spare, 32);
  EXPECT_EQ(BufferPool::GetStats().buffers, 2u);
  BufferPool::Trim();
  EXPECT_EQ(BufferPool::GetStats().buffers, 1u);
  BufferPool::Release(next, 64);
  BufferPool::Trim();
  EXPECT_FALSE(BufferPool::GetStats().exists);
}

TEST(BufferPoolTest, WithoutPoolingBuffersAreHeapBlocks) {
  SetUseBufferPool(false);
  void* buffer = BufferPool::Acquire(128);
  ASSERT_NE(buffer, nullptr);
  EXPECT_FALSE(BufferPool::GetStats().exists);
  BufferPool::Trim();
  BufferPool::Release(buffer, 128);
  SetUseBufferPool(true);
}

// The rules over a multiset of free capacities: which free buffer serves a request only
// matters through its capacity, so totals and counts can be compared at every step.
class PoolModel {
 public:
  void Acquire(void* address, uint64_t size) {
    exists_ = true;
    auto reuse = free_.lower_bound(size);
    if (reuse != free_.end() && *reuse / 2 < size) {
      used_[address] = {*reuse, size};
      free_.erase(reuse);
      in_use_ += size;
      return;
    }
    auto grow = free_.lower_bound(size);
    if (grow != free_.begin() && *std::prev(grow) >= size / 2) {
      --grow;
      cached_ += size - *grow;
      free_.erase(grow);
    } else {
      cached_ += size;
    }
    used_[address] = {size, size};
    in_use_ += size;
  }
  void Release(void* address) {
    auto [capacity, size] = used_.at(address);
    used_.erase(address);
    free_.insert(capacity);
    in_use_ -= size;
    if (cached_ > 2 * in_use_) Evict();
    if (in_use_ == 0) {
      Evict();
      exists_ = false;
    }
  }
  void Check() const {
    const BufferPool::Stats stats = BufferPool::GetStats();
    ASSERT_EQ(stats.exists, exists_);
    ASSERT_EQ(stats.in_use, in_use_);
    ASSERT_EQ(stats.cached, cached_);
    ASSERT_EQ(stats.buffers, free_.size() + used_.size());
  }
  std::map<void*, std::pair<uint64_t, uint64_t>>& used() { return used_; }

 private:
  void Evict() {
    if (in_use_ == cached_) return;
    for (uint64_t capacity : free_) cached_ -= capacity;
    free_.clear();
  }

  bool exists_ = false;
  std::multiset<uint64_t> free_;
  std::map<void*, std::pair<uint64_t, uint64_t>> used_;
  uint64_t in_use_ = 0;
  uint64_t cached_ = 0;
};

TEST(BufferPoolTest, RandomRunsFollowTheModel) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    PoolModel model;
    for (int step = 0; step < 3000; ++step) {
      const bool acquire = model.used().empty() || random() % 100 < 55;
      if (acquire) {
        // Sizes cluster so that reuse and growth both happen often.
        const uint64_t size = 1 + random() % (random() % 2 ? 64 : 4096);
        void* buffer = BufferPool::Acquire(size);
        ASSERT_NE(buffer, nullptr);
        model.Acquire(buffer, size);
      } else {
        auto it = model.used().begin();
        std::advance(it, random() % model.used().size());
        void* address = it->first;
        BufferPool::Release(address, it->second.second);
        model.Release(address);
      }
      model.Check();
      if (testing::Test::HasFatalFailure()) return;
    }
    while (!model.used().empty()) {
      auto it = model.used().begin();
      void* address = it->first;
      BufferPool::Release(address, it->second.second);
      model.Release(address);
    }
    model.Check();
  }
}

// Tensors on several threads share the one pool: each thread's buffers keep what it wrote,
// trimming runs alongside, and once every buffer is back the pool is gone.
TEST(BufferPoolTest, ThreadsShareThePool) {
  constexpr int kThreads = 4;
  std::vector<int> corrupted(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&corrupted, t] {
      std::mt19937 random(t);
      std::vector<std::pair<uint8_t*, uint64_t>> held;
      for (int step = 0; step < 2000; ++step) {
        if (held.size() < 8 && random() % 3 != 0) {
          const uint64_t size = 1 + random() % 4096;
          auto* buffer = static_cast<uint8_t*>(BufferPool::Acquire(size));
          std::memset(buffer, t + 1, size);
          held.emplace_back(buffer, size);
        } else if (!held.empty()) {
          const auto [buffer, size] = held.back();
          held.pop_back();
          for (uint64_t i = 0; i < size; ++i) {
            if (buffer[i] != t + 1) ++corrupted[t];
          }
          BufferPool::Release(buffer, size);
        }
        if (step % 500 == 0) BufferPool::Trim();
      }
      for (const auto& [buffer, size] : held) BufferPool::Release(buffer, size);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(corrupted, std::vector<int>(kThreads, 0));
  EXPECT_FALSE(BufferPool::GetStats().exists);
}

// A request the allocator refuses: TryAcquire gives null and leaves the pool as it was, also
// when a free buffer would have been grown; Acquire ends the process.
TEST(BufferPoolTest, RefusedRequestsLeaveThePoolAsItWas) {
  BufferPool::RefuseRequestsAboveForTesting(1000);
  EXPECT_EQ(BufferPool::TryAcquire(1001), nullptr);
  EXPECT_FALSE(BufferPool::GetStats().exists);
  void* grown = BufferPool::Acquire(600);
  void* kept = BufferPool::Acquire(700);
  BufferPool::Release(grown, 600);
  ASSERT_EQ(BufferPool::GetStats().buffers, 2u);
  EXPECT_EQ(BufferPool::TryAcquire(1100), nullptr);  // would grow the free 600
  BufferPool::Stats stats = BufferPool::GetStats();
  EXPECT_EQ(stats.in_use, 700u);
  EXPECT_EQ(stats.cached, 1300u);
  EXPECT_EQ(stats.buffers, 2u);
  grown = BufferPool::TryAcquire(900);  // grows it within the limit
  ASSERT_NE(grown, nullptr);
  std::memset(grown, 1, 900);
  stats = BufferPool::GetStats();
  EXPECT_EQ(stats.in_use, 1600u);
  EXPECT_EQ(stats.cached, 1600u);
  SetUseBufferPool(false);
  EXPECT_EQ(BufferPool::TryAcquire(1001), nullptr);
  SetUseBufferPool(true);
  BufferPool::Release(grown, 900);
  BufferPool::Release(kept, 700);
  EXPECT_FALSE(BufferPool::GetStats().exists);
  BufferPool::RefuseRequestsAboveForTesting(0);
}

// Holds one pooled buffer from its first use to the end of the process, as the process
// classifier holds its model's tensors.
struct HeldUntilExit {
  ~HeldUntilExit() { BufferPool::Release(buffer, 64); }
  void* buffer = nullptr;
};

// An object made before the pool's first use releases its buffer at exit, after everything
// made later has been destroyed: the pool mutex must still be there. Death tests run before
// the others, so the forked child is the first in this process to use the pool.
TEST(BufferPoolExitDeathTest, ObjectMadeBeforeThePoolReleasesAtExit) {
  EXPECT_EXIT(
      {
        static HeldUntilExit held;
        held.buffer = BufferPool::Acquire(64);
        std::exit(held.buffer != nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(BufferPoolDeathTest, ForeignDoubleAndMismatchedReleasesAreFatal) {
  int on_stack = 0;
  EXPECT_DEATH(BufferPool::Release(&on_stack, 4), "did not hand out");
  EXPECT_DEATH(
      {
        void* keep = BufferPool::Acquire(1000);
        void* buffer = BufferPool::Acquire(10);
        BufferPool::Release(buffer, 10);
        BufferPool::Release(buffer, 10);
        BufferPool::Release(keep, 1000);
      },
      "released a free buffer");
  EXPECT_DEATH(
      {
        void* buffer = BufferPool::Acquire(10);
        BufferPool::Release(buffer, 20);
      },
      "released 20 bytes of a buffer acquired with 10");
  EXPECT_DEATH(
      {
        BufferPool::RefuseRequestsAboveForTesting(1000);
        BufferPool::Acquire(2000);
      },
      "out of memory allocating 2000 bytes");
}

}  // namespace
}  // namespace wharle
}  // namespace zud
