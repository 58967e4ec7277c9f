// PathExpander: yields a found route segment by segment with every shortcut replaced by the
// segments it stands for. A shortcut naming a middle segment unfolds recursively on both
// sides of it; one naming a block of a tile unfolds by a local ShortcutSearch over that tile's
// plain arcs up to the block. Lazy: each Advance unfolds only as far as the next output.
// One route part on one thread; the road graph must outlive the expander.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_PATH_EXPANDER_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_PATH_EXPANDER_H_

#include <cstdint>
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

  // Pushes the route's first segment; an empty route is done at once, an absent first
  // segment fails.
  PathExpander(RoadGraph* graph, std::vector<RoadSegmentId> route);

  // Outputs are taken from top() until done() or failed().
  bool done() const { return stack_.empty(); }
  bool failed() const { return position_ == kFailed; }
  RoadSegmentId top() const { return stack_.back().segment; }
  // Drops the segment just output and unfolds the next one. A missing segment, join arc,
  // middle segment, block or local-search result fails (final) and empties the stack.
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
  std::vector<std::pair<int32_t, int32_t>> points_;
  ShortcutSearch search_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_PATH_EXPANDER_H_
