// Block shortcuts of a test network's shortcut hierarchy (road_hierarchy.h). A shortcut arc
// u -> w names either its middle segment, which the path expander unfolds recursively, or a
// block v of one tile T, which the expander unfolds by a local search over plain arcs from u to
// w, confined to T's segments of blocks 0 to v (and w). The tile T is the tile holding the cell
// of u's end point (u's own tile, else the first tile one plain arc from u reaches that holds the
// cell). A shortcut takes the block form only when that local search finds exactly its path:
// every segment it stands for (unfolded through middle segments) lies in T, v is the highest
// block among them, and a Dijkstra search over the same restriction and the same plain arcs finds
// that path as the only one of the shortcut's cost and none cheaper.
// Deterministic; test-only; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_TESTING_BLOCK_SHORTCUTS_H_
#define ZUD_OFFLINE_ROUTING_TESTING_BLOCK_SHORTCUTS_H_

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "offline/routing/testing/road_network.h"

namespace zud {
namespace roadnet {

class BlockShortcuts {
 public:
  // Decides the form of every shortcut of `network` (which must outlive this object) for a
  // tiling at `level` with `slot_count` blocks per tile. Only a hierarchy's shortcuts (those
  // with a middle segment, in a network with segment blocks) can take the block form.
  BlockShortcuts(const RoadNetwork& network, int level, int slot_count);

  // Per shortcut of network.shortcuts: the block it names in place of its middle segment, or -1
  // when it keeps the middle segment.
  const std::vector<int>& blocks() const { return blocks_; }
  // The number of shortcuts in the block form.
  int64_t count() const { return count_; }

  // The segments shortcut `k` stands for, its two ends included, unfolded through middle
  // segments over the cheapest arc between each pair (a shortcut where it is cheaper than the
  // plain arc). Empty when a middle segment's arcs are missing or a shortcut and a plain arc of
  // equal cost (or a shortcut without middle segment) make the unfolding ambiguous.
  std::vector<int> Chain(size_t k) const;

 private:
  using Tile = std::pair<int32_t, int32_t>;

  // Appends the segments strictly between a and b on the unfolded path; false when ambiguous,
  // missing, or (with `within` set) when one lies outside tile `within`.
  bool AppendInterior(int a, int b, const Tile* within, std::vector<int>* out) const;
  // The tile the expander's local search from segment u runs in; false when it finds none.
  bool SearchTile(int u, Tile* tile) const;
  // The search from u over tile `tile`'s blocks up to `block` towards the ends of the shortcuts
  // `group` (all from u): takes the block form for each whose end it reaches by one path at
  // the shortcut's cost and none cheaper. One search serves them all, since the confined
  // search for one end never leaves another end that lies outside the restriction.
  void ConfinedSearch(int u, const Tile& tile, int block, const std::vector<size_t>& group);
  int BlockOf(int segment) const;
  // The index of the hierarchy's shortcut from a to b, -1 for none, -2 for another shortcut.
  int ShortcutIndex(int a, int b) const;
  // The cost of the plain arc from a to b, or -1.
  int64_t PlainArcCost(int a, int b) const;

  const RoadNetwork& network_;
  int level_;
  int slot_count_;
  std::vector<int> blocks_;
  int64_t count_ = 0;
  // By segment id.
  std::vector<int32_t> cost_;
  std::vector<int> end_;  // end intersection
  std::vector<Tile> tile_;
  // Plain arcs by source (compressed rows), and the tiled non-shortcut arcs' targets.
  std::vector<size_t> plain_begin_;
  std::vector<std::pair<int, int32_t>> plain_;
  std::vector<size_t> tiled_begin_;
  std::vector<int> tiled_;
  std::unordered_map<uint64_t, int> shortcut_of_;
  // Dijkstra scratch, valid where stamp_ is the current round.
  std::vector<uint32_t> stamp_;
  std::vector<int64_t> distance_;
  std::vector<uint8_t> paths_;  // shortest paths found, capped at 2
  std::vector<uint32_t> target_;  // the round in which the segment is a target
  std::vector<std::pair<int64_t, int>> heap_;
  uint32_t round_ = 0;
};

// The blocks of BlockShortcuts(network, level, slot_count).blocks().
std::vector<int> BlockShortcutValues(const RoadNetwork& network, int level, int slot_count);

}  // namespace roadnet
}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TESTING_BLOCK_SHORTCUTS_H_
