// PathExpander: yields a found route segment by segment with every shortcut replaced by the
// segments it stands for. A shortcut naming a middle segment unfolds recursively on both
// sides of it; one naming a block of a tile unfolds by a local ShortcutSearch over that tile's
// plain arcs up to the block. Lazy: each Advance unfolds only as far as the next output.
//
// The unfolding is bounded: in a valid hierarchy a route part unfolds to a shortest path,
// which holds a segment at most once (twice where it starts and ends on one segment), so the
// segments output and those on the stack never exceed the route's length plus twice the
// segments of the tiles the unfolding has met (those a tile's segment table holds, whatever its
// header counts); nor does the stack exceed kMaxStack entries, nor the outputs and the stack
// together kMaxOutputs.
// Shortcuts of a damaged tile that unfold into one another (a cycle of middles) exceed that
// bound and fail the part like any other damaged tile, instead of unfolding forever.
// One route part on one thread; the road graph must outlive the expander.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_PATH_EXPANDER_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_PATH_EXPANDER_H_

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "offline/routing/search/shortcut_search.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_key.h"

namespace zud {

class PathExpander {
 public:
  static constexpr size_t kFailed = 0x7FFFFFFF;
  // Far above any real nesting of shortcuts and any local search's path.
  static constexpr size_t kMaxStack = size_t{1} << 16;
  // A fixed cap on one part's outputs (with the stack), whatever its tiles count. The bound
  // above trusts a tile's segment table, whose blocks are checked against the sizes their
  // slices' records give; where a record gives none (a slice that is a whole file) or claims
  // more than the read will find (a range past the file's end, a decompressed size its
  // stored bytes cannot reach), the table may count millions of segments that never load.
  // 2^20 is far beyond any real part: one as long as half the Earth's circumference
  // (20,000 km) in segments of 20 m or more unfolds to fewer, and the routes of the
  // benchmarks' grids of 4,000,000 segments (1,000 intersections a side) to about 2,000. The
  // outputs of a part cost the describer a segment handle each, so this also bounds what a
  // damaged tile can make it hold.
  static constexpr size_t kMaxOutputs = size_t{1} << 20;

  // Pushes the route's first segment; an empty route is done at once, an absent first
  // segment fails.
  PathExpander(RoadGraph* graph, std::vector<RoadSegmentId> route);

  // Outputs are taken from top() until done() or failed().
  bool done() const { return stack_.empty(); }
  bool failed() const { return position_ == kFailed; }
  RoadSegmentId top() const { return stack_.back().segment; }
  // Drops the segment just output and unfolds the next one. A missing segment, join arc,
  // middle segment, block or local-search result fails (final) and empties the stack, and so
  // does an unfolding past the bound above, which ends every call.
  void Advance();

  // The whole expansion: the segments in order, or false when it fails.
  static bool ExpandAll(RoadGraph* graph, std::vector<RoadSegmentId> route,
                        std::vector<RoadSegmentId>* out);

 private:
  struct Join {
    int32_t owner = -1;  // -1: the arc belongs to the entry's segment
    const char* arc = nullptr;
    RoadGraphTile* tile = nullptr;  // the tile that holds the record
  };
  struct Entry {
    RoadSegmentId segment;
    RoadGraphTile* tile;
    uint32_t index;
    Join join;
  };

  void Fail();
  bool Push(RoadSegmentId id, Join join);
  // Counts the segments of a tile the unfolding has met, once per tile: those its header counts
  // and its segment table holds.
  void Touch(RoadGraphTile* tile);
  // Whether the outputs and the stack have grown past the bound.
  bool Unbounded() const;
  // The cheapest arc joining `from` to `to`: from's own arcs in direction 0, else to's arcs in
  // direction 1; none when neither has one.
  Join ChooseJoin(const Entry& from, const Entry& to);
  // Unfolds a block shortcut between e and the stack top; false on failure.
  bool LocalSearch(const Entry& e, uint32_t block);
  RoadGraphTile* LocalSearchTile(const Entry& e);

  RoadGraph* graph_;
  std::vector<RoadSegmentId> route_;
  int32_t cost_mode_ = 0;
  size_t position_ = 0;
  std::vector<Entry> stack_;
  // Segments output so far, and the segment count of the tiles met.
  size_t outputs_ = 0;
  size_t touched_segments_ = 0;
  std::unordered_set<TileKey> touched_;
  std::vector<std::pair<int32_t, int32_t>> points_;
  ShortcutSearch search_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_PATH_EXPANDER_H_
