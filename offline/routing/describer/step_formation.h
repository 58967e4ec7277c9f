// Step formation: the maneuver notes (kind 22) that match a route part at a segment, the walk
// over the maneuver drafts of a part's step plans, and the road a step's region takes from the
// plans around it. Used by PathDescriber; functions over the plans and the path, not
// thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_FORMATION_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_FORMATION_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/step_plan.h"
#include "proto/routing/describer.pb.h"

namespace zud {

// Maneuver kinds of the records (field 2).
constexpr int32_t kKindTurn = 3;
constexpr int32_t kKindUTurn = 4;
constexpr int32_t kKindOnRamp = 5;
constexpr int32_t kKindOffRamp = 6;
constexpr int32_t kKindFork = 7;
constexpr int32_t kKindMerge = 8;
constexpr int32_t kKindEnterCircle = 9;
constexpr int32_t kKindExitCircle = 10;
constexpr int32_t kKindCircle = 11;
constexpr int32_t kKindStraight = 12;
constexpr int32_t kKindFerry = 13;
constexpr int32_t kKindTrain = 14;

// Bits of field 15 of a record.
constexpr uint32_t kManeuverInterchange = 1;
constexpr uint32_t kManeuverSameStep = 2;
constexpr uint32_t kManeuverFlag4 = 4;

// Segment note kinds read by step formation.
constexpr int32_t kNoteKindManeuver = 10;  // maneuver notes (kind byte 22)
constexpr int32_t kNoteKind17 = 17;

// The maneuver records that match the path at one segment.
struct ManeuverSet {
  std::vector<corvid::ManeuverAttributes> records;
  // The length of the matched note's segment pattern.
  int32_t pattern_length = 0;
  // The segment the pattern starts at; -1 when no note matched.
  int32_t base = -1;
};

// The used records (field 10 bit 1) of the longest maneuver notes of segment i whose whole
// pattern lies on the path from i on, sorted by position (field 1), one per position, with a
// missing onto offset (field 13 of 0) set to the pattern's last position.
ManeuverSet FindManeuvers(ExpandedPath& path, int32_t i);

// A position among the drafts of a part: drafts in order across the step plans.
struct DraftCursor {
  int32_t plan = 0;
  int32_t draft = 0;
  bool operator==(const DraftCursor& o) const { return plan == o.plan && draft == o.draft; }
  bool operator!=(const DraftCursor& o) const { return !(*this == o); }
};
using StepPlans = std::vector<std::unique_ptr<StepPlan>>;

// The cursor after every draft of `plans`.
DraftCursor EndCursor(const StepPlans& plans);
// The draft after `cursor` (plans without drafts are passed over).
DraftCursor NextCursor(const StepPlans& plans, DraftCursor cursor);
// The draft at `cursor`. Precondition: cursor before the end.
ManeuverDraft& DraftAt(const StepPlans& plans, DraftCursor cursor);

// The first draft after `start` and before `end` whose onto segment has no note of kind 17;
// `end` when there is none.
DraftCursor NextDraftWithoutFeature17(const StepPlans& plans, DraftCursor start, DraftCursor end);

// The names of the first later road (within 500 m of travel from `start`, stopping at ferries
// and car transports) that brings names other than those followed at `start`; empty when none.
void LookAheadForNames(const StepPlans& plans, ExpandedPath& path, DraftCursor start,
                       DraftCursor end, RoadNameSet* out);

// Whether traffic keeps to the right at the maneuver of plan `step` (field 3 of the country of
// its maneuver segment); true when the plan or its maneuver segment lies outside the path.
bool CountryFlagOfPathSegment(const StepPlans& plans, ExpandedPath& path, int32_t step);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_FORMATION_H_
