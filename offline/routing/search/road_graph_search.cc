/*
 * Geometry and lookup helpers shared by the searches: tile rectangles are half-open, and x may
 * wrap where y may not.
 */
#include "offline/routing/search/road_graph_search.h"

#include "offline/routing/tile/packed_arc.h"

namespace zud {
namespace {

// From x0 = 32767 to x1 = 2 the interval holds 32767, 0 and 1.
bool InWrapped(int32_t v, int32_t x0, int32_t x1) {
  return x0 <= x1 ? (v >= x0 && v < x1) : (v >= x0 || v < x1);
}

}  // namespace

bool RectanglesOverlap(const TileRect& a, const TileRect& b) {
  // An empty interval's start could still lie inside the other, so equal x ends are ruled out
  // first.
  if (a.x0 == a.x1 || b.x0 == b.x1) return false;
  const bool x = InWrapped(b.x0, a.x0, a.x1) || InWrapped(a.x0, b.x0, b.x1);
  const bool y = (b.y0 >= a.y0 && b.y0 < a.y1) || (a.y0 >= b.y0 && a.y0 < b.y1);
  return x && y;
}

TileRect SearchRectFromCorners(uint64_t low, uint64_t high) {
  const TileRect rect{static_cast<int32_t>(low), static_cast<int32_t>(low >> 32),
                      static_cast<int32_t>(high), static_cast<int32_t>(high >> 32)};
  // x0 > x1 passes, being a wrapped interval.
  if (rect.x0 == rect.x1 || rect.y0 >= rect.y1) return TileRect();
  return rect;
}

RoadGraphTile* LookupSegment(RoadGraph* graph, RoadSegmentId id, uint32_t* index) {
  if (graph == nullptr) return nullptr;
  RoadGraphTile* tile = graph->GetTile(SegmentTileKey(id));
  const uint32_t i = static_cast<uint32_t>(id >> 32);
  // On failure *index is left unwritten.
  if (tile == nullptr || i >= tile->local_segment_count()) return nullptr;
  *index = i;
  return tile;
}

}  // namespace zud
