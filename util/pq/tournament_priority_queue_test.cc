/*
 * Checks the queue against standard containers under random operations, then pins its slot
 * numbering and growth with small fixed sequences. Slots are part of what is tested: callers pass
 * them back to UpdateKey, ties are decided by them, and the order in which they are reused is
 * fixed.
 */
#include "util/pq/tournament_priority_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>

namespace zud {
namespace {

// Random pushes, pops and key updates against an ordered set of (key, slot), through two
// doublings of the slots.
TEST(TournamentPriorityQueueTest, MatchesAReferenceQueue) {
  std::mt19937 random(17);
  TournamentPriorityQueue queue;
  // Pairs sort by key, then slot, which is the queue's own order, so begin() is the exact entry
  // expected on top, ties included.
  std::set<std::pair<int32_t, uint32_t>> reference;  // (key, slot)
  std::map<uint32_t, std::pair<int32_t, uint32_t>> by_slot;  // slot -> (key, payload)
  for (int step = 0; step < 20000; ++step) {
    const int op = random() % 10;
    // Half of the steps push, three in ten pop and two in ten change a key, so the queue grows by
    // about one entry in five steps. An empty queue forces a push, as Pop and UpdateKey need an
    // entry.
    if (op < 5 || reference.empty()) {
      const int32_t key = static_cast<int32_t>(random() % 2000) - 1000;
      const uint32_t payload = random();
      const uint32_t slot = queue.Push(payload, key);
      ASSERT_EQ(by_slot.count(slot), 0u);
      reference.insert({key, slot});
      by_slot[slot] = {key, payload};
    } else if (op < 8) {
      // The binding copies the pair; a reference would dangle after the erase below, where slot is
      // still used.
      const auto [key, slot] = *reference.begin();
      ASSERT_EQ(queue.top_slot(), slot) << step;
      ASSERT_EQ(queue.top_key(), key);
      ASSERT_EQ(queue.top_payload(), by_slot[slot].second);
      queue.Pop();
      reference.erase(reference.begin());
      by_slot.erase(slot);
    } else {
      auto it = by_slot.begin();
      std::advance(it, random() % by_slot.size());
      const int32_t key = static_cast<int32_t>(random() % 2000) - 1000;
      // The old key must be read from by_slot before it is overwritten, or the stale pair would
      // stay in the set.
      reference.erase({it->second.first, it->first});
      reference.insert({key, it->first});
      it->second.first = key;
      queue.UpdateKey(it->first, key);
    }
    ASSERT_EQ(queue.size(), reference.size());
    if (step == 6000) {
      EXPECT_GE(queue.slot_count(), 512u);
    }
  }
  EXPECT_GE(queue.slot_count(), 1024u);
}

TEST(TournamentPriorityQueueTest, EqualKeysGoToTheSmallerSlotAndSlotsAreReusedLastFirst) {
  TournamentPriorityQueue queue;
  EXPECT_EQ(queue.Push(10, 5), 0u);
  EXPECT_EQ(queue.Push(11, 5), 1u);
  EXPECT_EQ(queue.Push(12, 5), 2u);
  EXPECT_EQ(queue.top_slot(), 0u);
  queue.UpdateKey(2, 4);
  EXPECT_EQ(queue.top_payload(), 12u);
  queue.Pop();   // frees slot 2
  queue.Pop();   // frees slot 0
  // The free list now runs 0, 2, 3: the two freed slots, latest first, then the first slot never
  // used.
  EXPECT_EQ(queue.Push(13, 9), 0u);
  EXPECT_EQ(queue.Push(14, 9), 2u);
  EXPECT_EQ(queue.Push(15, 9), 3u);
  queue.Clear();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.Push(1, 1), 0u);
}

TEST(TournamentPriorityQueueTest, GrowsWhenEverySlotIsTaken) {
  TournamentPriorityQueue queue;
  // Fresh slots are handed out in order, also across growth at the 257th and 513th push. Keys fall
  // from 600 to 1, so each push climbs to the root and the payloads come back in reverse.
  for (uint32_t i = 0; i < 600; ++i) EXPECT_EQ(queue.Push(i, 600 - static_cast<int32_t>(i)), i);
  EXPECT_EQ(queue.slot_count(), 1024u);
  for (uint32_t i = 0; i < 600; ++i) {
    ASSERT_EQ(queue.top_payload(), 599 - i);
    queue.Pop();
  }
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace zud
