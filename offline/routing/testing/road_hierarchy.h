// A shortcut hierarchy over the segment graph of a test road network, the way real datasets
// carry one: segments are contracted least important first, and contracting a segment v adds
// a shortcut u -> w for each pair of arcs u -> v -> w that no witness search (bounded in
// settled labels and arcs) finds a path of at most the same cost around v for. A segment's
// priority is its level (one above its highest contracted neighbour), its contracted
// neighbours and twice its edge difference (shortcuts added minus arcs removed). Contraction
// runs in rounds: each contracts the segments of less priority than all their neighbours
// (their witnesses avoid the whole round), drops their arcs, then updates the neighbours'
// priorities. The last segments may be left uncontracted: the core, searched as a plain graph.
//
// The tiling (road_network.h) then opens each arc to the search only towards the more
// important end (forward from a less important source, backward from a less important target)
// and both ways inside the core, and puts the core in block 0 of every tile and the contracted
// segments in blocks 1, 2, ... from the most important down; block threshold 1 makes the core
// the low blocks, where the search's stricter stop rule holds. Shortcuts name their middle
// segment. Deterministic; test-only.
#ifndef ZUD_OFFLINE_ROUTING_TESTING_ROAD_HIERARCHY_H_
#define ZUD_OFFLINE_ROUTING_TESTING_ROAD_HIERARCHY_H_

#include <cstdint>

#include "offline/routing/testing/road_network.h"

namespace zud {
namespace roadnet {

struct HierarchyOptions {
  // Segments left uncontracted (at most; fewer when the network is smaller).
  int core_size = 0;
  // Blocks of contracted segments per tile (the tiles then have levels + 1 blocks).
  int levels = 4;
  // Labels a witness search settles at most, and arcs its paths have at most, when
  // contracting, and when only counting the shortcuts a contraction would add (to order the
  // segments). Tighter limits add more shortcuts, never wrong ones.
  int witness_settle_limit = 256;
  int witness_hop_limit = 16;
  int simulation_settle_limit = 32;
  int simulation_hop_limit = 4;
  // Threads that compute the segments' priorities (the result does not depend on them).
  int threads = 1;
  // Segments with more arcs than this are not contracted (they stay in the core).
  int max_degree = 1 << 30;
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
