/*
 * Keeps a map of disjoint intervals and settles each new one against those it overlaps. The three
 * typed inserts fill in an item's precedence and hand it to Insert, which walks the stored items
 * in time order, clipping, splitting or absorbing. Pieces are stored through AddItem, which drops
 * empty ones, so the clipping code need not test for them.
 */
#include "lumo/timeline/timeline.h"

#include <iterator>
#include <utility>

#include "base/logging.h"

namespace zud {
namespace {

bool operator>=(Duration a, Duration b) { return !(a < b); }
bool operator<=(Duration a, Duration b) { return !(b < a); }
Duration Later(Duration a, Duration b) { return a < b ? b : a; }

// A copy of `item` over [new_start, new_end), which must lie within the item's start and end.
TimelineItem ClipItem(const TimelineItem& item, Duration new_start, Duration new_end) {
  CHECK(new_start >= item.start);
  CHECK(new_end <= item.end);
  TimelineItem clipped = item;
  clipped.start = new_start;
  clipped.end = new_end;
  return clipped;
}

bool Wins(const TimelineItem& challenger, const TimelineItem& holder) {
  // Source decides first and edit time only between equals. A full tie returns false, so the
  // stored item stays.
  if (holder.source != challenger.source) return holder.source < challenger.source;
  return holder.edit_time_micros < challenger.edit_time_micros;
}

// An absorbing user edit takes over the rest of an inferred place visit starting before its
// merge limit.
bool Absorbs(const TimelineItem& edit, const TimelineItem& visit) {
  return visit.start < edit.merge_limit && edit.kind == kKindPlaceVisitUserEdit &&
         visit.kind == kKindInferredPlaceVisit;
}

}  // namespace

void Timeline::InsertInferredPlaceVisit(int32_t id, Duration start, Duration end) {
  TimelineItem item;
  item.start = start;
  item.end = end;
  item.source = kSourceInferredPlaceVisit;
  item.kind = kKindInferredPlaceVisit;
  item.id = id;
  Insert(item);
}

void Timeline::InsertPlaceVisitUserEdit(int32_t id, Duration start, Duration end,
                                        int64_t edit_time_micros, bool absorbs_visits) {
  TimelineItem item;
  item.start = start;
  item.end = end;
  item.edit_time_micros = edit_time_micros;
  item.source = kSourceUserEdit;
  // No start lies before negative infinity, so Absorbs is then false for this edit.
  item.merge_limit = absorbs_visits ? end : NegativeInfiniteDuration();
  item.kind = kKindPlaceVisitUserEdit;
  item.id = id;
  Insert(item);
}

void Timeline::InsertInferredActivitySegment(int32_t id, Duration start, Duration end) {
  TimelineItem item;
  item.start = start;
  item.end = end;
  item.source = kSourceInferredActivitySegment;
  item.kind = kKindInferredActivitySegment;
  item.id = id;
  Insert(item);
}

void Timeline::Insert(TimelineItem item) {
  // A reversed interval would clip the item it lands in into two overlapping pieces.
  if (item.end < item.start) item.end = item.start;

  // Keys are end times, so this skips items ending at or before item.start; they only touch it.
  auto it = items_.upper_bound(item.start);
  while (it != items_.end() && it->second.start < item.end) {
    // Taken before the erasures below, which invalidate only the erased iterator.
    auto next = std::next(it);
    if (!Wins(item, it->second)) {
      TimelineItem& old = it->second;
      // Inserting an activity [0, 30) over a stored visit [10, 20) stores [0, 10) here and goes on
      // with [20, 30).
      AddItem(ClipItem(item, item.start, old.start));
      if (Absorbs(old, item)) {
        TimelineItem extended = old;
        extended.end = Later(old.end, item.end);
        items_.erase(it);
        // The stored edit, now longer, becomes the item being inserted, so its new span is settled
        // against later items too.
        item = extended;
      } else {
        item = ClipItem(item, old.end, item.end);
      }
    } else {
      TimelineItem old = std::move(it->second);
      items_.erase(it);
      // An edit [12, 15) over a visit [10, 20) leaves [10, 12) and, unless it absorbs, [15, 20)
      // below.
      AddItem(ClipItem(old, old.start, item.start));
      if (Absorbs(item, old)) {
        // Only the end grows; merge_limit keeps the edit's original end.
        item.end = Later(item.end, old.end);
      } else {
        AddItem(ClipItem(old, item.end, old.end));
      }
    }
    it = next;
  }
  AddItem(item);
}

void Timeline::AddItem(const TimelineItem& item) {
  // Also drops reversed pieces, which clipping yields when nothing is left on that side.
  if (!(item.start < item.end)) return;
  items_.emplace(item.end, item);
}

std::vector<TimelineItem> Timeline::ExtractItems() const {
  std::vector<TimelineItem> list;
  list.reserve(items_.size());
  for (const auto& [end, item] : items_) list.push_back(item);
  return list;
}

}  // namespace zud
