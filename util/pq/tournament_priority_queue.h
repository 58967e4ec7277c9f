// TournamentPriorityQueue: a min-priority queue of 32-bit payloads with signed 32-bit keys,
// kept as a winner tree over payload slots. Node 1 is the root, node n's children are 2n and
// 2n + 1, and slot s's leaf is node (slots + s). An inner node holds the smaller of its
// children, compared as one signed 64-bit number (key high, index low), so equal keys go to
// the smaller slot. Freed slots are reused last in first out; the queue doubles its slots
// when none is free. Push, Pop and UpdateKey are O(log slots). Not thread-safe.
#ifndef ZUD_UTIL_PQ_TOURNAMENT_PRIORITY_QUEUE_H_
#define ZUD_UTIL_PQ_TOURNAMENT_PRIORITY_QUEUE_H_

#include <cstdint>
#include <vector>

namespace zud {

class TournamentPriorityQueue {
 public:
  static constexpr int32_t kEmptyKey = 0x7fffffff;
  static constexpr uint32_t kInitialSlots = 256;

  TournamentPriorityQueue();

  void Clear();
  // Queues `payload` with `key`; returns its slot.
  uint32_t Push(uint32_t payload, int32_t key) {
    if (free_head_ == -1) Grow();
    const uint32_t s = static_cast<uint32_t>(free_head_);
    const uint32_t leaf = slot_count() + s;
    free_head_ = static_cast<int32_t>(tree_[leaf].index);
    tree_[leaf] = {s, key};
    payload_[s] = payload;
    Replay(leaf);
    ++count_;
    return s;
  }
  // The slot and payload of the smallest entry; only when size() > 0.
  uint32_t top_slot() const { return tree_[1].index; }
  uint32_t top_payload() const { return payload_[tree_[1].index]; }
  int32_t top_key() const { return tree_[1].key; }
  // Removes the smallest entry; only when size() > 0.
  void Pop();
  // Changes the key of a queued slot (up or down).
  void UpdateKey(uint32_t slot, int32_t key) {
    const uint32_t leaf = slot_count() + slot;
    tree_[leaf].key = key;
    Replay(leaf);
  }
  uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  uint32_t slot_count() const { return static_cast<uint32_t>(payload_.size()); }

 private:
  struct Node {
    uint32_t index;
    int32_t key;
  };
  static int64_t Rank(const Node& n) {
    return (static_cast<int64_t>(n.key) << 32) | n.index;
  }
  void Replay(uint32_t node);
  void Grow();

  std::vector<Node> tree_;
  std::vector<uint32_t> payload_;
  uint32_t count_ = 0;
  int32_t free_head_ = 0;
};

}  // namespace zud

#endif  // ZUD_UTIL_PQ_TOURNAMENT_PRIORITY_QUEUE_H_
