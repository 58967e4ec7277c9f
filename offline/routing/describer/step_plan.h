// The records of step formation: a maneuver draft (one maneuver inside a step, with the names
// and signs gathered for it while the path is described), a step plan (one response step:
// its drafts, totals and segment range) and the totals of a step. Plain values owned by the
// path description of one route part, with the borders crossed inside each step.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_PLAN_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_PLAN_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/sign_set.h"
#include "offline/routing/describer/step_notes.h"
#include "proto/routing/describer.pb.h"

namespace zud {

// Travel time and length of a step, two further sums and flags.
struct StepTotals {
  double duration = 0.0;  // seconds
  double distance = 0.0;  // meters
  double further[2] = {0.0, 0.0};
  uint8_t flags = 0;
};

// Adds the four sums of `source` to *target and ORs its flags.
void AddStepTotals(StepTotals* target, const StepTotals& source);

struct ManeuverDraft {
  corvid::ManeuverAttributes attributes;
  RoadNameSet onto_names;
  RoadNameSet followed_names;
  SignSet exit_signs;
  SignSet second_signs;
  SignSet companion_signs;
  IntersectionSet intersecting;
  // The onto segment has a note of kind 17.
  bool onto_has_note_17 = false;
  int32_t maneuver_segment = -1;
  int32_t onto_segment = -1;
  double distance = 0.0;
};

// A border crossed between path segments `segment` and `segment` + 1: the names of the area
// left and of the area entered.
struct BorderCrossing {
  BorderRecord from;
  BorderRecord to;
  int32_t segment = 0;
};

struct StepPlan {
  // Another step plan starts at the same segment.
  bool chained = false;
  int32_t polyline_start = 0;
  std::vector<std::unique_ptr<ManeuverDraft>> drafts;
  StepTotals totals;
  ExpandedPath* path = nullptr;  // not owned
  int32_t first_segment = 0;
  int32_t end_segment = 0;       // exclusive
  std::vector<BorderCrossing> crossings;
  bool crossing_pending = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_PLAN_H_
