// Timeline: a set of non-overlapping intervals built from inferred place visits, inferred
// activity segments and place visits the user edited, one insertion at a time.
//
// Every overlap is resolved by precedence: user edits over inferred place visits over
// inferred activity segments; among user edits the later edit time; otherwise the item stored
// first keeps the contested span. The losing item is clipped (and split when the winner lies
// inside it). A user edit inserted with its absorbing flag takes over the rest of every
// inferred place visit that starts before the edit's end and overlaps it.
//
// Times are durations since the Unix epoch; an interval includes its start, excludes its end.
// Not thread-safe: one thread at a time per timeline.
#ifndef ZUD_LUMO_TIMELINE_TIMELINE_H_
#define ZUD_LUMO_TIMELINE_TIMELINE_H_

#include <cstdint>
#include <map>
#include <vector>

#include "base/time.h"

namespace zud {

// Precedence classes of TimelineItem::source.
constexpr int64_t kSourceInferredActivitySegment = 0;
constexpr int64_t kSourceInferredPlaceVisit = 1;
constexpr int64_t kSourceUserEdit = 2;

// Kinds, as the Java side reads them.
constexpr int32_t kKindInferredPlaceVisit = 1;
constexpr int32_t kKindPlaceVisitUserEdit = 2;
constexpr int32_t kKindInferredActivitySegment = 3;

struct TimelineItem {
  Duration start;
  Duration end;
  int64_t edit_time_micros = 0;  // for a user edit, when it was made; 0 otherwise
  int64_t source = kSourceInferredActivitySegment;
  // Items that start before this time are absorbed: the end of an absorbing user edit,
  // negative infinity for every other item.
  Duration merge_limit = NegativeInfiniteDuration();
  int32_t kind = kKindInferredActivitySegment;
  int32_t id = 0;
};

class Timeline {
 public:
  Timeline() = default;
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  void InsertInferredPlaceVisit(int32_t id, Duration start, Duration end);
  void InsertPlaceVisitUserEdit(int32_t id, Duration start, Duration end, int64_t edit_time_micros,
                                bool absorbs_visits);
  void InsertInferredActivitySegment(int32_t id, Duration start, Duration end);

  // Resolves the overlaps of `item` with the stored items, then stores what is left of it.
  // An empty interval stores nothing but still splits a lower-precedence item at its start;
  // a reversed one (end before start) is taken as the empty interval at its start.
  void Insert(TimelineItem item);

  // Copies of all items in ascending order of end time.
  std::vector<TimelineItem> ExtractItems() const;

 private:
  // Stores `item` when it is not empty and no item ends at the same time.
  void AddItem(const TimelineItem& item);

  // Keyed by end time; items never overlap, so the order is also the order of starts.
  std::map<Duration, TimelineItem> items_;
};

}  // namespace zud

#endif  // ZUD_LUMO_TIMELINE_TIMELINE_H_
