// PathDescriber: describes one route part (the road between two stops). It walks the part's
// expanded path once, segment by segment, extending the route polyline, adding each segment's
// distance and time to the current step, recording countries and border crossings, weighing
// road names for the route summary and giving the current maneuver its names and signs. The
// maneuver notes of the segments decide where steps begin (step plans); after the walk one
// phrase is chosen per step plan.
//
// Use: fill PathDescriberInputs, construct, call FormSteps once, then read the plans, phrases,
// totals and countries. Borrows everything in the inputs, which must outlive it. Not
// thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_DESCRIBER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_DESCRIBER_H_


#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/describer/formatting_context.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/road_lists.h"
#include "offline/routing/describer/path_geometry.h"
#include "offline/routing/describer/road_name.h"
#include "offline/routing/describer/step_notes.h"
#include "offline/routing/describer/step_phrase.h"
#include "offline/routing/describer/step_formation.h"
#include "offline/routing/describer/step_plan.h"
#include "offline/routing/tile/waypoint_location_record.h"
#include "proto/client/compact_polyline.h"
#include "proto/client/zud_directions.pb.h"
#include "proto/routing/routile.pb.h"

namespace zud {

class RoadGraph;

// The path, localizer, name cache, polyline, its writer and the road totals are required; the
// others may stay null.
struct PathDescriberInputs {
  ExpandedPath* path = nullptr;
  // The dataset metadata of the first segment's layer; null when unknown (time scale 1,
  // default describer configuration).
  const corvid::RoutileDatasetMetadata* dataset = nullptr;
  // The response's distance units (1: imperial phrases).
  int32_t units_mode = 0;
  const Localizer* localizer = nullptr;
  // The request's options; null for the defaults.
  const directions::Options* options = nullptr;
  // The request's waypoint candidate lists; null for none.
  const std::vector<std::vector<WaypointLocationRecord>>* location_lists = nullptr;
  NameCache* name_cache = nullptr;
  // The route polyline and its writer (shared by the parts of a route).
  directions::CompactPolylineProto* polyline = nullptr;
  CompactPolylineWriter* polyline_writer = nullptr;
  RoadTotals* road_totals = nullptr;
};

// The dataset metadata of the layer of `handle`'s tile in `graph`; null when unknown.
const corvid::RoutileDatasetMetadata* DatasetOfSegment(RoadGraph* graph,
                                                       const RoadSegmentHandle& handle);

// The time scale of a dataset: field 1 of its first cost model; 1 when the dataset, the item or
// a positive value is missing (zero would divide by zero, a negative scale give negative times).
int32_t DatasetTimeScale(const corvid::RoutileDatasetMetadata* dataset);

class PathDescriber {
 public:
  explicit PathDescriber(const PathDescriberInputs& inputs);
  ~PathDescriber();
  PathDescriber(const PathDescriber&) = delete;
  PathDescriber& operator=(const PathDescriber&) = delete;

  // The whole walk: step plans from the maneuver notes, every segment described once, then
  // one phrase per plan. Call once.
  void FormSteps();

  // The pieces of the walk, in the order FormSteps runs them.
  // A new step plan whose maneuver lies at segment s (-1 for the departure); the previous plan
  // ends at s + 1 and is chained when another plan starts at the same segment.
  void StartStepPlan(int32_t s, bool chained);
  // Polyline, length and time, country, names, signs and border crossing of segment i.
  // Precondition: 0 <= i < path size, segments in increasing order, each once.
  void DescribeSegment(int32_t i);
  // The time of moving from segment i to i + 1 (the connecting arc's cost; 0 without one).
  void AddTransitionCost(int32_t i);
  // The signs of segment i for the current maneuver draft.
  void CollectSigns(int32_t i);
  // One phrase per step plan, with the plan's totals.
  void BuildStepPhrases();

  const std::vector<std::unique_ptr<StepPlan>>& plans() const { return plans_; }
  // One per plan after FormSteps, in plan order.
  std::vector<std::unique_ptr<StepPhrase>>& phrases() { return phrases_; }
  const StepTotals& part_totals() const { return part_totals_; }
  const std::set<std::string>& country_codes() const { return country_codes_; }
  // The route notices of the part, in the order they were added.
  const std::vector<RouteNotice>& route_notices() const { return route_notices_; }
  // kArrivalLeft, kArrivalRight or kArrivalUnknown.
  int32_t arrival_side() const { return arrival_side_; }
  int32_t time_scale() const { return time_scale_; }
  const FormattingContext& formatting_context() const { return *formatting_context_; }
  FormattingContext* mutable_formatting_context() { return formatting_context_.get(); }
  const corvid::PDataDescriberConfig& describer_config() const;
  // Whether a plan crosses a border that the dataset lists as uncertain.
  bool borders_uncertain() const { return borders_uncertain_; }
  ExpandedPath& path() { return *in_.path; }
  const PathDescriberInputs& inputs() const { return in_; }

  // What the step notes read of plan k: its segments, main segment, border records and the
  // segments of the plan before it.
  StepNoteInput StepNoteInputOf(int32_t k) const;
  // A note context for this part's steps: its path, localizer and language, the
  // borders-uncertain flag, and the cross road chosen at a path segment for toll-zone notes.
  // Valid while this describer lives.
  NoteContext NewNoteContext();

 private:
  StepPlan& plan() { return *plans_.back(); }
  ManeuverDraft& draft() { return *plans_.back()->drafts.back(); }
  void AppendSegmentPolyline(int32_t i);
  void AddSegmentNames(int32_t i, double length);
  void AddBorderCrossing(int32_t i);
  // Whether the border names at the probe offsets of the set's first record differ.
  bool BorderChangesAround(const ManeuverSet& found);
  void FindBordersUncertain();
  std::unique_ptr<StepPhrase> ChoosePhrase(int32_t k);
  std::unique_ptr<StepPhrase> ChooseDeparture();
  std::unique_ptr<StepPhrase> ChooseTrafficCircle(int32_t k);
  std::unique_ptr<StepPhrase> MakeKeep(int32_t k, bool fork, bool merges);
  std::unique_ptr<StepPhrase> MakeRamp(int32_t k, bool merges);
  bool InPath(int64_t i) const { return i >= 0 && i < in_.path->Size(); }

  PathDescriberInputs in_;
  int32_t time_scale_ = 1;
  std::vector<std::unique_ptr<StepPlan>> plans_;
  std::vector<std::unique_ptr<StepPhrase>> phrases_;
  int32_t arrival_side_ = kArrivalUnknown;
  StepTotals part_totals_;
  std::set<std::string> country_codes_;
  std::vector<RouteNotice> route_notices_;
  std::unique_ptr<FormattingContext> formatting_context_;
  // The area the route is in (from the first border data seen), for crossings.
  BorderRecord current_border_;
  bool border_known_ = false;
  bool borders_uncertain_ = false;
  // The last point this part wrote (1e-7 degree).
  std::pair<int64_t, int64_t> last_point_;
  bool has_last_point_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_DESCRIBER_H_
