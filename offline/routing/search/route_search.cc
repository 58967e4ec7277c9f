#include "offline/routing/search/route_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "offline/routing/search/parent_chain_internal.h"
#include "offline/routing/tile/packed_arc.h"

namespace zud {
namespace {

uint32_t BlockOf(RoadGraphTile* tile, uint32_t index) {
  return tile->array(kArraySegments).Locate(index).first;
}

}  // namespace

RouteSearch::RouteSearch() : table_(8192, 0.8f, 0.32f, -1) {
  table_.set_empty_key(kNoSegmentId);
  Reset();
}

void RouteSearch::SetGraph(RoadGraph* graph) {
  graph_ = graph;
  Reset();
}

void RouteSearch::Reset() {
  labels_.clear();
  if (labels_.capacity() < kLabelReserve) labels_.reserve(kLabelReserve);
  table_.clear();
  pending_count_ = 0;
  if (!far_labels_.empty()) far_labels_.clear();
  queue_.Clear();
  origins_.clear();
  reversed_.clear();
  touched_.clear();
  tile_cache_.fill(CachedTile());
  // Epoch 0 marks never-used entries; after a wrap every entry is cleared once.
  if (++epoch_ == 0) {
    for (auto& [key, segments] : tile_labels_) {
      for (SegmentLabels& entry : *segments) entry.epoch = 0;
    }
    epoch_ = 1;
  }
  origin_heads_[0] = origin_heads_[1] = -1;
  best_[0] = best_[1] = -1;
  best_total_ = kLabelUnreached;
  min_start_ = kLabelUnreached;
  done_ = false;
  broken_chain_ = false;
  negative_links_ = false;
  chain_steps_ = 0;
  unflagged_ = 0;
  side_counts_[0] = side_counts_[1] = 0;
  stats_ = SearchStats();
  rect_ = kFullTileRect;
}

void RouteSearch::SetSearchBounds(uint64_t low, uint64_t high) {
  rect_ = SearchRectFromCorners(low, high);
}

RoadGraphTile* RouteSearch::LookupUncached(RoadSegmentId id, uint32_t* index) {
  RoadGraphTile* tile = LookupSegment(graph_, id, index);
  if (tile != nullptr) {
    const TileKey key = SegmentTileKey(id);
    tile_cache_[TileCacheSlot(key)] = {key, tile};
    touched_.insert(tile);
  }
  return tile;
}

std::vector<RouteSearch::SegmentLabels>* RouteSearch::TileLabelsUncached(TileKey key,
                                                                         bool create) {
  auto it = tile_labels_.find(key);
  if (it == tile_labels_.end()) {
    if (!create) return nullptr;
    it = tile_labels_.emplace(key, std::make_unique<std::vector<SegmentLabels>>()).first;
  }
  tile_labels_cache_[TileCacheSlot(key)] = {key, it->second.get()};
  return it->second.get();
}

const RouteSearch::SegmentLabels* RouteSearch::FindFarLabels(RoadSegmentId id) const {
  auto it = far_labels_.find(id);
  return it == far_labels_.end() ? nullptr : &it->second;
}

RouteSearch::SegmentLabels* RouteSearch::NewLabels(RoadSegmentId id) {
  const uint32_t i = static_cast<uint32_t>(id >> 32);
  if (i >= kDirectLabelsLimit) {
    // Entries of the map are made for this leg only: no epoch to compare.
    auto [it, inserted] = far_labels_.try_emplace(id, SegmentLabels{-1, {-1, -1}, epoch_});
    return &it->second;
  }
  const TileKey key = SegmentTileKey(id);
  std::vector<SegmentLabels>* segments = TileLabelsOf(key);
  if (segments == nullptr) segments = TileLabelsUncached(key, true);
  if (i >= segments->size()) {
    segments->resize(std::max<size_t>(size_t{i} + 1, 2 * segments->size()),
                     SegmentLabels{-1, {-1, -1}, 0});
  }
  SegmentLabels* entry = segments->data() + i;
  if (entry->epoch != epoch_) *entry = {-1, {-1, -1}, epoch_};
  return entry;
}

RoadGraphTile* RouteSearch::ResolveExternalTarget(RoadGraphTile* tile, uint32_t i,
                                                  RoadSegmentId* id, uint32_t* index) {
  if (!tile->ResolveSegment(i, id)) return nullptr;
  return LookupExternal(tile, *id, index);
}

void RouteSearch::FlushTableWrites() {
  for (int i = 0; i < pending_count_; ++i) {
    const TableWrite& write = pending_writes_[i];
    if (write.absent) {
      table_.insert_absent(write.id, write.label);
    } else {
      table_.find_or_insert(write.id) = write.label;
    }
  }
  pending_count_ = 0;
}

void RouteSearch::AddSource(int side, const std::vector<RoadSegmentId>& segments,
                            int32_t origin_cost, int32_t candidate, double fraction) {
  if (segments.empty()) return;
  uint32_t index;
  RoadGraphTile* tile = Lookup(segments[0], &index);
  if (tile == nullptr) {
    ++stats_.missing;
    return;
  }
  const auto [ok, c] = SearchSegmentCost(cost_mode_, tile, index);
  if (!ok) return;
  const int64_t part = std::llrint(fraction * static_cast<double>(c));  // ties to even
  const int64_t start = side == 0 ? origin_cost - part : origin_cost - (int64_t{c} - part);
  SearchLabel probe;
  probe.set_cost(start);
  min_start_ = std::min(min_start_, probe.cost());
  const int32_t origin = static_cast<int32_t>(origins_.size());
  origins_.push_back({fraction, origin_cost, candidate});
  for (RoadSegmentId id : segments) {
    SearchLabel label;
    label.segment = id;
    label.set_side(side);
    label.set_cost(start);
    label.set_origin(true);
    label.parent = origin;
    label.next = origin_heads_[side != 0];
    origin_heads_[side != 0] = static_cast<int32_t>(labels_.size());
    labels_.push_back(label);
  }
}

inline __attribute__((always_inline)) void RouteSearch::Enqueue(int32_t l, bool low_block) {
  SearchLabel& label = labels_[l];
  label.set_stalled(false);
  const int32_t key = label.cost();
  if (label.queue_slot >= 0) {
    queue_.UpdateKey(static_cast<uint32_t>(label.queue_slot), key);
    unflagged_ += (label.low_block() ? 1 : 0) - (low_block ? 1 : 0);
    ++stats_.decreases;
  } else {
    label.queue_slot = static_cast<int32_t>(queue_.Push(static_cast<uint32_t>(l), key));
    if (!low_block) ++unflagged_;
    ++side_counts_[label.side()];
    ++stats_.pushes;
  }
  label.set_low_block(low_block);
}

int RouteSearch::CompareParentChains(int32_t x, int32_t p) const {
  const int32_t x_parent = ParentOrNone(x);
  int32_t a = x_parent;
  int32_t b = p;
  // Chains without a cycle end within the label count.
  for (size_t steps = 0; a != -1 || b != -1; ++steps) {
    ++chain_steps_;
    if (steps > labels_.size()) {
      broken_chain_ = true;
      return 0;
    }
    if (b == -1) return 1;
    if (a == -1) return -1;
    // Where the chains meet in step they are one chain from there on, and would end together.
    // (Only a chain that may hold a cycle is walked on, so that the cycle still ends the leg.)
    if (a == b && !negative_links_) break;
    if (labels_[a].cost() > labels_[b].cost()) return -1;
    if (labels_[a].cost() < labels_[b].cost()) return 1;
    a = ParentOrNone(a);
    b = ParentOrNone(b);
  }
  if (x_parent == -1 || p == -1) return 0;
  const RoadSegmentId sa = labels_[x_parent].segment;
  const RoadSegmentId sb = labels_[p].segment;
  if (RoadSegmentIdLess(sa, sb)) return -1;
  if (RoadSegmentIdLess(sb, sa)) return 1;
  return 0;
}

bool RouteSearch::PrefersMeeting(int32_t f, int32_t b) const {
  const int32_t fs = best_[0];
  const int32_t bs = best_[1];
  if (fs == -1) return true;
  auto at = [this](int32_t l, double v) { return labels_[l].origin() && OriginFraction(l) == v; };
  auto below_one = [this](int32_t l) { return labels_[l].origin() && OriginFraction(l) < 1.0; };
  auto above_zero = [this](int32_t l) { return labels_[l].origin() && OriginFraction(l) > 0.0; };
  if (at(f, 1.0) != at(fs, 1.0)) return !at(f, 1.0);
  if (at(b, 0.0) != at(bs, 0.0)) return !at(b, 0.0);
  if (below_one(f) != below_one(fs)) return below_one(f);
  if (above_zero(b) != above_zero(bs)) return above_zero(b);
  const int32_t split = std::abs(labels_[f].cost() - labels_[b].cost());
  const int32_t best_split = std::abs(labels_[fs].cost() - labels_[bs].cost());
  if (split != best_split) return split < best_split;
  if (labels_[f].segment != labels_[fs].segment) {
    return RoadSegmentIdLess(labels_[f].segment, labels_[fs].segment);
  }
  int r = labels_[f].cost() - labels_[fs].cost();
  if (r == 0) r = CompareParentChains(f, labels_[fs].origin() ? -1 : labels_[fs].parent);
  if (r == 0) r = labels_[b].cost() - labels_[bs].cost();
  if (r == 0) r = CompareParentChains(b, labels_[bs].origin() ? -1 : labels_[bs].parent);
  return r < 0;
}

bool RouteSearch::Search() {
  // The cost mode of this class is always 0: the search evaluates costs in mode 0 directly.
  constexpr int kMode = 0;
  while (!queue_.empty()) {
    if (broken_chain_) return false;
    const int32_t unflagged = unflagged_;
    const int32_t p = static_cast<int32_t>(queue_.top_payload());
    queue_.Pop();
    // From kPrefetchFromLabels labels on, the search's data no longer stays in the caches: then
    // the next label's first reads are asked for while this one is expanded.
    if (labels_.size() >= kPrefetchFromLabels && !queue_.empty()) {
      PrefetchSettle(static_cast<int32_t>(queue_.top_payload()));
    }
    SearchLabel& settled = labels_[p];
    settled.queue_slot = -1;
    if (!settled.low_block()) --unflagged_;
    const int side = settled.side();
    --side_counts_[side];
    ++stats_.settled;
    const RoadSegmentId segment = settled.segment;
    uint32_t index;
    RoadGraphTile* tile = Lookup(segment, &index);
    if (tile == nullptr) {
      ++stats_.missing;
      if (!graph_->deferred_status().ok()) return false;
      continue;
    }
    const int32_t cost = settled.cost();
    if (best_total_ < cost + min_start_) return true;
    if (unflagged == 0 && (best_total_ < 2 * cost || side_counts_[1 - side] == 0)) return true;
    // P's element of array 2 is read once and serves its cost and both arc iterations.
    const auto located = tile->array(kArraySegments).Locate(index);
    const SegmentTableEntry* entry = tile->SegmentAtPair(located);
    // A plain pair, not a structured binding: the lambdas below capture the cost.
    const std::pair<bool, int32_t> segment_cost = SearchSegmentCost(kMode, entry);
    if (!segment_cost.first) continue;
    const int32_t s = segment_cost.second;
    const uint32_t block = located.first;
    // P's block holds the segments [block_first, block_first + block_size) of the tile.
    const uint32_t block_first = index - located.second;
    const uint32_t block_size = tile->array(kArraySegments).block_size(block);
    const int32_t parent = SameSideParent(p);
    const RoadSegmentId parent_segment = parent == -1 ? kNoSegmentId : labels_[parent].segment;
    const TileKey tile_key = tile->key();
    // The parent's index when it lies in P's tile (else one no local segment has).
    const uint32_t parent_local = SegmentTileKey(parent_segment) == tile_key
                                      ? static_cast<uint32_t>(parent_segment >> 32)
                                      : 0xFFFFFFFFu;
    const uint32_t local_count = tile->local_segment_count();
    // The label array of P's tile, which holds the segments its local arcs lead to: entries
    // below `local_size` (all below kDirectLabelsLimit) are read in place. The array moves
    // when a label is made for a segment beyond it; `refresh_local` reads it again.
    std::vector<SegmentLabels>* local = TileLabelsOf(tile_key);
    SegmentLabels* local_data = nullptr;
    uint32_t local_size = 0;
    const auto refresh_local = [&]() {
      local = TileLabelsOf(tile_key);
      local_data = local == nullptr ? nullptr : local->data();
      local_size = local == nullptr
                       ? 0
                       : static_cast<uint32_t>(std::min<size_t>(
                             local->size(), std::min(local_count, kDirectLabelsLimit)));
    };
    refresh_local();
    const uint32_t epoch = epoch_;
    // The entry of local segment i of this leg, or null.
    const auto local_labels = [&](uint32_t i) -> const SegmentLabels* {
      if (i < local_size) {
        const SegmentLabels* e = local_data + i;
        return e->epoch == epoch ? e : nullptr;
      }
      return i < local_count ? FindLabels(MakeRoadSegmentId(tile_key, i)) : nullptr;
    };
    if (!settled.stalled()) {
      const SegmentLabels* own = local_labels(index);
      const int32_t head = own == nullptr ? -1 : own->head;
      if (head != -1 && labels_[head].next != -1) {
        for (int32_t o = head; o != -1; o = labels_[o].next) {
          if (labels_[o].side() == side || labels_[o].stalled()) continue;
          // Summed wide: a tile's segment cost may be any 32-bit value.
          const int64_t total = int64_t{cost} + s + labels_[o].cost();
          const int32_t f = side == 0 ? p : o;
          const int32_t b = side == 0 ? o : p;
          if (labels_[f].origin() && labels_[b].origin() && OriginFraction(f) > OriginFraction(b)) {
            continue;
          }
          ++stats_.meets;
          if (total < best_total_ || (total == best_total_ && PrefersMeeting(f, b))) {
            best_[0] = f;
            best_[1] = b;
            // Below best_total_, so at most kLabelUnreached; saturated below as label costs are.
            best_total_ = static_cast<int32_t>(std::max<int64_t>(total, kLabelCostMin));
          }
        }
      }
      // Stall test over the arcs leading the other way. The visitors below are forced inline:
      // each is called from two loops of ForEachArc, and left as a call it would reach every
      // captured value through memory.
      bool failed = false;
      ForEachArc(tile, index, block, entry, 1 - side,
                 [&](const char* arc, int32_t owner, ArcRecordView view)
                     __attribute__((always_inline)) {
        if (!(owner < 0 ? view.forward_access : view.reverse_access)) return true;
        const uint32_t target = owner >= 0 ? static_cast<uint32_t>(owner) : view.target;
        int32_t n;
        RoadGraphTile* ntile = tile;
        uint32_t nindex = target;
        if (target < local_count) {
          n = target == parent_local ? parent : SameSideOf(local_labels(target), side);
          if (n == -1) return true;
        } else {
          RoadSegmentId nid;
          if (!tile->ResolveSegment(target, &nid)) return true;
          n = nid == parent_segment ? parent : SameSideLabel(nid, side);
          if (n == -1) return true;
          // nid is resolved already: only its tile is left to find.
          ntile = LookupExternal(tile, nid, &nindex);
          if (ntile == nullptr) {
            failed = !graph_->deferred_status().ok();
            return !failed;
          }
        }
        // A neighbour in P's block is read beside P's element.
        const SegmentTableEntry* n_entry =
            ntile == tile && nindex - block_first < block_size
                ? entry + (int64_t{nindex} - int64_t{index})
                : ntile->SegmentAt(nindex);
        const auto [n_ok, n_cost] = SearchSegmentCost(kMode, n_entry);
        int32_t a;
        if (!n_ok || !RoadGraphArc::DecodeViewed(kMode, tile, arc, view, &a)) return true;
        const int64_t sum = int64_t{labels_[n].effective_cost()} + n_cost + a;
        if (sum >= cost) return true;
        labels_[p].set_stalled(true);
        labels_[p].set_cost(sum + 1);
        ++stats_.stalls;
        return false;
      });
      if (failed) return false;
    }
    if (labels_[p].stalled()) {
      ForEachArc(tile, index, block, entry, side,
                 [&](const char* arc, int32_t owner, ArcRecordView view)
                     __attribute__((always_inline)) {
        if (!Admissible(p, owner, view)) return true;
        const uint32_t target = owner >= 0 ? static_cast<uint32_t>(owner) : view.target;
        RoadSegmentId nid;
        if (!tile->ResolveSegment(target, &nid)) return true;
        const int32_t n = nid == parent_segment ? parent : SameSideLabel(nid, side);
        int32_t a;
        if (n == -1 || !RoadGraphArc::DecodeViewed(kMode, tile, arc, view, &a)) return true;
        const int64_t sum = int64_t{labels_[p].cost()} - 1 + s + a;
        if (sum < labels_[n].effective_cost()) {
          labels_[n].set_stalled(true);
          labels_[n].set_cost(sum + 1);
          ++stats_.stalls;
          if (labels_[n].queue_slot >= 0) {
            queue_.UpdateKey(static_cast<uint32_t>(labels_[n].queue_slot), labels_[n].cost());
          }
        }
        return true;
      });
      continue;
    }
    const bool low_block = block < tile->block_threshold();
    ForEachArc(tile, index, block, entry, side,
               [&](const char* arc, int32_t owner, ArcRecordView view)
                   __attribute__((always_inline)) {
      if (!Admissible(p, owner, view)) return true;
      int32_t a;
      if (!RoadGraphArc::DecodeViewed(kMode, tile, arc, view, &a)) return true;
      const uint32_t target = owner >= 0 ? static_cast<uint32_t>(owner) : view.target;
      RoadSegmentId tid;
      SegmentLabels* target_labels;
      if (target < local_size) {
        tid = 0;  // a local target's id is made below, once it gets a new label
        target_labels = local_data + target;
        if (target_labels->epoch != epoch) *target_labels = {-1, {-1, -1}, epoch};
      } else {
        uint32_t tindex;
        RoadGraphTile* ttile = ResolveTarget(tile, target, &tid, &tindex);
        if (ttile == nullptr) {
          ++stats_.missing;
          return true;
        }
        if (ttile != tile && !RectanglesOverlap(rect_, ttile->BoundsAtLevel())) return true;
        target_labels = LabelsForIn(
            ttile == tile ? local : TileLabelsOf(SegmentTileKey(tid)), tid);
        // Making an entry may have moved P's tile array.
        refresh_local();
        if (ttile == tile && tindex < local_size) target_labels = local_data + tindex;
      }
      int32_t l = target_labels->same[side];
      if (l == -1) {
        // A target below local_size lies in P's tile: its id is made here.
        if (target < local_size) tid = MakeRoadSegmentId(tile_key, target);
        l = static_cast<int32_t>(labels_.size());
        SearchLabel& fresh = labels_.emplace_back();
        fresh.segment = tid;
        fresh.next = target_labels->head;
        fresh.parent = p;
        fresh.set_side(side);
        // A segment without labels has no entry in the table yet.
        QueueTableWrite(tid, l, fresh.next == -1);
        target_labels->head = l;
        target_labels->same[side] = l;
      }
      SearchLabel probe;
      probe.set_cost(int64_t{cost} + s + a);
      const int32_t new_cost = probe.cost();
      SearchLabel& reached = labels_[l];
      const int gain = reached.cost() - new_cost;
      int d = gain;
      if (d == 0) d = CompareParentChains(l, p);
      // A step of cost 0 that ties, or one of negative cost, may lead back into P's own
      // chain: taking P as L's parent there would close a cycle. A tie there gains nothing
      // and is left; a lower cost there is a cycle of negative cost and ends the leg.
      const int64_t step = int64_t{s} + a;
      if (d > 0 && (step < 0 || (step == 0 && gain == 0))) {
        // While every parent was taken over a step of cost 0 or more, a label that is not
        // stalled costs at least as much as each of its ancestors: the walk for a tie can
        // stop at the first such ancestor that costs less than L, which L cannot lie above.
        const bool may_exit = step == 0 && !negative_links_;
        const auto below = [&](int32_t x) {
          return may_exit && !labels_[x].stalled() && labels_[x].cost() < new_cost;
        };
        if (OnParentChain(labels_, l, p, below, &chain_steps_, &broken_chain_)) {
          if (gain > 0) broken_chain_ = true;
          return true;
        }
      }
      if (d > 0) {
        if (step < 0) negative_links_ = true;
        reached.parent = p;
        reached.set_cost(new_cost);
        reached.set_origin(false);
        Enqueue(l, low_block);
      }
      return true;
    });
  }
  return !broken_chain_;
}

bool RouteSearch::AppendChain(int32_t* l, std::vector<RoadSegmentId>* path) const {
  for (size_t steps = 0;; ++steps) {
    if (steps >= labels_.size()) {
      path->clear();
      return false;
    }
    path->push_back(labels_[*l].segment);
    if (labels_[*l].origin()) return true;
    *l = labels_[*l].parent;
  }
}

bool RouteSearch::BuildResult(SearchLegResult* result) {
  result->path.clear();
  if (best_total_ == kLabelUnreached || best_[0] == -1 || labels_[best_[0]].stalled() ||
      labels_[best_[1]].stalled()) {
    return false;
  }
  result->total = best_total_;
  int32_t l = best_[0];
  if (!AppendChain(&l, &result->path)) return false;
  const SearchOrigin& source = origins_[labels_[l].parent];
  result->source_fraction = source.fraction;
  result->source_origin_cost = source.origin_cost;
  result->source_candidate = source.candidate;
  std::reverse(result->path.begin(), result->path.end());
  result->path.pop_back();
  result->meeting_index = static_cast<int32_t>(result->path.size());
  l = best_[1];
  if (!AppendChain(&l, &result->path)) {
    result->path.clear();
    return false;
  }
  const SearchOrigin& destination = origins_[labels_[l].parent];
  result->destination_fraction = destination.fraction;
  result->destination_origin_cost = destination.origin_cost;
  result->destination_candidate = destination.candidate;
  if (int64_t{result->total} - (int64_t{source.origin_cost} + destination.origin_cost) >=
      kLabelUnreached) {
    result->path.clear();
    return false;
  }
  return true;
}

bool RouteSearch::PreloadPathBlocks(const std::vector<RoadSegmentId>& path) {
  // The path's blocks outlive the release below: the describer reads them after the search.
  for (RoadSegmentId id : path) {
    uint32_t index;
    RoadGraphTile* tile = Lookup(id, &index);
    if (tile == nullptr) return false;
    const uint32_t block = BlockOf(tile, index);
    if (block < tile->retained_block_count()) continue;
    if (!graph_->PreloadRegionSlices(tile, -1, static_cast<int32_t>(block), 1,
                                     tile->array(kArraySegments).region())) {
      return false;
    }
  }
  return true;
}

bool RouteSearch::Run(SearchLegResult* result) {
  ++stats_.runs;
  if (!done_) {
    for (int side = 0; side < 2; ++side) {
      for (int32_t l = origin_heads_[side]; l != -1;) {
        const int32_t next_origin = labels_[l].next;
        PushChainHead(labels_[l].segment, l, side, true);
        uint32_t index;
        RoadGraphTile* tile = Lookup(labels_[l].segment, &index);
        Enqueue(l, tile != nullptr && BlockOf(tile, index) < tile->block_threshold());
        l = next_origin;
      }
    }
    for (const auto& entry : table_) {
      const int32_t head = entry.value;
      if (head == -1 || labels_[head].next == -1) continue;
      double forward = 0.0;
      double backward = 1.0;
      for (int32_t l = head; l != -1; l = labels_[l].next) {
        if (!labels_[l].origin()) continue;
        if (labels_[l].side() == 0) forward = std::max(forward, OriginFraction(l));
        if (labels_[l].side() == 1) backward = std::min(backward, OriginFraction(l));
      }
      if (backward < forward) {
        for (int side = 0; side < 2; ++side) {
          for (int32_t l = head; l != -1; l = labels_[l].next) {
            if (labels_[l].origin() && labels_[l].side() == side) reversed_.insert(l);
          }
        }
      }
    }
    if (graph_ != nullptr) graph_->set_search_indicator(0);
    const bool searched = graph_ != nullptr && Search();
    FlushTableWrites();
    if (!searched) {
      best_[0] = best_[1] = -1;
      best_total_ = kLabelUnreached;
    }
    done_ = true;
  }
  bool found = BuildResult(result);
  if (graph_ != nullptr) graph_->set_search_indicator(1);
  if (found && !PreloadPathBlocks(result->path)) {
    result->path.clear();
    found = false;
  }
  for (RoadGraphTile* tile : touched_) tile->DropBlocksBeyondRetained();
  return found;
}

}  // namespace zud
