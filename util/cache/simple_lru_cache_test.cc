/*
 * Checks SimpleLRUCache for pinning, deferred frees, eviction, idle expiry and fatal misuse,
 * mostly by comparing the ordered list of values that RecordingCache collects. Insert and each
 * successful Lookup take one pin, which a Release with the same key and value gives back. A pinned
 * value that is replaced or removed waits on a deferred list until its last pin goes. Time comes
 * from g_now, which the tests advance by hand and which the cache and the reference model both
 * read. A cache has to be cleared, with no pins left, before it is destroyed.
 */
#include "util/cache/simple_lru_cache.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "util/cache/deleting_lru_cache.h"
#include "util/cache/lru_key_hashes.h"

namespace zud {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Shared by each RecordingCache and by Model, so a change affects both at once. The fixture resets
// it to 1000 before each of its tests.
uint64_t g_now = 0;
uint64_t FakeNow() { return g_now; }

// Records every value the cache frees, in order, instead of freeing it.
class RecordingCache : public SimpleLRUCache<int, int> {
 public:
  explicit RecordingCache(int64_t max_units, int64_t max_idle_time = -1, bool lru = true)
      : SimpleLRUCache(max_units, max_idle_time, lru, &FakeNow) {}

  std::vector<int*> freed;

 protected:
  // Keeps the pointer and deletes nothing, so a test can still compare a value after the cache has
  // let it go.
  void RemoveCallback(const int&, int* value) override { freed.push_back(value); }
};

// Hands out distinct values that outlive the cache.
class Values {
 public:
  // A deque's push_back leaves references to existing elements valid, so pointers handed out
  // earlier stay good. A vector could move its elements while a cache still holds their addresses.
  int* New() {
    storage_.push_back(static_cast<int>(storage_.size()));
    return &storage_.back();
  }

 private:
  std::deque<int> storage_;
};

class LruCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { g_now = 1000; }
  Values values_;
};

TEST_F(LruCacheTest, ReplacingPinnedKeyDefersOldValueUntilItsLastRelease) {
  RecordingCache cache(10);
  int* old_value = values_.New();
  int* new_value = values_.New();
  cache.Insert(1, old_value);
  ASSERT_EQ(cache.Lookup(1), old_value);  // two pins now
  cache.Insert(1, new_value);
  EXPECT_EQ(cache.deferred_keys(), 1u);
  EXPECT_EQ(cache.units(), 2);  // the deferred value still counts
  // Only the new value's pin counts here: a deferred value leaves pinned_units at once but stays
  // in units until it is freed.
  EXPECT_EQ(cache.pinned_units(), 1);

  cache.Release(1, old_value);
  EXPECT_THAT(cache.freed, IsEmpty());
  cache.Release(1, old_value);  // found through the deferred list, not the new entry
  EXPECT_THAT(cache.freed, ElementsAre(old_value));
  EXPECT_EQ(cache.deferred_keys(), 0u);
  EXPECT_EQ(cache.Lookup(1), new_value);
  // Two releases are needed: one for the pin from Insert and one for the Lookup just above.
  cache.Release(1, new_value);
  cache.Release(1, new_value);
  EXPECT_EQ(cache.units(), 1);
  cache.Clear();
  EXPECT_THAT(cache.freed, ElementsAre(old_value, new_value));
}

TEST_F(LruCacheTest, DeferredGenerationsAreFreedAtTheirOwnLastRelease) {
  // Three pinned generations of one key, released in each order.
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
  for (const auto& order : orders) {
    RecordingCache cache(10);
    int* gen[3] = {values_.New(), values_.New(), values_.New()};
    for (int* v : gen) cache.Insert(7, v);  // each insertion defers the pinned one before it
    // Defers the third generation too. The table is then empty, while one key has three deferred
    // values; deferred_keys counts keys, not values.
    cache.Remove(7);
    ASSERT_EQ(cache.size(), 0u);
    ASSERT_EQ(cache.deferred_keys(), 1u);
    std::vector<int*> expected;
    for (int i : order) {
      cache.Release(7, gen[i]);
      expected.push_back(gen[i]);
      // Each generation holds a single pin, so every release frees exactly the value passed in,
      // whatever the order of insertion.
      EXPECT_EQ(cache.freed, expected);
    }
    EXPECT_EQ(cache.deferred_keys(), 0u);
    EXPECT_EQ(cache.units(), 0);
    cache.Clear();
  }
}

TEST_F(LruCacheTest, EvictsLeastRecentlyReleasedUnpinnedEntry) {
  const struct {
    const char* name;
    bool pin_a;
    int evicted;  // 0 for A, 1 for B
  } cases[] = {{"A released first goes first", false, 0}, {"pinned A is skipped", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCache cache(2);
    int* v[3] = {values_.New(), values_.New(), values_.New()};
    cache.Insert('A', v[0]);
    cache.Insert('B', v[1]);
    cache.Release('A', v[0]);
    cache.Release('B', v[1]);
    if (c.pin_a) {
      // Pinning takes A out of the eviction order, which leaves B as the oldest candidate.
      ASSERT_EQ(cache.Lookup('A'), v[0]);
    }
    // The third unit exceeds the capacity of 2, so one unpinned entry has to go.
    cache.Insert('C', v[2]);
    EXPECT_THAT(cache.freed, ElementsAre(v[c.evicted]));
    EXPECT_EQ(cache.units(), 2);
    cache.Release('C', v[2]);
    if (c.pin_a) cache.Release('A', v[0]);
    cache.Clear();
  }
}

// Units run as follows: 1 and 2 make 2; adding 3 makes 3, and evicting 1 brings it back to 2;
// adding 4 with five units makes 7. Releasing 3 leaves 6 and releasing 2 leaves 5, both still over
// the capacity of 2, so each key leaves at its own release.
TEST_F(LruCacheTest, ReleaseOverCapacityRemovesThatKeyAtOnce) {
  RecordingCache cache(2);
  int* old_value = values_.New();
  int* pinned = values_.New();
  int* third = values_.New();
  int* big = values_.New();
  cache.Insert(1, old_value);
  cache.Release(1, old_value);
  cache.Insert(2, pinned);
  cache.Insert(3, third);   // evicts 1; 2 and 3 are pinned
  cache.Insert(4, big, 5);  // far over capacity, nothing unpinned to evict
  ASSERT_THAT(cache.freed, ElementsAre(old_value));
  cache.Release(3, third);  // still over capacity: 3 leaves although it is the newest
  EXPECT_THAT(cache.freed, ElementsAre(old_value, third));
  cache.Release(2, pinned);
  EXPECT_THAT(cache.freed, ElementsAre(old_value, third, pinned));
  EXPECT_EQ(cache.units(), 5);
  cache.Remove(4);  // pinned: deferred
  EXPECT_EQ(cache.units(), 5);
  // Entry 4 is still held by the caller, but pinned_units covers only entries in the table.
  EXPECT_EQ(cache.pinned_units(), 0);
  cache.Release(4, big);
  EXPECT_THAT(cache.freed, ElementsAre(old_value, third, pinned, big));
  EXPECT_EQ(cache.units(), 0);
  cache.Clear();
}

// Inserting four units on top of three gives 7. Evicting the three unpinned entries brings that to
// 4, still above 3, but the new entry is pinned and stays.
TEST_F(LruCacheTest, InsertLargerThanCapacityEvictsAllUnpinnedThenLeavesAtRelease) {
  RecordingCache cache(3);
  int* v[4] = {values_.New(), values_.New(), values_.New(), values_.New()};
  for (int i = 0; i < 3; ++i) {
    cache.Insert(i, v[i]);
    cache.Release(i, v[i]);
  }
  cache.Insert(9, v[3], 4);
  EXPECT_THAT(cache.freed, ElementsAre(v[0], v[1], v[2]));
  EXPECT_EQ(cache.Lookup(9), v[3]);
  cache.Release(9, v[3]);
  // One pin remains after the first release, and a pinned entry is kept even over capacity.
  EXPECT_EQ(cache.size(), 1u);
  cache.Release(9, v[3]);
  EXPECT_THAT(cache.freed, ElementsAre(v[0], v[1], v[2], v[3]));
  EXPECT_EQ(cache.units(), 0);
  cache.Clear();
}

TEST_F(LruCacheTest, ReleaseWithoutUpdateStaysEvictableAndExpires) {
  // Capacity 2: A is released without the update flag after B, so A goes first anyway.
  {
    RecordingCache cache(2);
    int* a = values_.New();
    int* b = values_.New();
    cache.Insert('A', a);
    cache.Insert('B', b);
    cache.Release('B', b);
    // Without the update flag A goes to the front of the eviction order, ahead of B, although it
    // was released later.
    cache.Release('A', a, /*update=*/false);
    int* c = values_.New();
    cache.Insert('C', c);
    EXPECT_THAT(cache.freed, ElementsAre(a));
    cache.Release('C', c);
    cache.Clear();
  }
  // Idle expiry reaches an entry released without the update flag.
  {
    RecordingCache cache(10, /*max_idle_time=*/5);
    int* a = values_.New();
    cache.Insert('A', a);
    cache.Release('A', a, /*update=*/false);
    // The entry was last used at 1000. At 1006 the cutoff is 1006 - 5 = 1001, so it is too old.
    g_now += 6;
    EXPECT_EQ(cache.Lookup('A'), nullptr);
    EXPECT_THAT(cache.freed, ElementsAre(a));
    cache.Clear();
  }
}

// Each case starts at time 100. With age 5, advancing by 5 gives the cutoff 100, which is not past
// the last use, while advancing by 6 gives 101 and the entry expires.
TEST_F(LruCacheTest, IdleExpiryRemovesOnlyEntriesOlderThanTheAge) {
  const struct {
    int64_t idle;
    uint64_t advance;
    bool expired;
  } cases[] = {
      {5, 5, false},  // last use == now - age is not older
      {5, 6, true},   // one tick past the age
      {0, 0, false},            // age 0 keeps what was used in this tick
      {0, 1, true},             // ... and drops it one tick later
      {-1, 1'000'000, false},   // expiry disabled
      {1 << 30, 1, false},      // age beyond the clock's value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "idle " << c.idle << " advance " << c.advance);
    // Kept small so that the age of 1 << 30 exceeds the clock, where an unsigned now - age would
    // wrap to a huge cutoff and expire everything.
    g_now = 100;
    RecordingCache cache(10, c.idle);
    int* v = values_.New();
    cache.Insert(1, v);
    cache.Release(1, v);
    g_now += c.advance;
    // Lookup is what triggers expiry; moving the clock alone removes nothing.
    int* found = cache.Lookup(1);
    EXPECT_EQ(found == nullptr, c.expired);
    // Only a found value was pinned, and Clear is fatal while a pin remains.
    if (found != nullptr) cache.Release(1, found);
    cache.Clear();
  }
}

// In this mode the order is fixed at insertion and pinned entries stay in it. A is the oldest but
// pinned, so eviction passes over it and takes B.
TEST_F(LruCacheTest, InsertionOrderModeKeepsPinnedEntriesAndStepsOverThem) {
  RecordingCache cache(2, -1, /*lru=*/false);
  int* a = values_.New();
  int* b = values_.New();
  int* c = values_.New();
  cache.Insert('A', a);  // stays pinned
  cache.Insert('B', b);
  cache.Release('B', b);
  ASSERT_EQ(cache.Lookup('B'), b);  // a lookup does not reorder insertion-order entries
  cache.Release('B', b);
  cache.Insert('C', c);
  EXPECT_THAT(cache.freed, ElementsAre(b));
  cache.Release('C', c);
  cache.Release('A', a);
  cache.Clear();
  // The test fixes only that B, evicted earlier, and the two entries left for Clear are all freed;
  // it leaves their order open.
  EXPECT_THAT(cache.freed, UnorderedElementsAre(b, a, c));
}

// Limits the cache by number of entries instead of units. The new entry is already counted when
// the check runs: inserting 2 makes size 2, which evicts 1, though only 2 of 100 units are in use.
class CountCapped : public RecordingCache {
 public:
  using RecordingCache::RecordingCache;

 protected:
  bool IsOverfull() const override { return size() > 1; }
};

TEST_F(LruCacheTest, IsOverfullOverrideDrivesEviction) {
  CountCapped cache(100);
  int* a = values_.New();
  int* b = values_.New();
  cache.Insert(1, a);
  cache.Release(1, a);
  cache.Insert(2, b);
  EXPECT_THAT(cache.freed, ElementsAre(a));
  cache.Release(2, b);
  cache.Clear();
}

// The handle looks its key up when built and releases it when destroyed, so entry 1 has two pins
// inside the block: Insert's and the handle's. A handle for an absent key holds null and no pin.
TEST_F(LruCacheTest, HandlePinsForItsLifetimeAndDebugStringListsEntries) {
  RecordingCache cache(10);
  int* a = values_.New();
  cache.Insert(1, a);
  {
    LruCacheHandle<RecordingCache> handle(&cache, 1);
    EXPECT_EQ(handle.value(), a);
    LruCacheHandle<RecordingCache> missing(&cache, 2);
    EXPECT_EQ(missing.value(), nullptr);
    char expected[64];
    // The address differs between runs, so the expected text is built with %p. Where %p prints its
    // own 0x, as in glibc, the line starts with 0x0x, and that exact text has to match.
    snprintf(expected, sizeof(expected), "0x%p: pin: 2, is_deferred: 0\n", static_cast<void*>(a));
    EXPECT_EQ(cache.DebugString(), expected);
    // Both pins are still out, so the entry is only deferred. The handle's release then drops it
    // to one pin, and the explicit Release below frees it.
    cache.Remove(1);
    snprintf(expected, sizeof(expected), "0x%p: pin: 2, is_deferred: 1\n", static_cast<void*>(a));
    EXPECT_EQ(cache.DebugString(), expected);
  }
  cache.Release(1, a);
  EXPECT_THAT(cache.freed, ElementsAre(a));
  cache.Clear();
}

TEST(LruDeletingCacheTest, DeletesValuesThatLeave) {
  DeletingLRUCache<std::string, std::string> cache(1);
  auto* first = new std::string("first");
  cache.Insert("a", first);
  cache.Release("a", first);
  auto* second = new std::string("second");
  cache.Insert("b", second);  // evicts and deletes "first" (ASan would report a leak otherwise)
  EXPECT_EQ(cache.size(), 1u);
  cache.Release("b", second);
  // Deletes "second", which fits the capacity of 1 and so survived its release.
  cache.Clear();
}

TEST(LruKeyHashTest, MatchesTheFixedFormulas) {
  for (const std::string& key : {std::string(), std::string("a"), std::string(33, 'k')}) {
    EXPECT_EQ(LruStringHash()(key), Hash64(key.data(), key.size()) + 0x170F50358B5D5BFu);
  }
  EXPECT_EQ(LruWord3Hash()({0, 0, 0}), 0xca996dff55b76169u);
  EXPECT_EQ(LruWord3Hash()({1, 2, 3}), 0x3709a51bd3a476e2u);
  EXPECT_EQ(LruWord3Hash()({UINT64_MAX, UINT64_MAX, UINT64_MAX}), 0x2149bca078426298u);
  EXPECT_EQ(LruWord2Hash()({0, 0}), 0x39340111e6e8592au);
  EXPECT_EQ(LruWord2Hash()({1, 2}), 0x2b9f7b4f19812dc1u);
  EXPECT_EQ(LruWord2Hash()({UINT32_MAX, UINT32_MAX}), 0x796886d5b43afed1u);
  // The result is the key plus the constant used for strings above: 0x...5bf + 7 = 0x...5c6. The
  // UINT32_MAX case carries into the upper half, which shows that the sum is 64 bits wide.
  EXPECT_EQ(LruUint32Hash()(7), 0x170f50358b5d5c6u);
  EXPECT_EQ(LruUint32Hash()(UINT32_MAX), 0x170f50458b5d5beu);
  // These values equal zoom * x * y * 29791 in 32 bits, then widened with sign: 6 * 29791 = 178746
  // = 0x2ba3a. The order of the fields does not matter, and any zero field gives 0.
  EXPECT_EQ(TileCoordinateHashValue(1, 2, 3), 0x2ba3au);
  EXPECT_EQ(TileCoordinateHashValue(-1, 1, 1), 0xffffffffffff8ba1u);  // sign-extended
  EXPECT_EQ(TileCoordinateHashValue(1000, 1000, 1000), 0x41f8f600u);  // wraps in 32 bits
  EXPECT_EQ(TileCoordinateHashValue(INT32_MAX, INT32_MAX, INT32_MAX), 0x7fff8ba1u);
  EXPECT_EQ(TileCoordinateHashValue(0, 5, 7), 0u);
}

// A plain reference model of the cache: lists and linear scans.
class Model {
 public:
  Model(int64_t max_units, int64_t idle, bool lru) : max_(max_units), idle_(idle), lru_(lru) {}

  int* Lookup(int key) {
    // Expiry runs before the search, so an entry that is too old is dropped instead of returned.
    if (idle_ >= 0) Expire();
    auto it = cached_.find(key);
    if (it == cached_.end()) return nullptr;
    Item& e = it->second;
    // The first pin moves the entry's units into pinned_. In LRU mode it also leaves order_, which
    // there holds unpinned keys only; in insertion-order mode it keeps its place.
    if (e.pin == 0) {
      pinned_ += e.units;
      if (lru_) order_.remove(key);
    }
    ++e.pin;
    return e.value;
  }

  void Insert(int key, int* value, int64_t units) {
    // Must come before the assignment below, which would otherwise overwrite the old value without
    // freeing or deferring it.
    Remove(key);
    cached_[key] = Item{value, 1, units, g_now};
    units_ += units;
    pinned_ += units;
    // In LRU mode the new entry is pinned and joins order_ only at its last release.
    if (!lru_) order_.push_back(key);
    for (auto it = order_.begin(); it != order_.end() && units_ > max_;) {
      Item& e = cached_[*it];
      // Reached only in insertion-order mode, since pinned keys are not listed in LRU mode.
      if (e.pin != 0) {
        ++it;
        continue;
      }
      Free(e);
      cached_.erase(*it);
      it = order_.erase(it);
    }
  }

  void Release(int key, int* value, bool update) {
    // Deferred values are searched first, by pointer rather than key, because the key may already
    // have a newer value in cached_. This relies on values being distinct.
    for (auto it = deferred_.begin(); it != deferred_.end(); ++it) {
      if (it->value != value) continue;
      if (--it->pin == 0) {
        Free(*it);
        deferred_.erase(it);
      }
      // Returns even if pins remain, so the cached entry under the same key is not touched. It
      // also avoids using the iterator after the erase.
      return;
    }
    Item& e = cached_.at(key);
    // Happens at each updating release, not just the last. In insertion-order mode last_use stays
    // at the insertion time.
    if (lru_ && update) e.last_use = g_now;
    if (--e.pin > 0) return;
    if (lru_) {
      if (update) {
        order_.push_back(key);
      } else {
        // The front is evicted and checked for expiry first.
        order_.push_front(key);
      }
    }
    pinned_ -= e.units;
    // Removes the key just released, not the oldest one. Its pin count is 0 by now, so Remove
    // frees it at once.
    if (units_ > max_) Remove(key);
  }

  // Takes the key by value because Expire passes order_.front(), an element that order_.remove
  // destroys. An absent key is ignored.
  void Remove(int key) {
    auto it = cached_.find(key);
    if (it == cached_.end()) return;
    order_.remove(key);
    if (it->second.pin == 0) {
      Free(it->second);
    } else {
      // Only pinned_ drops here; units_ keeps counting the value until Free runs at its last
      // release.
      pinned_ -= it->second.units;
      deferred_.push_back(it->second);
    }
    cached_.erase(it);
  }

  int64_t units() const { return units_; }
  int64_t pinned_units() const { return pinned_; }
  size_t size() const { return cached_.size(); }
  const std::vector<int*>& freed() const { return freed_; }

 private:
  struct Item {
    int* value;
    int pin;
    int64_t units;
    uint64_t last_use;
  };

  void Free(const Item& e) {
    units_ -= e.units;
    freed_.push_back(e.value);
  }

  void Expire() {
    // The subtraction below is unsigned: at time 1000 with an age of 2000 it would wrap and expire
    // every entry. Lookup has already ruled out a negative age.
    if (g_now < static_cast<uint64_t>(idle_)) return;
    // Stops at the first entry that is not too old. Remove takes the front key off order_, so the
    // loop advances. In insertion-order mode that key may be pinned, and is then deferred.
    while (!order_.empty() && cached_[order_.front()].last_use < g_now - idle_) {
      Remove(order_.front());
    }
  }

  int64_t max_;
  int64_t idle_;
  bool lru_;
  std::map<int, Item> cached_;
  std::list<int> order_;
  std::vector<Item> deferred_;
  std::vector<int*> freed_;
  int64_t units_ = 0;
  int64_t pinned_ = 0;
};

// Applies the same random steps to the cache and the model and compares them after each one,
// including the full order of frees. Ten keys of one to three units against capacities of 3 to 8
// keep eviction, replacement and deferral frequent.
TEST_F(LruCacheTest, RandomOperationsMatchTheReferenceModel) {
  const struct {
    int64_t capacity;
    int64_t idle;
    bool lru;
  } configs[] = {{8, -1, true}, {8, 12, true}, {3, -1, true}, {8, -1, false}, {5, 9, false}};
  for (const auto& config : configs) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(testing::Message() << "capacity " << config.capacity << " idle " << config.idle
                                      << " lru " << config.lru << " seed " << seed);
      std::mt19937 rng(seed);
      // Uses a plain remainder because the output of mt19937 is fixed by the standard while that
      // of the library distributions is not, so a failing seed replays the same steps anywhere.
      auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
      RecordingCache cache(config.capacity, config.idle, config.lru);
      Model model(config.capacity, config.idle, config.lru);
      std::vector<std::pair<int, int*>> held;  // one element per outstanding pin
      for (int step = 0; step < 400; ++step) {
        const int key = pick(10);
        switch (pick(6)) {
          case 0: {
            int* v = values_.New();
            const int64_t units = 1 + pick(3);
            cache.Insert(key, v, units);
            model.Insert(key, v, units);
            held.emplace_back(key, v);
            break;
          }
          case 1:
          case 2: {
            int* v = cache.Lookup(key);
            ASSERT_EQ(v, model.Lookup(key)) << "step " << step;
            if (v != nullptr) held.emplace_back(key, v);
            break;
          }
          case 3:
          case 4: {
            // Also keeps pick from dividing by zero.
            if (held.empty()) break;
            const size_t i = static_cast<size_t>(pick(static_cast<int>(held.size())));
            const bool update = pick(4) != 0;
            // The held value may have been replaced or removed since it was pinned; the release
            // must then reach the deferred list.
            cache.Release(held[i].first, held[i].second, update);
            model.Release(held[i].first, held[i].second, update);
            held.erase(held.begin() + static_cast<long>(i));
            break;
          }
          case 5:
            cache.Remove(key);
            model.Remove(key);
            break;
        }
        // Moves 0 to 3 ticks, so ages 9 and 12 are passed after a few steps.
        g_now += static_cast<uint64_t>(pick(4));
        ASSERT_EQ(cache.freed, model.freed()) << "step " << step;
        ASSERT_EQ(cache.units(), model.units()) << "step " << step;
        ASSERT_EQ(cache.pinned_units(), model.pinned_units()) << "step " << step;
        ASSERT_EQ(cache.size(), model.size()) << "step " << step;
      }
      // Returns all outstanding pins, without which Clear would be fatal.
      for (const auto& [key, v] : held) {
        cache.Release(key, v, true);
        model.Release(key, v, true);
      }
      // Compared before Clear, because the model has no counterpart to it.
      EXPECT_EQ(cache.freed, model.freed());
      EXPECT_EQ(cache.deferred_keys(), 0u);
      EXPECT_EQ(cache.pinned_units(), 0);
      cache.Clear();
      // Every value ever inserted is freed exactly once.
      std::vector<int*> freed = cache.freed;
      std::sort(freed.begin(), freed.end());
      // Sorting puts equal pointers side by side, so finding no equal neighbours means that no
      // value was freed twice.
      EXPECT_EQ(std::adjacent_find(freed.begin(), freed.end()), freed.end());
    }
  }
}

// Each statement runs in a child process, so v and the parent are unaffected and can be reused.
// The patterns are anchored at both ends and must match the whole error output, so any change to a
// message breaks them.
TEST(LruCacheDeathTest, MisuseIsFatalWithTheCacheRecords) {
  Values values;
  int* v = values.New();
  int* other = values.New();
  EXPECT_DEATH(
      {
        RecordingCache cache(10);
        cache.Release(1, v);
      },
      "^native : simple-lru-cache.h:744 Check failed: iter != table_.end\\(\\) : Tried to "
      "release an element not in the cache: 0x[0-9a-f]+\n$");
  EXPECT_DEATH(
      {
        RecordingCache cache(10);
        cache.Insert(1, v);
        cache.Release(1, other);
      },
      "^native : simple-lru-cache.h:748 Check failed: e->value == value \n$");
  // The entry is still cached after the first release, so the second finds it with the right value
  // but no pin left.
  EXPECT_DEATH(
      {
        RecordingCache cache(10);
        cache.Insert(1, v);
        cache.Release(1, v);
        cache.Release(1, v);
      },
      "^native : simple-lru-cache.h:749 Check failed: e->pin > 0 \n$");
  EXPECT_DEATH(
      {
        RecordingCache cache(10);
        cache.Insert(1, v);
        cache.Clear();
      },
      "^native : simple-lru-cache.h:511 Check failed: e->pin == 0 \n$");
  // Remove moves the pinned entry out of the table, so Clear passes its table check and stops at
  // the deferred list.
  EXPECT_DEATH(
      {
        RecordingCache cache(10);
        cache.Insert(1, v);
        cache.Remove(1);
        cache.Clear();
      },
      "^native : simple-lru-cache.h:675 Check failed: defer_.empty\\(\\) Not all entries have "
      "been released.\n$");
  // Nothing is pinned here; the missing Clear alone makes the destructor fail.
  EXPECT_DEATH(
      {
        RecordingCache cache(10);
        cache.Insert(1, v);
        cache.Release(1, v);
      },
      "^native : simple-lru-cache.h:255 Check failed: table_.size\\(\\) == 0 Need to call "
      "Clear\\(\\) before destructing\n$");
  // The table is empty after Remove, so the destructor passes its first check and fails on the
  // second.
  EXPECT_DEATH(
      {
        RecordingCache cache(10);
        cache.Insert(1, v);
        cache.Remove(1);
      },
      "^native : simple-lru-cache.h:256 Check failed: defer_.size\\(\\) == 0 Need to call "
      "Clear\\(\\) before destructing\n$");
}

}  // namespace
}  // namespace zud
