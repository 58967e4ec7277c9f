#include "util/pq/tournament_priority_queue.h"

#include <bit>

#include "base/logging.h"

namespace zud {

TournamentPriorityQueue::TournamentPriorityQueue()
    : tree_(2 * kInitialSlots), payload_(kInitialSlots) {
  Clear();
}

void TournamentPriorityQueue::Clear() {
  count_ = 0;
  for (Node& node : tree_) node = {static_cast<uint32_t>(-2), kEmptyKey};
  const uint32_t n = slot_count();
  for (uint32_t j = 0; j < n; ++j) {
    tree_[n + j].index = j + 1 < n ? j + 1 : static_cast<uint32_t>(-1);
  }
  free_head_ = 0;
}

void TournamentPriorityQueue::Replay(uint32_t node) {
  Node* tree = tree_.data();
  // The winner of each match climbs on in a register: only the sibling is read.
  int64_t winner = Rank(tree[node]);
  while (node != 1) {
    const int64_t b = Rank(tree[node ^ 1]);
    if (b < winner) winner = b;
    node /= 2;
    // Every node above holds the winner of its children only: once a match keeps its winner,
    // no match above it changes.
    if (Rank(tree[node]) == winner) return;
    tree[node] = {static_cast<uint32_t>(winner), static_cast<int32_t>(winner >> 32)};
  }
}

void TournamentPriorityQueue::Pop() {
  Node* tree = tree_.data();
  const uint32_t s = tree[1].index;
  uint32_t node = slot_count() + s;
  const Node freed = {static_cast<uint32_t>(free_head_), kEmptyKey};
  tree[node] = freed;
  free_head_ = static_cast<int32_t>(s);
  // Every match on the way up was won by the entry just removed, so each one is played again
  // (a replay that stopped early would find nothing else to change).
  int64_t winner = Rank(freed);
  auto play = [&]() {
    const int64_t b = Rank(tree[node ^ 1]);
    if (b < winner) winner = b;
    node /= 2;
    tree[node] = {static_cast<uint32_t>(winner), static_cast<int32_t>(winner >> 32)};
  };
  // The leaves lie at depth log2(slots): an odd depth takes one match first, then two at a
  // time.
  if ((std::countr_zero(slot_count()) & 1) != 0) play();
  while (node != 1) {
    play();
    play();
  }
  --count_;
}

void TournamentPriorityQueue::Grow() {
  CHECK(tree_.size() == payload_.size() * 2);
  const uint32_t n = slot_count();
  payload_.resize(2 * n);
  std::vector<Node> tree(4 * n, Node{0, kEmptyKey});
  // The old tree becomes the left subtree of the new root: level [k, 2k) moves to [2k, 3k).
  for (uint32_t k = 1; k <= n; k *= 2) {
    for (uint32_t i = 0; i < k; ++i) tree[2 * k + i] = tree_[k + i];
  }
  tree[1] = tree[2];
  // The new leaves (slots n .. 2n - 1) form the free list.
  for (uint32_t s = n; s < 2 * n; ++s) {
    tree[2 * n + s].index = s + 1 < 2 * n ? s + 1 : static_cast<uint32_t>(-1);
  }
  tree_ = std::move(tree);
  free_head_ = static_cast<int32_t>(n);
  CHECK(tree_.size() == payload_.size() * 2);
}

}  // namespace zud
