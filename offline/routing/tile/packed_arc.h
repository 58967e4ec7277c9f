// Arc iteration over a decoded tile: an arc's cost with its modifiers, the arcs of one
// segment in one direction (its own run and, through the tile's reverse index, the arcs of
// other segments that lead to it), and the cheapest arc between two segments. The record
// layouts are in packed_arc_record.h. An attribute word whose bits 1-4 are all set is a cost
// modifier: bits 5-31 a signed delta (0 forbids the arc), bit 0 set: applies in cost mode 0
// only. Stateless functions; ArcIterator is a value over one tile.
#ifndef ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_
#define ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_

#include <cstdint>
#include <utility>

#include "offline/routing/tile/packed_arc_record.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_key.h"

namespace zud {

struct RoadGraphArc {
  // The arc's cost in `mode` (0 or 1) with its modifiers applied; false with cost
  // kUnreachedCost when a modifier forbids it. Shared words that cannot be read count as
  // no modifier.
  static bool Decode(int mode, RoadGraphTile* tile, const char* record, int32_t owner,
                     int32_t* cost);
};

// The arcs of one segment in one direction: its own run, then the arcs of other segments
// that lead to it (through the tile's reverse index, built up to the segment's block).
class ArcIterator {
 public:
  ArcIterator(RoadGraphTile* tile, uint32_t segment, int direction);

  bool done() const { return state_ == 2; }
  const char* arc() const { return arc_; }
  // -1 for an own arc; else the segment that owns the reverse arc.
  int32_t owner() const { return owner_; }
  void Next();

 private:
  void ReverseStep();

  RoadGraphTile* tile_;
  int direction_;
  const char* position_ = nullptr;
  const char* end_ = nullptr;
  int32_t next_reverse_ = -1;
  int state_ = 2;
  const char* arc_ = nullptr;
  int32_t owner_ = -1;
};

// Among the arcs of (tile, segment, direction) whose target is `target` (the owner for a
// reverse arc, the record's target otherwise), the cheapest: (owner, arc), or (-1, null).
// *cost gets the kept arc's cost, kUnreachedCost when only one arc matched.
std::pair<int32_t, const char*> FindCheapestArc(int mode, RoadGraphTile* tile, uint32_t segment,
                                                RoadSegmentId target, int direction,
                                                int32_t* cost);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_
