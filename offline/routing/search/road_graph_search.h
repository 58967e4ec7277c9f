// RoadGraphSearch: the interface of the searches over the road graph's segments (the two-way
// route search and the shortcut search of the path expander), with the leg result and the
// statistics they fill and the tile-rectangle test they share. Plain values; a search object
// serves one request on one thread.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_ROAD_GRAPH_SEARCH_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_ROAD_GRAPH_SEARCH_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "offline/routing/search/search_label.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/packed_arc_record.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_key.h"

namespace zud {

// The rectangle of the whole level-15 grid.
constexpr TileRect kFullTileRect{0, 0, 32768, 32768};

struct SearchStats {
  int32_t runs = 0;
  int32_t pushes = 0;
  int32_t decreases = 0;
  int32_t settled = 0;
  int32_t stalls = 0;
  int32_t meets = 0;
  int32_t missing = 0;
};

struct SearchLegResult {
  int32_t total = kLabelUnreached;
  std::vector<RoadSegmentId> path;  // source end first
  int32_t meeting_index = -1;
  double source_fraction = -1.0;
  double destination_fraction = -1.0;
  int32_t source_origin_cost = kLabelUnreached;
  int32_t destination_origin_cost = kLabelUnreached;
  int32_t source_candidate = -1;
  int32_t destination_candidate = -1;
};

// Packs a tile-rectangle corner: x in the low, y in the high 32 bits.
inline uint64_t PackRectCorner(int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

// Whether the tile rectangle `b` overlaps the search rectangle `a` (x intervals wrap when
// x0 > x1).
bool RectanglesOverlap(const TileRect& a, const TileRect& b);

class RoadGraphSearch {
 public:
  virtual ~RoadGraphSearch() = default;
  virtual void SetGraph(RoadGraph* graph) = 0;
  virtual void Reset() = 0;
  virtual void SetSearchBounds(uint64_t low, uint64_t high) = 0;
  virtual void AddSource(int side, const std::vector<RoadSegmentId>& segments, int32_t origin_cost,
                         int32_t candidate, double fraction) = 0;
  virtual bool Run(SearchLegResult* result) = 0;
  virtual const SearchStats* GetStats() const = 0;
};

// A hash of segment ids for the label tables. Ids keep the tile key in their low bits, so every
// segment of a tile shares them: the bits are mixed before a power-of-two table takes the low
// ones (an identity hash clusters whole tiles into one probe run). With h = id x C (C odd),
// the high half of h is hi(key x C) + index x C: for a fixed tile its low k bits run through
// all 2^k values as the index does, so the segments of one tile spread over every bucket.
struct RoadSegmentIdHash {
  size_t operator()(RoadSegmentId id) const {
    const uint64_t h = id * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

// The rectangle of two packed corners (x low, y high 32 bits each); the empty rectangle when
// the x values are equal or the low y is not below the high one.
TileRect SearchRectFromCorners(uint64_t low, uint64_t high);

// A segment's cost in `mode` as the searches read it, wherever they read it: signed, so that a
// tile whose cost delta takes the sum below 0 gives a negative cost (never a large unsigned
// one). False when the segment cannot be traversed.
inline std::pair<bool, int32_t> SearchSegmentCost(int mode, const SegmentTableEntry* entry) {
  const auto [ok, cost] = SegmentEntryCost(mode, entry);
  return {ok, static_cast<int32_t>(cost)};
}
inline std::pair<bool, int32_t> SearchSegmentCost(int mode, RoadGraphTile* tile, uint32_t index) {
  return SearchSegmentCost(mode, tile->SegmentAt(index));
}

// The tile and local index of a segment id in `graph`, or null when the tile is absent or
// the index is not below its local segment count.
RoadGraphTile* LookupSegment(RoadGraph* graph, RoadSegmentId id, uint32_t* index);

// The other end of an arc met by an ArcIterator: the owner of a reverse arc, else the record's
// target index.
inline uint32_t ArcOtherEnd(const char* arc, int32_t owner) {
  return owner >= 0 ? static_cast<uint32_t>(owner) : PackedArcRecord::IndexField(arc);
}

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_ROAD_GRAPH_SEARCH_H_
