// Arc iteration over a decoded tile: an arc's cost with its modifiers, the arcs of one
// segment in one direction (its own run and, through the tile's reverse index, the arcs of
// other segments that lead to it), and the cheapest arc between two segments. The record
// layouts are in packed_arc_record.h. An attribute word whose bits 1-4 are all set is a cost
// modifier: bits 5-31 a signed delta (0 forbids the arc), bit 0 set: applies in cost mode 0
// only. Stateless functions; ArcIterator is a value over one tile.
#ifndef ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_
#define ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_

#include <cstdint>
#include <type_traits>
#include <utility>

#include "offline/routing/tile/packed_arc_record.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_key.h"

namespace zud {

struct RoadGraphArc {
  // The arc's cost in `mode` (0 or 1) with its modifiers applied; false with cost
  // kUnreachedCost when a modifier forbids it. Shared words that cannot be read count as
  // no modifier. A record without attribute words is answered inline.
  static bool Decode(int mode, RoadGraphTile* tile, const char* record, int32_t owner,
                     int32_t* cost) {
    if (PackedArcRecord::HasNoAttributeWords(record)) {
      *cost = static_cast<int32_t>(PackedArcRecord::CostField(record));
      return true;
    }
    return DecodeWithWords(mode, tile, record, cost);
  }
  // Decode of a record whose view (PackedArcRecord::View) is read already.
  static bool DecodeViewed(int mode, RoadGraphTile* tile, const char* record,
                           const ArcRecordView& view, int32_t* cost) {
    if (view.no_attribute_words) {
      *cost = static_cast<int32_t>(view.cost);
      return true;
    }
    return DecodeWithWords(mode, tile, record, cost);
  }

 private:
  static bool DecodeWithWords(int mode, RoadGraphTile* tile, const char* record, int32_t* cost);
};

// Indexes the reverse arcs of the tile's blocks up to `block` of array 2 (blocks already
// indexed are not indexed again). Each new block is loaded once: one that does not decode
// gets no place and is left out as a target and as an owner from then on. Work and room are
// bounded by the decoded blocks' segments and arc records.
void ExtendReverseArcIndex(RoadGraphTile* tile, uint32_t block);

// The arcs of one segment in one direction: its own run, then the arcs of other segments
// that lead to it (through the tile's reverse index, built up to the segment's block).
class ArcIterator {
 public:
  ArcIterator(RoadGraphTile* tile, uint32_t segment, int direction);

  bool done() const { return state_ == 2; }
  const char* arc() const { return arc_; }
  // -1 for an own arc; else the segment that owns the reverse arc.
  int32_t owner() const { return owner_; }
  void Next() {
    if (state_ == 0) {
      position_ = PackedArcRecord::Next(position_);
      if (position_ >= end_) {
        ReverseStep();
      } else {
        arc_ = position_;
      }
    } else if (state_ == 1) {
      next_reverse_ = tile_->reverse_index().records[next_reverse_].next;
      ReverseStep();
    }
  }

 private:
  void Start(std::pair<uint32_t, uint32_t> located, const SegmentTableEntry* e) {
    position_ = direction_ == 0 ? e->arcs_begin : e->arcs_mid;
    end_ = direction_ == 0 ? e->arcs_mid : e->arcs_end;
    ReverseArcIndex& index = tile_->reverse_index();
    const auto [block, offset] = located;
    if (block >= index.blocks_indexed) ExtendReverseArcIndex(tile_, block);
    const uint32_t place = index.PlaceOf(block, offset);
    next_reverse_ = place != ReverseArcIndex::kNoPlace ? index.lists[place].first : -1;
    if (position_ == end_) {
      ReverseStep();
    } else {
      state_ = 0;
      arc_ = position_;
      owner_ = -1;
    }
  }
  void ReverseStep() {
    const ReverseArcIndex& index = tile_->reverse_index();
    while (next_reverse_ != -1) {
      const ReverseArcRecord& record = index.records[next_reverse_];
      if (static_cast<int>(record.in_direction_1) != direction_) {
        state_ = 1;
        arc_ = record.arc;
        owner_ = record.owner;
        return;
      }
      next_reverse_ = record.next;
    }
    state_ = 2;
    arc_ = nullptr;
    owner_ = -1;
  }

  RoadGraphTile* tile_;
  int direction_;
  const char* position_ = nullptr;
  const char* end_ = nullptr;
  int32_t next_reverse_ = -1;
  int state_ = 2;
  const char* arc_ = nullptr;
  int32_t owner_ = -1;
};

// Calls visit(arc, owner) for the arcs an ArcIterator over (tile, segment, direction) yields,
// in its order, until visit returns false; a visit that takes a third argument gets the
// arc's PackedArcRecord::View as well. The segment's element of array 2 (in block `block`) is
// read already and not null. visit must not extend this tile's reverse index (start no
// ArcIterator on the tile).
template <typename Visit>
inline __attribute__((always_inline)) void ForEachArc(RoadGraphTile* tile, uint32_t segment,
                                                      uint32_t block,
                                                      const SegmentTableEntry* entry,
                                                      int direction, Visit&& visit) {
  constexpr bool kViewed = std::is_invocable_v<Visit&, const char*, int32_t, ArcRecordView>;
  ReverseArcIndex& index = tile->reverse_index();
  if (block >= index.blocks_indexed) ExtendReverseArcIndex(tile, block);
  const char* arc = direction == 0 ? entry->arcs_begin : entry->arcs_mid;
  const char* const end = direction == 0 ? entry->arcs_mid : entry->arcs_end;
  while (arc < end) {
    if constexpr (kViewed) {
      const ArcRecordView view = PackedArcRecord::View(arc);
      if (!visit(arc, int32_t{-1}, view)) return;
      arc += view.length;
    } else {
      if (!visit(arc, int32_t{-1})) return;
      arc = PackedArcRecord::Next(arc);
    }
  }
  const uint32_t place =
      index.PlaceOf(block, segment - tile->array(kArraySegments).first_index(block));
  if (place == ReverseArcIndex::kNoPlace) return;
  // The reverse arcs of the other direction's runs, in list order.
  const ReverseArcGroup* group = index.groups.data() + place;
  const GroupedReverseArc* reverse = index.grouped.data();
  const uint32_t begin = direction == 0 ? group[0].mid : group[0].start;
  const uint32_t stop = direction == 0 ? group[1].start : group[0].mid;
  for (uint32_t r = begin; r < stop; ++r) {
    if constexpr (kViewed) {
      if (!visit(reverse[r].arc, reverse[r].owner, PackedArcRecord::View(reverse[r].arc))) return;
    } else {
      if (!visit(reverse[r].arc, reverse[r].owner)) return;
    }
  }
}

// Among the arcs of (tile, segment, direction) whose target is `target` (the owner for a
// reverse arc, the record's target otherwise), the cheapest: (owner, arc), or (-1, null); on
// equal costs the first in ArcIterator's order. *cost gets the kept arc's cost,
// kUnreachedCost when only one arc matched. The reverse index is not used: the reverse arcs
// that can match are the target's own records of its other run, when it lies in the tile in
// a block not after the segment's (those an index extended block by block holds), so of the
// segment table only the two segments' blocks are read, where an ArcIterator reads and
// indexes every block of the tile up to the segment's.
std::pair<int32_t, const char*> FindCheapestArc(int mode, RoadGraphTile* tile, uint32_t segment,
                                                RoadSegmentId target, int direction,
                                                int32_t* cost);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_H_
