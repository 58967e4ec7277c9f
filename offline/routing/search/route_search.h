// RouteSearch: the two-way cheapest-path search between weighted start points on the stored
// road graph, one leg at a time. Nodes are road segments, arcs the packed transitions of the
// decoded tiles; a forward search from the sources and a backward one from the destinations
// share one tournament queue keyed by cost alone and meet on a common segment. Labels are
// reopened when a cheaper cost reaches them; a stall test against neighbouring labels keeps
// labels that cannot lie on a cheapest path from expanding. One request on one thread.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_ROUTE_SEARCH_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_ROUTE_SEARCH_H_

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "offline/routing/search/road_graph_search.h"
#include "offline/routing/search/search_label.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/packed_arc_record.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_key.h"
#include "util/gtl/dense_hashtable.h"
#include "util/pq/tournament_priority_queue.h"

namespace zud {

class RouteSearch : public RoadGraphSearch {
 public:
  static constexpr size_t kLabelReserve = 16384;

  RouteSearch();
  void SetGraph(RoadGraph* graph) override;
  void Reset() override;
  void SetSearchBounds(uint64_t low, uint64_t high) override;
  void AddSource(int side, const std::vector<RoadSegmentId>& segments, int32_t origin_cost,
                 int32_t candidate, double fraction) override;
  bool Run(SearchLegResult* result) override;
  const SearchStats* GetStats() const override { return &stats_; }

  // -1, 0 or 1: label x's parent chain against the chain from label p (cheaper first, then
  // by the segment of the first parents). A walk longer than the label count has met a cycle
  // of parents: it gives 0 and marks the leg as broken (no route). Ends where the chains meet.
  int CompareParentChains(int32_t x, int32_t p) const;

  // Labels walked over parent chains since Reset, by the tie comparisons and the walks before
  // a tie over a step of cost 0 (for tests of how that work grows).
  uint64_t chain_steps() const { return chain_steps_; }

  const std::vector<SearchLabel>& labels() const { return labels_; }
  const TileRect& search_rect() const { return rect_; }

 private:
  struct SearchOrigin {
    double fraction;
    int32_t origin_cost;
    int32_t candidate;
  };

  // The labels of one segment as the search reads them, in front of the label table: the
  // first label of its chain and, per side, its label that is not an origin label (a chain
  // holds at most one such label per side, and labels only join a chain at its front). Kept
  // per tile in an array by segment index, so that looking a segment up is one read and
  // segments near each other in a tile lie near each other. Every change of a chain is made
  // on its entry (found by LabelsFor) as well as in the table, so an entry of the current
  // epoch always agrees with the table; entries of an earlier leg are told apart by their
  // epoch, so Reset clears nothing.
  struct SegmentLabels {
    int32_t head;
    int32_t same[2];
    uint32_t epoch;
  };
  struct TileLabels {
    TileKey key = kNoTileKey;
    std::vector<SegmentLabels>* segments = nullptr;
  };
  static constexpr uint32_t kTileLabelsCacheSize = 1024;
  // Segment indexes from this one up are kept in a map instead (no tile has that many
  // segments, but a candidate's twin list may name any index).
  static constexpr uint32_t kDirectLabelsLimit = 1u << 20;

  // A direct-mapped cache of the tiles found by Lookup, by tile key: most lookups ask for
  // one of the tiles on the search front (hundreds of them on a large search). Only tiles
  // that were present are kept.
  static constexpr uint32_t kTileCacheSize = 1024;
  struct CachedTile {
    TileKey key = kNoTileKey;
    RoadGraphTile* tile = nullptr;
  };

  // The tile and local index of a segment id, or null.
  RoadGraphTile* Lookup(RoadSegmentId id, uint32_t* index) {
    const TileKey key = SegmentTileKey(id);
    const uint32_t i = static_cast<uint32_t>(id >> 32);
    const CachedTile& cached = tile_cache_[TileCacheSlot(key)];
    if (cached.tile == nullptr || cached.key != key) return LookupUncached(id, index);
    if (i >= cached.tile->local_segment_count()) return nullptr;
    *index = i;
    return cached.tile;
  }
  RoadGraphTile* LookupUncached(RoadSegmentId id, uint32_t* index);
  // The resolved target of arc index i of `tile`; null when absent or out of range.
  RoadGraphTile* ResolveTarget(RoadGraphTile* tile, uint32_t i, RoadSegmentId* id,
                               uint32_t* index) {
    if (i < tile->local_segment_count()) {
      *id = MakeRoadSegmentId(tile->key(), i);
      *index = i;
      return tile;
    }
    return ResolveExternalTarget(tile, i, id, index);
  }
  RoadGraphTile* ResolveExternalTarget(RoadGraphTile* tile, uint32_t i, RoadSegmentId* id,
                                       uint32_t* index);
  // The tile and local index of `id`, the resolved external target of an arc of `tile`.
  RoadGraphTile* LookupExternal(RoadGraphTile* tile, RoadSegmentId id, uint32_t* index) {
    if (SegmentTileKey(id) == tile->key()) {
      *index = static_cast<uint32_t>(id >> 32);
      return *index < tile->local_segment_count() ? tile : nullptr;
    }
    return Lookup(id, index);
  }
  // The segment array of a tile key, or null when no label of this search object has been
  // on that tile.
  std::vector<SegmentLabels>* TileLabelsOf(TileKey key) {
    const TileLabels& cached = tile_labels_cache_[TileCacheSlot(key)];
    if (cached.key == key && cached.segments != nullptr) return cached.segments;
    return TileLabelsUncached(key, false);
  }
  std::vector<SegmentLabels>* TileLabelsUncached(TileKey key, bool create);
  // The segment's entry when it has labels in this leg, else null.
  const SegmentLabels* FindLabels(RoadSegmentId id) {
    const uint32_t i = static_cast<uint32_t>(id >> 32);
    if (i >= kDirectLabelsLimit) return FindFarLabels(id);
    return FindLabelsIn(TileLabelsOf(SegmentTileKey(id)), i);
  }
  // The same for segment i (below kDirectLabelsLimit) of the tile whose array is `segments`
  // (null: none).
  const SegmentLabels* FindLabelsIn(const std::vector<SegmentLabels>* segments,
                                    uint32_t i) const {
    if (segments == nullptr || i >= segments->size()) return nullptr;
    const SegmentLabels* entry = segments->data() + i;
    return entry->epoch == epoch_ ? entry : nullptr;
  }
  // FindLabels of a segment index from kDirectLabelsLimit up.
  const SegmentLabels* FindFarLabels(RoadSegmentId id) const;
  // The segment's entry, created empty when it has no labels in this leg. Valid until the
  // next call.
  SegmentLabels* LabelsFor(RoadSegmentId id) {
    return LabelsForIn(TileLabelsOf(SegmentTileKey(id)), id);
  }
  // The same when `segments` is the array of id's tile (or null when it has none).
  SegmentLabels* LabelsForIn(std::vector<SegmentLabels>* segments, RoadSegmentId id) {
    const uint32_t i = static_cast<uint32_t>(id >> 32);
    if (segments == nullptr || i >= segments->size()) return NewLabels(id);
    SegmentLabels* entry = segments->data() + i;
    if (entry->epoch != epoch_) *entry = {-1, {-1, -1}, epoch_};
    return entry;
  }
  // LabelsFor when the tile's array is missing or too short, or the index is beyond the
  // arrays.
  SegmentLabels* NewLabels(RoadSegmentId id);
  // Makes label l (of `side`, an origin label or not) the first of the segment's chain, in
  // the table and in front of it.
  void PushChainHead(RoadSegmentId id, int32_t l, int side, bool origin) {
    SegmentLabels* entry = LabelsFor(id);
    labels_[l].next = entry->head;
    entry->head = l;
    if (!origin) entry->same[side] = l;
    table_.find_or_insert(id) = l;
  }
  // The slot of a tile key in either tile cache (both have 1024 entries).
  static uint32_t TileCacheSlot(TileKey key) { return (key * 0x9E3779B1u) >> 22; }
  // The segment's label of `side` that is not an origin label, -1 when none.
  int32_t SameSideLabel(RoadSegmentId id, int side) { return SameSideOf(FindLabels(id), side); }
  // The label of `side` in a segment's entry (null: none), or -1.
  static int32_t SameSideOf(const SegmentLabels* entry, int side) {
    return entry == nullptr ? -1 : entry->same[side];
  }
  // Whether label p may take the arc whose record's view is `view` (owner as ArcIterator
  // gives it).
  bool Admissible(int32_t p, int32_t owner, ArcRecordView view) const {
    if (owner < 0 ? view.forward_access : view.reverse_access) return true;
    return labels_[p].origin() && !view.has_flag_field && reversed_.count(p) != 0;
  }
  // L's parent, -1 for an origin label.
  int32_t ParentOrNone(int32_t l) const { return labels_[l].origin() ? -1 : labels_[l].parent; }
  // P's parent when it is a non-origin label (-1 otherwise). A segment holds at most one
  // non-origin label per side, so on the parent's segment the parent is the same-side label.
  int32_t SameSideParent(int32_t p) const {
    const SearchLabel& label = labels_[p];
    if (label.origin() || labels_[label.parent].origin()) return -1;
    return label.parent;
  }
  inline void Enqueue(int32_t l, bool low_block);
  // Makes label l the first of segment id's chain in the table: the search queues its table
  // writes (nothing reads the table while it runs) and makes them in order, kPendingWrites at
  // a time after asking for their buckets, so that the buckets' cache misses overlap; Run
  // makes the rest when the search ends. `absent`: the segment had no label yet.
  void QueueTableWrite(RoadSegmentId id, int32_t l, bool absent) {
    table_.prefetch(id);
    pending_writes_[pending_count_++] = {id, l, absent};
    if (pending_count_ == kPendingWrites) FlushTableWrites();
  }
  void FlushTableWrites();
  // Asks for the data the search reads first when it settles label l: its segment's element
  // of array 2, its reverse-arc group and its label entry (hints only; tiles not cached are
  // left alone). Issued for the label at the top of the queue one settlement ahead, once the
  // search holds kPrefetchFromLabels labels.
  static constexpr size_t kPrefetchFromLabels = size_t{1} << 15;
  void PrefetchSettle(int32_t l) {
    const RoadSegmentId id = labels_[l].segment;
    const TileKey key = SegmentTileKey(id);
    const uint32_t i = static_cast<uint32_t>(id >> 32);
    const CachedTile& cached = tile_cache_[TileCacheSlot(key)];
    if (cached.tile == nullptr || cached.key != key) return;
    cached.tile->array(kArraySegments).Prefetch(i);
    const ReverseArcIndex& reverse = cached.tile->reverse_index();
    if (i < reverse.lists.size()) __builtin_prefetch(reverse.groups.data() + i);
    const TileLabels& labels = tile_labels_cache_[TileCacheSlot(key)];
    if (labels.key == key && labels.segments != nullptr && i < labels.segments->size()) {
      __builtin_prefetch(labels.segments->data() + i);
    }
  }
  bool PrefersMeeting(int32_t f, int32_t b) const;
  double OriginFraction(int32_t l) const { return origins_[labels_[l].parent].fraction; }
  // Searches until a stop test; false when the search met a failed deferred status or a
  // cycle of parents.
  bool Search();
  bool BuildResult(SearchLegResult* result);
  // Appends the segments of *l and its parents up to its origin label to *path, leaving *l at
  // that label; false (path cleared) when the chain is a cycle.
  bool AppendChain(int32_t* l, std::vector<RoadSegmentId>* path) const;
  // Retains the blocks of the path's segments beyond their tiles' retained counts; false
  // when a block's slices cannot be read.
  bool PreloadPathBlocks(const std::vector<RoadSegmentId>& path);

  std::vector<SearchLabel> labels_;
  gtl::dense_hashtable<RoadSegmentId, int32_t, RoadSegmentIdHash> table_;
  TournamentPriorityQueue queue_;
  std::vector<SearchOrigin> origins_;
  std::unordered_set<int32_t> reversed_;
  RoadGraph* graph_ = nullptr;
  TileRect rect_;
  int32_t origin_heads_[2] = {-1, -1};
  bool done_ = false;
  int32_t best_[2] = {-1, -1};
  int32_t best_total_ = kLabelUnreached;
  int32_t min_start_ = kLabelUnreached;
  int32_t unflagged_ = 0;
  int32_t side_counts_[2] = {0, 0};
  int32_t cost_mode_ = 0;
  // Set when a walk over parent chains met a cycle, or a step closed one at a lower cost (a
  // cycle of negative cost, which only tiles with negative costs hold): the search stops and
  // the leg has no route.
  mutable bool broken_chain_ = false;
  // Set once a parent was taken over a step of negative cost: the chains may then hold cycles
  // (and costs that fall along them), and the walks over them take no early exit.
  bool negative_links_ = false;
  mutable uint64_t chain_steps_ = 0;
  SearchStats stats_;
  // Tiles the search looked into, for dropping their blocks beyond the retained count.
  std::unordered_set<RoadGraphTile*> touched_;
  std::array<CachedTile, kTileCacheSize> tile_cache_;
  struct TableWrite {
    RoadSegmentId id;
    int32_t label;
    bool absent;
  };
  static constexpr int kPendingWrites = 64;
  std::array<TableWrite, kPendingWrites> pending_writes_;
  int pending_count_ = 0;
  std::array<TileLabels, kTileLabelsCacheSize> tile_labels_cache_;
  std::unordered_map<TileKey, std::unique_ptr<std::vector<SegmentLabels>>> tile_labels_;
  // The entries of segment indexes from kDirectLabelsLimit up, emptied by Reset.
  std::unordered_map<RoadSegmentId, SegmentLabels> far_labels_;
  uint32_t epoch_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_ROUTE_SEARCH_H_
