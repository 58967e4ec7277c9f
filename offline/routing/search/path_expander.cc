/*
 * Unfolds a route through a stack whose top is the next segment to output. Advance pops that
 * segment, finds the arc to the one that follows and, while the arc is a shortcut, pushes the
 * segments it stands for. A middle segment is pushed with the arc for its far half, and the near
 * half is unfolded at once; a block shortcut is resolved by a local search. Route segments enter
 * one at a time when the stack runs empty, and every tile met raises the limit that Unbounded
 * checks.
 */
#include "offline/routing/search/path_expander.h"

#include <algorithm>
#include <cmath>

#include "offline/routing/matcher/waypoint_matcher.h"
#include "offline/routing/search/road_graph_search.h"
#include "offline/routing/tile/packed_arc.h"
#include "offline/routing/tile/road_segment_handle.h"

namespace zud {
namespace {

// Shortcut values above this name a middle segment (value - 255); the others a block.
constexpr uint32_t kLastBlockShortcut = 254;
constexpr double kE5ToRadians = 1e-5 * 0.017453292519943295;

}  // namespace

PathExpander::PathExpander(RoadGraph* graph, std::vector<RoadSegmentId> route)
    : graph_(graph), route_(std::move(route)) {
  if (route_.empty()) return;
  if (!Push(route_[0], Join())) {
    Fail();
    return;
  }
  position_ = 1;
}

void PathExpander::Fail() {
  // Clearing the stack makes done() true as well, so callers must ask failed() to tell an error
  // from the end.
  position_ = kFailed;
  stack_.clear();
}

bool PathExpander::Push(RoadSegmentId id, Join join) {
  uint32_t index;
  RoadGraphTile* tile = LookupSegment(graph_, id, &index);
  if (tile == nullptr) return false;
  Touch(tile);
  stack_.push_back({id, tile, index, join});
  return true;
}

void PathExpander::Touch(RoadGraphTile* tile) {
  if (!touched_.insert(tile->key()).second) return;
  // The segments the tile's header counts and its segment table holds: a damaged header may
  // count more than the table holds.
  const LazyBlockArray& table = tile->array(kArraySegments);
  // The last block's cumulative end is the table's total. An empty table is handled apart, since
  // block_count() - 1 would wrap.
  const uint32_t held = table.block_count() == 0 ? 0 : table.cumulative_end(table.block_count() - 1);
  touched_segments_ += std::min(tile->local_segment_count(), held);
}

bool PathExpander::Unbounded() const {
  // With a route of 3 segments and tiles holding 100, the third test allows 3 + 2 * 100 = 203
  // outputs and stack entries together.
  return stack_.size() > kMaxStack || outputs_ + stack_.size() > kMaxOutputs ||
         outputs_ + stack_.size() > route_.size() + 2 * touched_segments_;
}

PathExpander::Join PathExpander::ChooseJoin(const Entry& from, const Entry& to) {
  int32_t c1, c2;
  const auto a1 = FindCheapestArc(cost_mode_, from.tile, from.index, to.segment, 0, &c1);
  const auto a2 = FindCheapestArc(cost_mode_, to.tile, to.index, from.segment, 1, &c2);
  if (a1.second != nullptr && a2.second != nullptr) {
    // A cost still at kUnreachedCost is decoded from the record first, so that the comparison uses
    // actual costs. On a tie the arc of `from` wins.
    if (c1 == static_cast<int32_t>(kUnreachedCost)) {
      RoadGraphArc::Decode(cost_mode_, from.tile, a1.second, a1.first, &c1);
    }
    if (c2 == static_cast<int32_t>(kUnreachedCost)) {
      RoadGraphArc::Decode(cost_mode_, to.tile, a2.second, a2.first, &c2);
    }
    return c1 <= c2 ? Join{a1.first, a1.second, from.tile} : Join{a2.first, a2.second, to.tile};
  }
  if (a1.second != nullptr) return {a1.first, a1.second, from.tile};
  if (a2.second != nullptr) return {a2.first, a2.second, to.tile};
  return {};
}

void PathExpander::Advance() {
  if (stack_.empty() || failed()) return;
  // Copied because the pop destroys the entry, while its segment and join are needed below.
  const Entry e = stack_.back();
  stack_.pop_back();
  ++outputs_;
  Join arc;
  if (stack_.empty()) {
    if (position_ >= route_.size()) return;
    if (!Push(route_[position_], Join())) return Fail();
    ++position_;
    arc = ChooseJoin(e, stack_.back());
    if (arc.arc == nullptr) return Fail();
  } else {
    // Entries above a route segment already carry the arc to the entry beneath them. Those from a
    // local search carry none, as they are joined by plain arcs.
    arc = e.join;
  }
  // For A followed by B with middle M, M is pushed with the arc M to B and the loop goes on with A
  // to M. If that has middle N, N lands on top, giving the output N, M, B.
  while (arc.arc != nullptr && PackedArcRecord::HasFlagField(arc.arc)) {
    const uint32_t v = PackedArcRecord::FlagField(arc.arc);
    if (v <= kLastBlockShortcut) {
      if (!LocalSearch(e, v) || Unbounded()) Fail();
      return;
    }
    RoadSegmentId middle;
    // A value of 300 names middle 300 - 255 = 45, resolved in the tile that holds the arc, which
    // need not be e's.
    if (!arc.tile->ResolveSegment(v - (kLastBlockShortcut + 1), &middle)) return Fail();
    uint32_t m_index;
    RoadGraphTile* m_tile = LookupSegment(graph_, middle, &m_index);
    if (m_tile == nullptr) return Fail();
    Touch(m_tile);
    // Both halves are looked up from the middle segment, in opposite directions. The stack top
    // must be read before the middle is pushed over it.
    const auto m2 = FindCheapestArc(cost_mode_, m_tile, m_index, stack_.back().segment, 0, nullptr);
    const auto m1 = FindCheapestArc(cost_mode_, m_tile, m_index, e.segment, 1, nullptr);
    if (m2.second == nullptr || m1.second == nullptr) return Fail();
    stack_.push_back({middle, m_tile, m_index, {m2.first, m2.second, m_tile}});
    if (Unbounded()) return Fail();
    arc = {m1.first, m1.second, m_tile};
  }
  // A route segment pushed, or a join without a shortcut: outputs still count.
  if (Unbounded()) Fail();
}

// A block shortcut gives only a block number, so the tile is derived from the point where e ends:
// e's own tile if it contains the point, else that of a segment joined to e.
RoadGraphTile* PathExpander::LocalSearchTile(const Entry& e) {
  points_.clear();
  if (!RoadSegmentHandle(e.tile, e.index).GetPolylineE5(&points_) || points_.empty()) {
    return nullptr;
  }
  const auto [lat5, lng5] = points_.back();
  const int level = static_cast<int>(e.tile->tile_level());
  if (level < 0 || level > 30) return nullptr;
  const double size = std::ldexp(1.0, level);
  const double column = LongitudeToColumn(level, lng5 * 1e-5);
  double row = LatitudeToMercatorRow(level, lat5 * kE5ToRadians);
  // Rows off the map are clamped before the cast, as converting an out-of-range double is
  // undefined. Testing for negatives before truncation matters too: -0.5 would otherwise become
  // row 0.
  row = row < 0 ? -1 : (row >= size ? size : std::trunc(row));
  int32_t x = static_cast<int32_t>(column);
  int32_t y = static_cast<int32_t>(row);
  if (x < 0 || x >= size || y < 0 || y >= size) x = y = -1;
  if (e.tile->ContainsTileXY(x, y)) return e.tile;
  for (ArcIterator it(e.tile, e.index, 0); !it.done(); it.Next()) {
    if (PackedArcRecord::HasFlagField(it.arc())) continue;
    RoadSegmentId id;
    if (!e.tile->ResolveSegment(ArcOtherEnd(it.arc(), it.owner()), &id)) continue;
    uint32_t index;
    RoadGraphTile* tile = LookupSegment(graph_, id, &index);
    if (tile != nullptr && tile->ContainsTileXY(x, y)) return tile;
  }
  return nullptr;
}

bool PathExpander::LocalSearch(const Entry& e, uint32_t block) {
  RoadGraphTile* tile = LocalSearchTile(e);
  if (tile == nullptr) return false;
  LazyBlockArray& segments = tile->array(kArraySegments);
  if (block >= segments.block_count() || segments.LoadBlock(block) == nullptr) return false;
  // Segments are numbered across blocks, so with blocks ending at 100 and 250, block 1 gives a
  // limit of 250.
  const uint32_t limit = segments.cumulative_end(block);
  search_.SetGraph(graph_);
  search_.AddSource(0, {e.segment}, 0, 0, 1.0);
  search_.AddSource(1, {stack_.back().segment}, 0, 0, 0.0);
  search_.SetRestriction(tile->key(), static_cast<int32_t>(limit));
  SearchLegResult result;
  if (!search_.Run(&result)) return false;
  // The path runs from e to the top; push its inner segments so the first comes out next.
  for (size_t k = result.path.size() - 1; k-- > 1;) {
    // For a path e, a, b, top this pushes b and then a. The two ends are skipped, as e is already
    // output and the top is on the stack.
    if (!Push(result.path[k], Join())) return false;
  }
  return true;
}

bool PathExpander::ExpandAll(RoadGraph* graph, std::vector<RoadSegmentId> route,
                             std::vector<RoadSegmentId>* out) {
  PathExpander expander(graph, std::move(route));
  while (!expander.done() && !expander.failed()) {
    // After a failure `out` still holds the segments delivered before it, so it is a full route
    // only when the result is true.
    out->push_back(expander.top());
    expander.Advance();
  }
  return !expander.failed();
}

}  // namespace zud
