// ShortcutSearch: the one-way cheapest-path search that unfolds a block shortcut. It grows
// from the source segments over plain arcs only (arcs with a shortcut field are skipped),
// optionally confined to the segments of one tile below an index limit, until the cheapest
// target is settled. Targets on the source's own segment count only at or after the source's
// position. Equal costs resolve by the parent chains' segment ids. One request on one thread.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_SHORTCUT_SEARCH_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_SHORTCUT_SEARCH_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "offline/routing/search/road_graph_search.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/tile_key.h"
#include "util/pq/tournament_priority_queue.h"

namespace zud {

class ShortcutSearch : public RoadGraphSearch {
 public:
  static constexpr size_t kLabelReserve = 128;

  ShortcutSearch();
  ~ShortcutSearch() override;
  void SetGraph(RoadGraph* graph) override;
  // Clears labels, origins, targets and statistics and restores the full rectangle; keeps
  // the restriction.
  void Reset() override;
  void SetSearchBounds(uint64_t low, uint64_t high) override;
  // Side 0 seeds labels on every listed segment; side 1 adds one target per listed segment.
  void AddSource(int side, const std::vector<RoadSegmentId>& segments, int32_t origin_cost,
                 int32_t candidate, double fraction) override;
  // Fills *result from the cheapest target reached; false (result untouched) when none is, or
  // when the parent chains met a cycle. A further call without Reset returns the next target.
  bool Run(SearchLegResult* result) override;
  const SearchStats* GetStats() const override { return &stats_; }

  // Arcs lead only to segments of `tile` with an index below `limit`, or to targets; a
  // negative limit lifts the restriction.
  void SetRestriction(TileKey tile, int32_t limit) {
    restriction_tile_ = tile;
    restriction_limit_ = limit;
  }

  // -1, 0 or 1: the chains from labels a and b (-1 = none) walked back in step, by segment id.
  // A walk longer than the label count has met a cycle of parents: it gives 0 and marks the
  // search as broken (no target is found). Ends where the chains meet.
  int CompareChainsBySegment(int32_t a, int32_t b) const;

  // Labels walked over parent chains since Reset, by the tie comparisons and the walks before
  // a tie over a step of cost 0 (for tests of how that work grows).
  uint64_t chain_steps() const { return chain_steps_; }

 private:
  struct Label {
    static constexpr uint32_t kOriginBit = 1u << 31;
    int32_t next = -1;
    int32_t parent = -1;
    RoadSegmentId segment = kNoSegmentId;
    uint32_t word = static_cast<uint32_t>(kLabelUnreached);
    int32_t queue_slot = -1;

    int32_t cost() const { return static_cast<int32_t>(word << 1) >> 1; }
    void set_cost(int64_t cost);
    bool origin() const { return (word & kOriginBit) != 0; }
    void set_origin(bool on) { word = on ? (word | kOriginBit) : (word & ~kOriginBit); }
  };
  struct Origin {
    double fraction;
    int32_t origin_cost;
    int32_t candidate;
  };
  struct Target {
    double fraction;
    int32_t offset;
    int32_t origin_cost;
    int32_t candidate;
    int32_t total;
    int32_t label;
    int32_t label_cost;
    RoadSegmentId segment;
    int32_t heap_position;
  };

  int32_t ParentOrNone(int32_t l) const { return labels_[l].origin() ? -1 : labels_[l].parent; }
  void Reach(int32_t l);
  bool TargetBefore(const Target* a, const Target* b) const;
  void HeapPlace(Target* target);
  void HeapSiftUp(size_t i);
  void HeapSiftDown(size_t i);
  Target* HeapPopFirst();
  void Search();

  RoadGraph* graph_ = nullptr;
  TileRect rect_ = kFullTileRect;
  TournamentPriorityQueue queue_;
  bool done_ = false;
  std::unordered_map<RoadSegmentId, int32_t, RoadSegmentIdHash> table_;
  std::vector<Label> labels_;
  std::vector<Origin> origins_;
  std::unordered_map<RoadSegmentId, std::vector<std::unique_ptr<Target>>, RoadSegmentIdHash> targets_;
  std::vector<Target*> heap_;
  int32_t cost_mode_ = 0;
  // Set when a walk over parent chains met a cycle, or a step closed one at a lower cost (a
  // cycle of negative cost): the search stops and finds no target.
  mutable bool broken_chain_ = false;
  // Set once a parent was taken over a step of negative cost: the chains may then hold cycles
  // (and costs that fall along them), and the walks over them take no early exit.
  bool negative_links_ = false;
  mutable uint64_t chain_steps_ = 0;
  SearchStats stats_;
  TileKey restriction_tile_ = kNoTileKey;
  int32_t restriction_limit_ = -1;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_SHORTCUT_SEARCH_H_
