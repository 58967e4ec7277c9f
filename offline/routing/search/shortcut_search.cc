/*
 * Runs a one-way label search over road segments and hands out its targets in heap order.
 * AddSource for both sides comes before Run; the first Run seeds the source labels and calls
 * Search, and later calls pop further targets already reached. Reach passes a changed label on to
 * the queue and to the targets on its segment. Labels refer to each other by index, so growth of
 * labels_ breaks no link. An origin label's parent is an index into origins_, not labels_, which
 * is why chain walks go through ParentOrNone or stop at the origin bit.
 */
#include "offline/routing/search/shortcut_search.h"

#include <algorithm>
#include <cmath>

#include "offline/routing/search/parent_chain_internal.h"
#include "offline/routing/tile/packed_arc.h"

namespace zud {
namespace {

constexpr int64_t kCostLimit = (int64_t{1} << 30) - 1;
// The target heap gives memory back once it is this small a part of its storage.
constexpr size_t kHeapShrinkMinimum = 8;

}  // namespace

// Keeps the cost in the low 31 bits, sign included, and leaves the origin bit alone. Without the
// clamp to -2^30 .. 2^30 - 1, bit 30 would read back as the wrong sign. For -1 the low bits are
// 0x7FFFFFFF, which cost() shifts left and back right to -1.
void ShortcutSearch::Label::set_cost(int64_t cost) {
  cost = std::clamp<int64_t>(cost, -kCostLimit - 1, kCostLimit);
  word = (word & kOriginBit) | (static_cast<uint32_t>(cost) & ~kOriginBit);
}

ShortcutSearch::ShortcutSearch() : targets_(128) {
  labels_.reserve(kLabelReserve);
  Reset();
}

ShortcutSearch::~ShortcutSearch() = default;

void ShortcutSearch::SetGraph(RoadGraph* graph) {
  graph_ = graph;
  Reset();
}

void ShortcutSearch::Reset() {
  queue_.Clear();
  done_ = false;
  broken_chain_ = false;
  negative_links_ = false;
  chain_steps_ = 0;
  table_.clear();
  labels_.clear();
  origins_.clear();
  targets_.clear();
  // The heap holds raw pointers to targets owned by targets_, so both are emptied together; the
  // swap also gives up the storage.
  std::vector<Target*>().swap(heap_);
  stats_ = SearchStats();
  rect_ = kFullTileRect;
}

void ShortcutSearch::SetSearchBounds(uint64_t low, uint64_t high) {
  rect_ = SearchRectFromCorners(low, high);
}

void ShortcutSearch::AddSource(int side, const std::vector<RoadSegmentId>& segments,
                               int32_t origin_cost, int32_t candidate, double fraction) {
  if (segments.empty()) return;
  uint32_t index;
  RoadGraphTile* tile = LookupSegment(graph_, segments[0], &index);
  if (tile == nullptr) {
    ++stats_.missing;
    return;
  }
  const auto [ok, c] = SearchSegmentCost(cost_mode_, tile, index);
  if (!ok) return;
  // On a segment of cost 100, a source at 0.25 with origin cost 0 starts at -25 and a target at
  // 0.75 gets the offset 75, so the direct way between them totals 50. Leaving the segment adds
  // the full 100, which makes 75 for the part ahead of the source.
  const int64_t part = std::llrint(fraction * static_cast<double>(c));  // ties to even
  const int64_t start = side == 0 ? origin_cost - part : origin_cost + part;
  const int32_t origin = static_cast<int32_t>(origins_.size());
  origins_.push_back({fraction, origin_cost, candidate});
  for (RoadSegmentId id : segments) {
    if (side != 0) {
      auto target = std::make_unique<Target>();
      *target = {fraction, static_cast<int32_t>(std::clamp<int64_t>(start, -kCostLimit, kCostLimit)),
                 origin_cost, candidate, kLabelUnreached, -1, kLabelUnreached, id, -1};
      targets_[id].push_back(std::move(target));
      continue;
    }
    auto [entry, inserted] = table_.try_emplace(id, -1);
    Label label;
    label.segment = id;
    label.parent = origin;
    label.set_cost(start);
    label.set_origin(true);
    // A segment may carry several labels; the new one becomes the head of its list.
    label.next = entry->second;
    entry->second = static_cast<int32_t>(labels_.size());
    labels_.push_back(label);
  }
}

int ShortcutSearch::CompareChainsBySegment(int32_t a, int32_t b) const {
  // Chains without a cycle end within the label count.
  for (size_t steps = 0;; ++steps) {
    ++chain_steps_;
    if (steps > labels_.size()) {
      broken_chain_ = true;
      return 0;
    }
    // The first differing segment decides; if one chain runs out before that, the shorter sorts
    // first.
    if (a == -1 && b == -1) return 0;
    if (a == -1) return -1;
    if (b == -1) return 1;
    // Where the chains meet in step they are one chain from there on. (Only a chain that may
    // hold a cycle is walked on, so that the cycle still ends the search.)
    if (a == b && !negative_links_) return 0;
    if (RoadSegmentIdLess(labels_[a].segment, labels_[b].segment)) return -1;
    if (RoadSegmentIdLess(labels_[b].segment, labels_[a].segment)) return 1;
    a = ParentOrNone(a);
    b = ParentOrNone(b);
  }
}

bool ShortcutSearch::TargetBefore(const Target* a, const Target* b) const {
  if (a->total != b->total) return a->total < b->total;
  if (a->label_cost != b->label_cost) return a->label_cost < b->label_cost;
  return RoadSegmentIdLess(a->segment, b->segment);
}

void ShortcutSearch::HeapSiftUp(size_t i) {
  Target* moving = heap_[i];
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!TargetBefore(moving, heap_[parent])) break;
    heap_[i] = heap_[parent];
    heap_[i]->heap_position = static_cast<int32_t>(i);
    i = parent;
  }
  heap_[i] = moving;
  moving->heap_position = static_cast<int32_t>(i);
}

void ShortcutSearch::HeapSiftDown(size_t i) {
  Target* moving = heap_[i];
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= heap_.size()) break;
    if (child + 1 < heap_.size() && TargetBefore(heap_[child + 1], heap_[child])) ++child;
    if (!TargetBefore(heap_[child], moving)) break;
    heap_[i] = heap_[child];
    heap_[i]->heap_position = static_cast<int32_t>(i);
    i = child;
  }
  heap_[i] = moving;
  moving->heap_position = static_cast<int32_t>(i);
}

void ShortcutSearch::HeapPlace(Target* target) {
  if (target->heap_position < 0) {
    heap_.push_back(target);
    HeapSiftUp(heap_.size() - 1);
    return;
  }
  const size_t i = static_cast<size_t>(target->heap_position);
  // The total may have changed either way. The second call starts at the position the first one
  // wrote, and at most one of the two moves the target.
  HeapSiftUp(i);
  HeapSiftDown(static_cast<size_t>(target->heap_position));
}

ShortcutSearch::Target* ShortcutSearch::HeapPopFirst() {
  Target* first = heap_.front();
  first->heap_position = -1;
  heap_.front() = heap_.back();
  heap_.pop_back();
  if (!heap_.empty()) HeapSiftDown(0);
  // With 16 targets in storage for 64, the heap moves to storage for 32. Heaps of fewer than 8
  // targets are left as they are.
  if (heap_.size() >= kHeapShrinkMinimum && heap_.size() * 4 <= heap_.capacity()) {
    std::vector<Target*> smaller;
    smaller.reserve(heap_.size() * 2);
    smaller.assign(heap_.begin(), heap_.end());
    heap_.swap(smaller);
  }
  return first;
}

// Reads the label's cost and parent, so both must be set before the call. A settled label has slot
// -1 and is queued again if it becomes cheaper.
void ShortcutSearch::Reach(int32_t l) {
  Label& label = labels_[l];
  if (label.queue_slot < 0) {
    label.queue_slot = static_cast<int32_t>(queue_.Push(static_cast<uint32_t>(l), label.cost()));
    ++stats_.pushes;
  } else {
    queue_.UpdateKey(static_cast<uint32_t>(label.queue_slot), label.cost());
    ++stats_.decreases;
  }
  auto listed = targets_.find(label.segment);
  if (listed == targets_.end()) return;
  for (const std::unique_ptr<Target>& target : listed->second) {
    // With the source at 0.6, a target at 0.4 on the same segment lies behind it and needs a label
    // that comes back round. The origin test must go first, as it is what makes parent an index
    // into origins_.
    if (labels_[l].origin() && target->fraction < origins_[labels_[l].parent].fraction) continue;
    const int32_t m = target->label;
    // Another label already serves this target, so the new one must be cheaper, or tie and win on
    // its chain. Both lie on the same segment, so the comparison starts at their parents. If M is
    // L itself, its cost has changed and the total is worked out again.
    if (m != -1 && m != l) {
      int64_t d = int64_t{labels_[m].cost()} - labels_[l].cost();
      if (d == 0) d = CompareChainsBySegment(ParentOrNone(m), ParentOrNone(l));
      if (d <= 0) continue;
    }
    target->total = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{labels_[l].cost()} + target->offset, -kCostLimit, kCostLimit));
    target->label_cost = labels_[l].cost();
    target->label = l;
    HeapPlace(target.get());
  }
}

void ShortcutSearch::Search() {
  while (!queue_.empty() && !broken_chain_) {
    const int32_t p = static_cast<int32_t>(queue_.top_payload());
    // With steps and offsets of 0 or more, labels costing at least as much as P cannot bring a
    // total below the best one. At a best total of 50 and P at 50 the search ends with P still
    // queued.
    if (!heap_.empty() && heap_.front()->total <= labels_[p].cost()) return;
    queue_.Pop();
    // The popped slot is no longer this label's; -1 makes Reach push it anew instead of updating a
    // stale slot.
    labels_[p].queue_slot = -1;
    ++stats_.settled;
    uint32_t index;
    RoadGraphTile* tile = LookupSegment(graph_, labels_[p].segment, &index);
    if (tile == nullptr) continue;
    const auto [segment_ok, s] = SearchSegmentCost(cost_mode_, tile, index);
    if (!segment_ok) continue;
    for (ArcIterator it(tile, index, 0); !it.done(); it.Next()) {
      if (PackedArcRecord::HasFlagField(it.arc())) continue;
      RoadSegmentId tid;
      if (!tile->ResolveSegment(ArcOtherEnd(it.arc(), it.owner()), &tid)) {
        ++stats_.missing;
        continue;
      }
      const bool usable = restriction_limit_ < 0 ||
                          (SegmentTileKey(tid) == restriction_tile_ &&
                           SegmentIndexOf(tid) >= 0 && SegmentIndexOf(tid) < restriction_limit_) ||
                          targets_.count(tid) != 0;
      if (!usable) continue;
      int32_t a;
      if (!RoadGraphArc::Decode(cost_mode_, tile, it.arc(), it.owner(), &a)) continue;
      uint32_t tindex;
      RoadGraphTile* ttile = LookupSegment(graph_, tid, &tindex);
      if (ttile == nullptr) {
        ++stats_.missing;
        continue;
      }
      // The rectangle is tested just for arcs into another tile, so segments in P's own tile pass
      // wherever they lie.
      if (ttile != tile && !RectanglesOverlap(rect_, ttile->BoundsAtLevel())) continue;
      // A segment has at most one label that is not an origin, and this finds or creates it.
      // Origin labels are passed over, so a path returning to a source segment does not overwrite
      // the source's start.
      int32_t l = -1;
      auto [entry, inserted] = table_.try_emplace(tid, -1);
      for (int32_t c = entry->second; c != -1; c = labels_[c].next) {
        if (!labels_[c].origin()) {
          l = c;
          break;
        }
      }
      if (l == -1) {
        Label fresh;
        fresh.segment = tid;
        fresh.next = entry->second;
        l = static_cast<int32_t>(labels_.size());
        entry->second = l;
        labels_.push_back(fresh);
      }
      Label probe;
      // Applies the same clamp as the stored cost. At the floor of -2^30, a raw sum 5 lower would
      // otherwise show a gain of 5 that storing it could not bring about.
      probe.set_cost(int64_t{labels_[p].cost()} + s + a);
      const int64_t gain = int64_t{labels_[l].cost()} - probe.cost();
      int64_t d = gain;
      if (d == 0) d = CompareChainsBySegment(ParentOrNone(l), p);
      // A step of cost 0 that ties, or one of negative cost, may lead back into P's own
      // chain: a tie there gains nothing and is left; a lower cost there is a cycle of
      // negative cost and stops the search.
      const int64_t step = int64_t{s} + a;
      // With P at 40, a step of -5 and L at 38, the gain is 3. If L is also an ancestor of P, each
      // trip round the cycle would lower it again without end.
      if (d > 0 && (step < 0 || (step == 0 && gain == 0))) {
        // While every parent was taken over a step of cost 0 or more, a label costs at least
        // as much as each of its ancestors: the walk for a tie can stop at the first ancestor
        // that costs less than L, which L cannot lie above.
        const bool may_exit = step == 0 && !negative_links_;
        const int32_t l_cost = probe.cost();
        const auto below = [&](int32_t x) { return may_exit && labels_[x].cost() < l_cost; };
        if (OnParentChain(labels_, l, p, below, &chain_steps_, &broken_chain_)) {
          if (gain > 0) broken_chain_ = true;
          continue;
        }
      }
      if (d > 0) {
        if (step < 0) negative_links_ = true;
        labels_[l].parent = p;
        labels_[l].set_origin(false);
        labels_[l].set_cost(probe.cost());
        Reach(l);
      }
    }
  }
}

bool ShortcutSearch::Run(SearchLegResult* result) {
  ++stats_.runs;
  // Later calls skip the search, so sources or targets added after the first call take no part in
  // the results.
  if (!done_) {
    done_ = true;
    std::vector<int32_t> seeds;
    for (const auto& [id, head] : table_) {
      for (int32_t l = head; l != -1; l = labels_[l].next) seeds.push_back(l);
    }
    // Seed in label order so that equal keys queue the same way on every run.
    std::sort(seeds.begin(), seeds.end());
    // Reach also checks targets on the source segments, so a path of one segment is found before
    // an arc is followed.
    for (int32_t l : seeds) Reach(l);
    Search();
  }
  if (broken_chain_ || heap_.empty()) return false;
  const Target* target = HeapPopFirst();
  std::vector<RoadSegmentId> path;
  int32_t l = target->label;
  for (;;) {
    // A chain without a cycle holds at most every label.
    if (path.size() >= labels_.size()) {
      broken_chain_ = true;
      return false;
    }
    path.push_back(labels_[l].segment);
    if (labels_[l].origin()) break;
    l = labels_[l].parent;
  }
  std::reverse(path.begin(), path.end());
  result->total = target->total;
  result->path = std::move(path);
  // The search grows from the source side alone, so the meeting segment is the last one: index 2
  // in a path of three.
  result->meeting_index = static_cast<int32_t>(result->path.size()) - 1;
  const Origin& origin = origins_[labels_[l].parent];
  result->source_fraction = origin.fraction;
  result->source_origin_cost = origin.origin_cost;
  result->source_candidate = origin.candidate;
  result->destination_fraction = target->fraction;
  result->destination_origin_cost = target->origin_cost;
  result->destination_candidate = target->candidate;
  return true;
}

}  // namespace zud
