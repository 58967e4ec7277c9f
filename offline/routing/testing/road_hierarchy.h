// A shortcut hierarchy over the segment graph of a test road network, the way real datasets
// carry one: segments are contracted least important first, and contracting a segment v adds
// a shortcut u -> w for each pair of arcs u -> v -> w that no witness search (bounded in
// settled labels and arcs) finds a path of at most the same cost around v for. The order comes
// from the network's geometry (nested dissection, HierarchyOrder) or from a priority: the
// segment's level (one above its highest contracted neighbour), its contracted neighbours and
// twice its edge difference (shortcuts added minus arcs removed). Contraction runs in rounds:
// each contracts the segments that come before all their neighbours (their witnesses avoid the
// whole round) and drops their arcs. The last segments may be left uncontracted: the core,
// searched as a plain graph.
//
// The tiling (road_network.h) then opens each arc to the search only towards the more
// important end (forward from a less important source, backward from a less important target)
// and both ways inside the core, and puts the core in block 0 of every tile and the contracted
// segments in blocks 1, 2, ... from the most important down; block threshold 1 makes the core
// the low blocks, where the search's stricter stop rule holds. Shortcuts name their middle
// segment, or with TileOptions::block_shortcuts a block of a tile where the path expander's local
// search finds their path (block_shortcuts.h). Deterministic; test-only.
#ifndef ZUD_OFFLINE_ROUTING_TESTING_ROAD_HIERARCHY_H_
#define ZUD_OFFLINE_ROUTING_TESTING_ROAD_HIERARCHY_H_

#include <cstdint>

#include "offline/routing/testing/road_network.h"

namespace zud {
namespace roadnet {

// The order in which segments are contracted.
enum class HierarchyOrder {
  // Nested dissection of the network's geometry: the segments are cut in two halves by a line
  // of intersection coordinates (across the longer side of their bounding box, at the median),
  // the segments whose road crosses the line form the separator, and the halves are cut again
  // until a few segments are left. The deepest pieces are contracted first and each separator
  // after both of its halves, its own segments ordered along the line by repeated halving (the
  // middle one last). No two segments of the two halves are adjacent, so shortcuts stay inside
  // a piece and its enclosing separators, and the contraction needs no priority searches. On
  // grids of random costs it adds about twice the shortcuts of the priority order (every
  // piece's border grows dense), and more as the grid grows.
  kNestedDissection,
  // Rounds of local minima of the priority below (witness searches count the shortcuts).
  kPriority,
};

struct HierarchyOptions {
  HierarchyOrder order = HierarchyOrder::kPriority;
  // Segments left uncontracted (at most; fewer when the network is smaller).
  int core_size = 0;
  // Blocks of contracted segments per tile (the tiles then have levels + 1 blocks), from the
  // most important: block 1 holds the top 2^(1 - levels) of the contracted segments by rank,
  // block b > 1 those in the top 2^(b - levels) but not in the top 2^(b - 1 - levels) (the last
  // block the less important half).
  int levels = 12;
  // Labels a witness search settles at most, and arcs its paths have at most, when
  // contracting, and when only counting the shortcuts a contraction would add (to order the
  // segments by priority). Tighter limits add more shortcuts, never wrong ones. A witness search
  // ends as soon as it has reached every neighbour it looks for at no more than the cost
  // through the contracted segment.
  int witness_settle_limit = 256;
  int witness_hop_limit = 16;
  int simulation_settle_limit = 128;
  int simulation_hop_limit = 8;
  // With the priority order: counts a segment's edge difference again only once it is the
  // least of its neighbours with the old count (their levels and contracted neighbours are
  // kept up to date), not after each contraction next to it. Faster, but the order is worse
  // (more shortcuts).
  bool lazy_updates = false;
  // Counting the shortcuts a contraction would add searches from this many in-arcs' sources at
  // most (evenly spread) and scales the count up; 0 for all of them. Cheaper where the graph
  // has grown dense. (On grids of random costs fewer sources, or fewer labels settled, give
  // more shortcuts and slower searches; more settled labels cost time for little gain.)
  int simulation_sample = 32;
  // Threads that run the witness searches and change the graph for each batch (the result
  // does not depend on them).
  int threads = 1;
  // Segments with more arcs than this are not contracted (they stay in the core).
  int max_degree = 1 << 30;
  // Where each thread's count of witness searches starts. Labels carry the search that set
  // them, and the count wraps after 2^32 searches; tests start it near the wrap. The hierarchy
  // does not depend on it.
  uint32_t witness_first_round = 0;
};

struct HierarchyStats {
  int64_t segments = 0;
  int64_t arcs = 0;
  int64_t shortcuts = 0;
  int64_t core = 0;
};

// Contracts `network`'s segment graph: appends the shortcuts to network->shortcuts (with their
// middle segment and cost) and sets the segments' ranks, the core rank and blocks. Any earlier
// shortcuts are dropped.
HierarchyStats BuildHierarchy(RoadNetwork* network, const HierarchyOptions& options = {});

// The tiling of a network with a hierarchy: one routile per block and the block threshold 1.
TileOptions HierarchyTileOptions(const RoadNetwork& network, TileOptions options = {});

}  // namespace roadnet
}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TESTING_ROAD_HIERARCHY_H_
