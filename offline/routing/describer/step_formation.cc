/*
 * Collects the maneuver records that match a path at a segment and walks the maneuver drafts
 * across step plans. A cursor is a plan index with a draft index, and the end is one fixed value,
 * the plan count with draft 0. Walks advance with NextCursor while Before holds, which keeps
 * DraftAt within its precondition. Segment indexes taken from drafts may lie off the path, so they
 * are range-checked before the path is read.
 */
#include "offline/routing/describer/step_formation.h"

#include <algorithm>

#include "offline/routing/describer/step_notes.h"
#include "offline/routing/tile/routile_note_cursor.h"

namespace zud {
namespace {

constexpr uint32_t kRecordUsed = 2;  // field 10
constexpr float kLookAheadMeters = 500.0f;

bool Before(DraftCursor a, DraftCursor b) {
  return a.plan < b.plan || (a.plan == b.plan && a.draft < b.draft);
}

bool InPath(ExpandedPath& path, int32_t i) { return i >= 0 && i < path.Size(); }

}  // namespace

ManeuverSet FindManeuvers(ExpandedPath& path, int32_t i) {
  ManeuverSet set;
  if (!InPath(path, i)) return set;
  // -1 so that the first matching note is kept even with an empty pattern.
  int32_t kept = -1;
  for (std::unique_ptr<NoteCursor> note = path.At(i).NewNoteCursor(kNoteKindManeuver);
       !note->Done(); note->Next()) {
    const int32_t length = note->PatternSize();
    // Only strictly shorter notes are passed over, so the records of several matching notes of
    // equal length are gathered together.
    if (length < kept || !path.MatchesAt(i, *note, 0, false)) continue;
    for (const corvid::ManeuverAttributes& item : note->ManeuverAttributes()) {
      // Skipped before the length is compared, so a longer note without used records cannot
      // displace the records of a shorter one.
      if ((item.field_10() & kRecordUsed) == 0) continue;
      if (length > kept) {
        set.records.clear();
        kept = length;
        set.pattern_length = length;
        set.base = i;
      }
      set.records.push_back(item);
    }
  }
  // The sort must be stable: unique keeps the first of each run, so at a shared position the
  // record gathered first wins.
  std::stable_sort(set.records.begin(), set.records.end(),
                   [](const corvid::ManeuverAttributes& a, const corvid::ManeuverAttributes& b) {
                     return a.field_1() < b.field_1();
                   });
  set.records.erase(
      std::unique(set.records.begin(), set.records.end(),
                  [](const corvid::ManeuverAttributes& a, const corvid::ManeuverAttributes& b) {
                    return a.field_1() == b.field_1();
                  }),
      set.records.end());
  for (corvid::ManeuverAttributes& record : set.records) {
    if (record.field_13() == 0) record.set_field_13(set.pattern_length - 1);
  }
  return set;
}

DraftCursor EndCursor(const StepPlans& plans) {
  return DraftCursor{static_cast<int32_t>(plans.size()), 0};
}

DraftCursor NextCursor(const StepPlans& plans, DraftCursor cursor) {
  ++cursor.draft;
  while (cursor.plan < static_cast<int32_t>(plans.size()) &&
         cursor.draft >= static_cast<int32_t>(plans[static_cast<size_t>(cursor.plan)]->drafts.size())) {
    ++cursor.plan;
    cursor.draft = 0;
  }
  // Stepping on from the end cursor leaves draft at 1, which would not compare equal to the end;
  // returning EndCursor restores the fixed value.
  if (cursor.plan >= static_cast<int32_t>(plans.size())) return EndCursor(plans);
  return cursor;
}

ManeuverDraft& DraftAt(const StepPlans& plans, DraftCursor cursor) {
  return *plans[static_cast<size_t>(cursor.plan)]->drafts[static_cast<size_t>(cursor.draft)];
}

DraftCursor NextDraftWithoutFeature17(const StepPlans& plans, DraftCursor start,
                                      DraftCursor end) {
  for (DraftCursor c = NextCursor(plans, start); Before(c, end); c = NextCursor(plans, c)) {
    if (!DraftAt(plans, c).onto_has_note_17) return c;
  }
  return end;
}

void LookAheadForNames(const StepPlans& plans, ExpandedPath& path, DraftCursor start,
                       DraftCursor end, RoadNameSet* out) {
  out->Clear();
  if (!Before(start, end)) return;
  auto same_step = [&](DraftCursor c) {
    return Before(c, end) &&
           (DraftAt(plans, c).attributes.maneuver_flags() & kManeuverSameStep) != 0;
  };
  float d = static_cast<float>(DraftAt(plans, start).distance);
  const RoadNameSet* followed = &DraftAt(plans, start).followed_names;
  DraftCursor c = start;
  // Drafts of the same step count as already travelled: their distances are added, and the names
  // followed are those of the last one.
  while (same_step(NextCursor(plans, c))) {
    c = NextCursor(plans, c);
    d += static_cast<float>(DraftAt(plans, c).distance);
    followed = &DraftAt(plans, c).followed_names;
  }
  for (c = NextCursor(plans, c); Before(c, end); c = NextCursor(plans, c)) {
    ManeuverDraft& draft = DraftAt(plans, c);
    const int32_t n = draft.onto_segment;
    if (InPath(path, n) && (path.At(n).HasNoteOfKind(kNoteKindFerry) ||
                            path.At(n).HasNoteOfKind(kNoteKindCarTransport))) {
      break;
    }
    // Length strictly between the maneuver segment and the onto segment, the stretch driven before
    // the onto road begins.
    float gap = 0.0f;
    for (int32_t j = std::max(draft.maneuver_segment + 1, 0); j < n && j < path.Size(); ++j) {
      gap += path.At(j).GetLengthMeters();
    }
    const float distance = static_cast<float>(draft.distance);
    // With d at 200, a gap of 50 and a draft distance of 300, the road begins at 250 and d leaves
    // the draft at 500. A gap of 10 in the next draft gives 510 and ends the search.
    if (gap < distance) {
      d += gap;
      if (d > kLookAheadMeters) break;
      if (!draft.onto_names.IsEmptyForDisplay()) {
        *out = draft.onto_names;
        // A draft followed by another of the same step is passed over, so only the last of such a
        // run can supply the names.
        if (out->RemoveNamesOf(followed->names()) && !same_step(NextCursor(plans, c))) return;
        out->Clear();
      }
      d += distance - gap;
    } else {
      d += distance;
    }
  }
  out->Clear();
}

bool CountryFlagOfPathSegment(const StepPlans& plans, ExpandedPath& path, int32_t step) {
  if (step < 0 || step >= static_cast<int32_t>(plans.size())) return true;
  const StepPlan& plan = *plans[static_cast<size_t>(step)];
  if (plan.drafts.empty()) return true;
  const int32_t p = plan.drafts.front()->maneuver_segment;
  if (!InPath(path, p)) return true;
  return path.At(p).GetCountry().field_3();
}

}  // namespace zud
