/*
 * Turns the path segments collected for one route into a trip, a polyline and a requery token in
 * the response. Assemble takes the segments in order, expands each into loaded road segments and
 * has it described into a path with a single step group. Polyline writer, totals, countries and
 * notices live in a RouteState that the parts add to, and the trip summary is written from it
 * after the last part. Trip and polyline are moved into the response only once each part has
 * succeeded. Legs must be appended and the path finished before Assemble, which uses up the trip.
 */
#include "offline/routing/describer/response_assembler.h"

#include <set>
#include <string>
#include <utility>

#include "base/logging.h"
#include "offline/routing/describer/guidance_event_writer.h"
#include "offline/routing/describer/guidance_events.h"
#include "offline/routing/describer/language_rules.h"
#include "offline/routing/describer/path_describer.h"
#include "offline/routing/describer/phrase_renderer.h"
#include "offline/routing/describer/response_fields.h"
#include "offline/routing/describer/route_describer.h"
#include "offline/routing/describer/step_cues.h"
#include "offline/routing/describer/token_path_sampler.h"
#include "offline/routing/describer/travel_phrases.h"
#include "offline/routing/search/path_expander.h"
#include "offline/routing/store/road_graph.h"
#include "proto/client/compact_polyline.h"

namespace zud {

using lumo_velkin::directions::Path;
using lumo_velkin::directions::Step;
using lumo_velkin::directions::StepGroup;

namespace {

// The units value of a distance unit mode that asks for the units of the route's country.
constexpr int32_t kUnitsOfCountry = 2;

void SetManeuverType(uint32_t type, Step* step) {
  step->set_maneuver_type(static_cast<lumo_velkin::directions::ManeuverType>(type));
}

// Field 21 of a step: 1 when the country of the plan's maneuver segment has its flag clear,
// else 2 (also for a maneuver segment outside the path).
int32_t CountryFlagField(ExpandedPath& path, const StepPlan& plan) {
  // The first draft decides for the whole plan. A plan without drafts gets -1, so it takes the
  // same exit as an index outside the path, before At is called.
  const int32_t m = plan.drafts.empty() ? -1 : plan.drafts.front()->maneuver_segment;
  if (m < 0 || m >= path.Size()) return 2;
  return path.At(m).GetCountry().field_3() ? 2 : 1;
}

// The fields of a step read from its rendered phrase.
void WritePhraseFields(StepPhrase& phrase, ExpandedPath& path, const StepPlan& plan,
                       const StepCueWriter& cues, Step* step) {
  // Works on a copy because the stripping is done in place, and LogMarkup later reads the same
  // phrase text with its tags.
  std::string text = phrase.texts[StepPhrase::kMarkup];
  StripMarkupToPlainText(&text);
  AddTextComponent(text, step);
  step->mutable_spoken_text()->set_text(phrase.texts[StepPhrase::kSpokenMarkup]);
  SetManeuverType(phrase.ManeuverType(), step);
  const uint32_t turn_type = phrase.TurnType();
  // A turn type of 0, a side of none and a heading of 0 leave their fields unset, so a reader of
  // the response can tell an absent value from a given one.
  if (turn_type != 0) {
    step->set_turn_type(static_cast<Step::TurnType>(turn_type));
  }
  const uint32_t side = phrase.Side();
  if (side != static_cast<uint32_t>(kTurnSideNone)) {
    step->set_turn_side(static_cast<lumo_velkin::directions::TurnSide>(side));
  }
  if (phrase.heading != 0) {
    step->set_heading(static_cast<lumo_velkin::directions::Heading>(phrase.heading));
  }
  if (phrase.HasExitAngle()) step->set_field_18(phrase.ExitAngle());
  // Only a positive number is written; 0 means there is no exit to count.
  if (phrase.maneuver.field_7() > 0) step->set_roundabout_exit_number(phrase.maneuver.field_7());
  step->set_field_21(static_cast<Step::Field21>(CountryFlagField(path, plan)));
  if (phrase.notes != nullptr) {
    for (const StepNote& note : *phrase.notes) AddStepNotice(note, step);
  }
  cues.Write(phrase, step);
}

// Five points give 4. An empty polyline gives 0 rather than -1, the same as a polyline with one
// point.
int32_t LastPointIndex(const directions::CompactPolylineProto& polyline) {
  const int32_t count = CompactPolylinePointCount(polyline);
  return count > 0 ? count - 1 : 0;
}

}  // namespace

// What outlives a single part. The writer keeps adding to one polyline, so point indexes run on
// from part to part. The set holds each country once and in sorted order, which is also the order
// of the region codes in the trip.
struct ResponseAssembler::RouteState {
  explicit RouteState(directions::CompactPolylineProto* polyline) : writer(polyline) {}
  CompactPolylineWriter writer;
  StepTotals totals;
  std::set<std::string> countries;
  std::vector<RouteNotice> notices;
};

ResponseAssembler::ResponseAssembler(RouteDescriber* describer)
    : describer_(describer), trip_(std::make_unique<lumo_velkin::directions::Trip>()) {}

ResponseAssembler::~ResponseAssembler() = default;

void ResponseAssembler::AppendLeg(const SearchLegResult& leg) { parts_.AppendLeg(leg); }

bool ResponseAssembler::FinishPath(const lumo_velkin::directions::WaypointResult& waypoint) {
  return parts_.FinishPath(waypoint);
}

// Adds one entry per step, an empty string when the step has no phrase, so that entries and steps
// stay aligned.
void ResponseAssembler::LogMarkup(const StepPhrase* phrase) const {
  std::vector<std::string>* log = describer_->markup_log();
  if (log != nullptr) log->push_back(phrase != nullptr ? phrase->texts[StepPhrase::kMarkup] : "");
}

// On failure *path may already hold the segments appended so far, so the caller must drop it. The
// fractions are set only after a complete expansion.
bool ResponseAssembler::ExpandPart(const PathSegment& segment, ExpandedPath* path) const {
  if (segment.segment_ids.empty()) {
    LOG(ERROR) << "Empty expanded path";
    return false;
  }
  RoadGraph* graph = describer_->graph();
  PathExpander expander(graph, segment.segment_ids);
  // The segment on top is looked up and appended before Advance moves on. A null tile means that
  // the segment is not loaded, which ends the whole expansion.
  while (!expander.failed() && !expander.done()) {
    uint32_t index = 0;
    RoadGraphTile* tile = LookupSegment(graph, expander.top(), &index);
    if (tile == nullptr) return false;
    path->Append(RoadSegmentHandle(tile, index));
    expander.Advance();
  }
  // The loop ends both on failure and on completion, so the two have to be told apart here.
  if (expander.failed()) return false;
  path->set_fractions(segment.start_fraction, segment.end_fraction);
  return true;
}

bool ResponseAssembler::Assemble(directions::VelkinDirectionsResponseProto* response) {
  if (!parts_.finished()) LOG(ERROR) << "Call FinishPath() before";
  directions::DirectionsProto* directions =
      response->mutable_directions_response()->mutable_directions();
  polyline_ = std::make_unique<directions::CompactPolylineProto>();
  RouteState route(polyline_.get());
  corvid::TripRequeryToken token;
  corvid::TripRequeryToken::Version3* version3 = token.mutable_version3();

  for (const PathSegment& segment : parts_.segments()) {
    Path* path = trip_->add_paths();
    corvid::TripRequeryToken::Version3::Path* token_path = version3->add_path();
    ExpandedPath expanded;
    if (!ExpandPart(segment, &expanded)) return false;
    // Must run before AssemblePart, which reads the mode at its start. The result replaces the
    // describer's mode: if the country of the first segment gives 1, later parts and the trip
    // summary use 1 as well, so a route that crosses a border keeps one kind of unit.
    if (describer_->units_mode() == kUnitsOfCountry) {
      describer_->set_units_mode(expanded.At(0).GetCountry().distance_units());
    }
    AssemblePart(segment, expanded, &route, path, token_path);
  }

  // The token is encoded only now because each part adds its own path to it, and the time has to
  // be set before encoding to be included.
  version3->set_creation_time(describer_->Now());
  trip_->set_update_token(EncodeTripUpdateToken(*version3));

  // The trip summary.
  const Localizer* localizer = describer_->localizer();
  // Needs the notices of all parts, and has to come before they are copied into the summary.
  MergeAndOrderRouteNotices(localizer, &route.notices);
  lumo_velkin::directions::Summary* summary = trip_->mutable_summary();
  SetSummaryDistanceAndDuration(route.totals, describer_->units_mode(), summary);
  summary->set_travel_mode(static_cast<lumo_velkin::directions::TravelMode>(0));
  // The parts were given this same road_totals object, so the text is taken after the last of
  // them.
  summary->set_text(describer_->road_totals()->TakeViaText());
  AddRouteNotices(route.notices, summary);

  for (const std::string& country : route.countries) trip_->add_region_codes(country);

  *directions->add_polylines() = std::move(*polyline_);
  polyline_.reset();
  // The polyline was just added, so it is the last one: with two already in the response, this
  // route gets index 2. It is set while trip_ still holds the trip.
  trip_->set_polyline_index(directions->polylines_size() - 1);
  *directions->add_trips() = std::move(*trip_);
  // trip_ is null from here on, so the assembler cannot assemble a second time.
  trip_.reset();
  return true;
}

// Runs after the plan steps of the part, so that its step and phrase come last, and before the
// guidance events, which take the last phrase for the arrival. A part without phrases still gets
// the step, only without an arrival text.
void ResponseAssembler::WriteDestinationStep(const RenderRequest& request, LanguageRules* rules,
                                             int32_t arrival_side,
                                             std::vector<std::unique_ptr<StepPhrase>>* phrases,
                                             StepGroup* group) const {
  StepPhrase* arrival = nullptr;
  if (!phrases->empty()) {
    auto phrase = std::make_unique<ArrivalPhrase>(describer_->localizer(), SignSet());
    // The side is conveyed by the note added next, not by the phrase's own side field.
    phrase->destination_side = kTurnSideNone;
    AddArrivalSideNote(arrival_side, phrase.get());
    RenderPhraseTexts(phrase.get(), request, rules, false);
    // The raw pointer is taken before the move and stays valid, since moving the unique_ptr leaves
    // the phrase where it is.
    arrival = phrase.get();
    phrases->push_back(std::move(phrase));
  }
  LogMarkup(arrival);
  Step* destination = group->add_step();
  SetManeuverType(kManeuverDestination, destination);
  // Default totals, as no distance is left to travel after the arrival.
  SetSummaryDistanceAndDuration(StepTotals(), describer_->units_mode(),
                                destination->mutable_summary());
  // The polyline is shared by the route, so its last point is the end of this part only until the
  // next part adds more points.
  destination->set_polyline_point_index(LastPointIndex(*polyline_));
  if (arrival != nullptr && arrival->notes != nullptr) {
    for (const StepNote& note : *arrival->notes) AddStepNotice(note, destination);
  }
}

void ResponseAssembler::AssemblePart(const PathSegment& segment, ExpandedPath& expanded,
                                     RouteState* route, Path* path,
                                     corvid::TripRequeryToken::Version3::Path* token_path) {
  const Localizer* localizer = describer_->localizer();
  const int32_t units = describer_->units_mode();
  PathDescriberInputs inputs;
  inputs.path = &expanded;
  inputs.dataset = DatasetOfSegment(describer_->graph(), expanded.At(0));
  inputs.units_mode = units;
  inputs.localizer = localizer;
  inputs.options = &describer_->options();
  inputs.location_lists = describer_->location_lists();
  inputs.name_cache = describer_->name_cache();
  // The writer was constructed on this same polyline, and the two must keep referring to one
  // object.
  inputs.polyline = polyline_.get();
  inputs.polyline_writer = &route->writer;
  inputs.road_totals = describer_->road_totals();
  PathDescriber part(inputs);
  // Fills the plans, phrases and totals read below.
  part.FormSteps();

  // The steps of the part's one step group.
  LanguageRules rules(LanguageOfLocalizer(localizer), false);
  RenderRequest request;
  // The context belongs to `part`, so the request may not be used after it is gone.
  request.formatting_context = part.mutable_formatting_context();
  const StepCueWriter cues(localizer);
  StepGroup* group = path->add_step_group();
  group->set_field_4(true);
  // A reference, because the arrival phrase is appended to the part's own list and
  // WritePartGuidanceEvents reads it from there.
  std::vector<std::unique_ptr<StepPhrase>>& phrases = part.phrases();
  const auto& plans = part.plans();
  for (size_t k = 0; k < plans.size(); ++k) {
    const StepPlan& plan = *plans[k];
    Step* step = group->add_step();
    // There may be fewer phrases than plans; a plan without one gets a plain "Continue". Three
    // plans and no phrases give three such steps and a destination step.
    StepPhrase* phrase = k < phrases.size() ? phrases[k].get() : nullptr;
    if (phrase != nullptr) {
      // Rendering fills the texts that WritePhraseFields copies, so it goes first.
      RenderPhraseTexts(phrase, request, &rules, true);
      WritePhraseFields(*phrase, expanded, plan, cues, step);
    } else {
      AddTextComponent("Continue", step);
      SetManeuverType(kManeuverStraight, step);
    }
    LogMarkup(phrase);
    step->set_polyline_point_index(plan.polyline_start);
    SetSummaryDistanceAndDuration(plan.totals, units, step->mutable_summary());
  }
  // Group and path get equal totals because the path has just this one group.
  SetSummaryDistanceAndDuration(part.part_totals(), units, group->mutable_summary());
  SetSummaryDistanceAndDuration(part.part_totals(), units, path->mutable_summary());

  WriteDestinationStep(request, &rules, part.arrival_side(), &phrases, group);

  if (GuidanceEventsAllowed(part.describer_config(), part.country_codes())) {
    WritePartGuidanceEvents(part, plans.size(), path);
  }

  AddStepTotals(&route->totals, part.part_totals());
  route->countries.insert(part.country_codes().begin(), part.country_codes().end());
  // Adding through the unique helper keeps a notice shared by several parts from being repeated.
  for (const RouteNotice& notice : part.route_notices()) {
    AddRouteNoticeUnique(&route->notices, notice.text, notice.kind, kPathNoticeOrder);
  }
  if (segment.destination != nullptr) {
    path->mutable_destination()->mutable_address()->MergeFrom(*segment.destination);
  }

  FillTokenPath(expanded, token_path);
}

void ResponseAssembler::WritePartGuidanceEvents(PathDescriber& part, size_t plan_count,
                                                Path* path) const {
  // The steps in order: one per plan, then the destination step, whose phrase (the arrival,
  // present when the part has phrases) was appended last.
  std::vector<std::unique_ptr<StepPhrase>>& phrases = part.phrases();
  // Leaves out the arrival phrase. The empty check comes first because the size is unsigned and 0
  // minus 1 would wrap to a huge count.
  const size_t plan_phrases = phrases.empty() ? 0 : phrases.size() - 1;
  // One slot per step, null where a step has no phrase. With three plans and three phrases, the
  // last being the arrival, slots 0 and 1 are filled, slot 2 stays null and slot 3 holds the
  // arrival, so slots match steps.
  std::vector<StepPhrase*> steps(plan_count + 1, nullptr);
  for (size_t k = 0; k < plan_count && k < plan_phrases; ++k) steps[k] = phrases[k].get();
  if (!phrases.empty()) steps[plan_count] = phrases.back().get();
  GuidanceEventBuilder builder;
  // The builder borrows this local vector, so Build has to run before the function returns.
  builder.steps = &steps;
  builder.localizer = describer_->localizer();
  builder.distance_context.request.variant = kGuidanceVariant;
  builder.distance_context.request.formatting_context = part.mutable_formatting_context();
  builder.distance_context.request.flag = 1;
  builder.distance_context.localizer = describer_->localizer();
  builder.distance_context.rounding = &DistanceRulesForUnitsMode(describer_->units_mode());
  std::vector<PhraseRecord> records;
  builder.Build(part.country_codes(), &records);
  WriteGuidanceEvents(records, path);
}

}  // namespace zud
