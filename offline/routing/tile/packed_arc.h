// Packed arcs of a decoded tile and their iteration. Records are 4-byte aligned and
// little-endian; the two low bits of byte 0 select the layout:
//
//   short  (bit 0 = 1), 4 or 8 bytes:
//     byte 0: bit 1 forward access, bit 2 reverse access, bits 3-7 attribute index a
//     byte 1: cost; bytes 2-3: target; bytes 4-7: inline word when a = 31
//   medium (bits 0-1 = 0, 1), 8 or 12 bytes:
//     byte 0: bit 2 forward, bit 3 reverse; byte 1 bits 0-5: a; word 0 bits 14-31: target
//     word 1: bits 0-17 shortcut (0x3FFFF none), bits 18-31 cost; then inline word if a = 63
//   long   (bits 0-1 = 0, 0), 8 + 4k bytes:
//     word 0: bits 2-11 a, bits 12-31 target
//     byte 4: bit 0 shortcut present, bit 1 forward, bit 2 reverse; word 1 bits 12-31 cost
//     then (a & 7) inline words when a >= 1016, then the shortcut word (bits 0-20)
//
// An index a below the escape (30, 62, 1016) names shared word a of array 0. An attribute
// word whose bits 1-4 are all set is a cost modifier: bits 5-31 a signed delta (0 forbids
// the arc), bit 0 set: applies in cost mode 0 only. Stateless functions; ArcIterator is a
// value over one tile.
#ifndef ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_
#define ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_

#include <cstdint>
#include <utility>

#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_key.h"

namespace zud {

struct PackedArcRecord {
  // The address after the record (the record must be whole).
  static const char* Next(const char* record);
  // The address after the record when its header and body lie inside [record, end); null
  // otherwise.
  static const char* NextWithin(const char* record, const char* end);
  static bool HasFlagField(const char* record);
  // The shortcut field (0x3FFFF for a medium record without one); 0 when none.
  static uint32_t FlagField(const char* record);
  static uint32_t IndexField(const char* record);
  static uint32_t CostField(const char* record);
  static bool ForwardAccess(const char* record);
  static bool ReverseAccess(const char* record);
};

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
