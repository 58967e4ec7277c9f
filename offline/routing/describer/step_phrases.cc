// The phrase of each step plan: which class words the plan's first maneuver, and what it is
// given (PathDescriber::BuildStepPhrases and the choices it makes).
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "offline/routing/describer/basic_phrases.h"
#include "offline/routing/describer/circle_phrases.h"
#include "offline/routing/describer/cross_road.h"
#include "offline/routing/describer/junction_phrases.h"
#include "offline/routing/describer/path_describer.h"
#include "offline/routing/describer/path_geometry.h"
#include "offline/routing/describer/ramp_phrases.h"
#include "offline/routing/describer/step_formation.h"
#include "offline/routing/describer/travel_phrases.h"
#include "strings/ascii_ctype.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

constexpr double kHeadingMeters = 10.0;
// A first segment with no more than this left to travel is passed over in the search for a cross
// road.
constexpr double kTowardSkipMeters = 1.0;
constexpr int kTowardSegments = 5;
constexpr double kRadiansToDegrees = 57.29577951308232;

// The names shown when only exit numbers count.
bool HasExitNumbers(const Localizer* localizer, const RoadNameSet& names) {
  NameSet selected;
  names.SelectForDisplay(localizer, false, nullptr, &selected);
  return !selected.empty();
}

// The compass heading (1 north to 8 north-west) of the first 10 m of segments [first, end);
// 0 when undetermined.
uint32_t DepartureHeading(ExpandedPath& path, int32_t first, int32_t end) {
  std::vector<S2LatLng> points;
  double walked = 0.0;
  // Stops at whichever comes first: the end of the step, the end of the path or 10 m walked. A
  // negative first is raised to 0.
  for (int32_t j = std::max(first, 0); j < end && j < path.Size() && walked < kHeadingMeters;
       ++j) {
    PointsE5 line;
    path.At(j).GetPolylineE5(&line);
    // Only segment 0 can begin partway along.
    const double f0 = j == 0 ? path.StartFraction() : 0.0;
    const double f1 = SegmentEndFraction(path, j);
    // Cuts off what the route does not travel. Without this, a route starting mid-segment would
    // take its heading from the stretch behind its start.
    if (!line.empty() && (f0 != 0.0 || f1 != 1.0)) line = TrimPolyline(line, f0, f1);
    for (const auto& [lat, lng] : line) {
      const S2LatLng point = S2LatLng::FromE5(lat, lng);
      if (!points.empty()) {
        if (point == points.back()) continue;  // the joint of two segments
        walked += points.back().GetDistance(point).radians() * kEarthRadiusMeters;
      }
      points.push_back(point);
      // Leaves the inner loop, and the outer condition then ends the walk. The line is not cut at
      // 10 m, so the last point may lie well beyond: a straight piece of 200 m is used up to its
      // far end.
      if (walked >= kHeadingMeters) break;
    }
  }
  if (points.size() < 2) return 0;
  double bearing = 0.0;
  if (!Bearing(points.front().ToPoint(), points.back().ToPoint(), &bearing)) return 0;
  const double degrees = bearing * kRadiansToDegrees;
  // Each direction covers 45 degrees around its compass point, hence the shift by 22.5; adding 360
  // keeps negative bearings above zero. 350 degrees gives floor(732.5 / 45) = 16, and 16 % 8 = 0,
  // north; -90 gives floor(292.5 / 45) = 6, returned as 7, west.
  const int index = static_cast<int>(std::floor((degrees + 22.5 + 360.0) / 45.0)) % 8;
  return static_cast<uint32_t>(index + 1);
}

// Whether the plan's two drafts are a maneuver and the merge that ends it.
bool EndsInMerge(const StepPlan& plan) {
  // With one draft nothing follows the maneuver, and with three or more the second draft would not
  // be the end of the step.
  if (plan.drafts.size() != 2) return false;
  const corvid::ManeuverAttributes& second = plan.drafts[1]->attributes;
  return static_cast<int>(second.maneuver()) == kKindMerge &&
         (second.maneuver_flags() & kManeuverSameStep) != 0 &&
         (second.maneuver_flags() & kManeuverFlag4) == 0;
}

}  // namespace

// Sets borders_uncertain_ when a country of some plan's last crossing is on the comma-separated
// list from the configuration. The flag is only set here, not cleared, and an empty list leaves it
// alone.
void PathDescriber::FindBordersUncertain() {
  const std::string& listed = describer_config().field_1();
  if (listed.empty()) return;
  std::set<std::string> entries;
  for (size_t from = 0; from <= listed.size();) {
    size_t comma = listed.find(',', from);
    // The end of the text serves as the last comma, so the final entry is taken too. Empty entries
    // are dropped: "AB,,CD" gives AB and CD.
    if (comma == std::string::npos) comma = listed.size();
    if (comma > from) entries.insert(listed.substr(from, comma - from));
    from = comma + 1;
  }
  for (const std::unique_ptr<StepPlan>& plan : plans_) {
    if (plan->crossings.empty()) continue;
    const std::string& a = plan->crossings.back().from.country_code;
    const std::string& b = plan->crossings.back().to.country_code;
    if (entries.count(a) != 0 || entries.count(b) != 0 || entries.count(a + "," + b) != 0 ||
        entries.count(b + "," + a) != 0) {
      borders_uncertain_ = true;
      return;
    }
  }
}

void PathDescriber::BuildStepPhrases() {
  FindBordersUncertain();
  phrases_.clear();
  route_notices_.clear();
  // One context serves the whole loop, because the notes of a step depend on what earlier steps
  // left in it, such as the current country. The plans must therefore be visited in route order,
  // and the route notices can be drawn only after the last one.
  NoteContext notes = NewNoteContext();
  for (int32_t k = 0; k < static_cast<int32_t>(plans_.size()); ++k) {
    std::unique_ptr<StepPhrase> phrase = ChoosePhrase(k);
    const StepTotals& totals = plans_[static_cast<size_t>(k)]->totals;
    AddStepTotals(&part_totals_, totals);
    phrase->duration += totals.duration;
    phrase->distance += totals.distance;
    phrase->further_totals[0] += totals.further[0];
    phrase->further_totals[1] += totals.further[1];
    phrase->totals_flags |= totals.flags;
    AddStepNotes(&notes, StepNoteInputOf(k), phrase.get());
    phrases_.push_back(std::move(phrase));
  }
  AddRouteNotices(&notes, &route_notices_);
}

// Needs at least one plan. No road precedes the first step, so the sentence is given the road it
// starts on, a compass heading and, if one is found nearby, a cross road to head toward.
std::unique_ptr<StepPhrase> PathDescriber::ChooseDeparture() {
  ExpandedPath& path = *in_.path;
  const StepPlan& plan = *plans_.front();
  const ManeuverDraft& d = *plan.drafts.front();
  auto phrase = std::make_unique<DepartPhrase>(in_.localizer, d.exit_signs);
  phrase->maneuver = d.attributes;
  phrase->start_roads = d.onto_names;
  int32_t j = plan.first_segment;
  // The length times the travelled share is what is left of the segment: 80 m at a share of 0.01
  // counts as 0.8 m and is skipped. Its cross road would lie practically at the start.
  if (j < path.Size() &&
      path.At(j).GetLengthMeters() * SegmentShare(path, j) <= kTowardSkipMeters) {
    ++j;
  }
  // Looks at five segments at most and stays within the step. A segment skipped above does not use
  // up one of the five. If no cross road is found, the sentence goes without.
  for (int32_t looked = 0; looked < kTowardSegments && j < plan.end_segment && j < path.Size();
       ++looked, ++j) {
    if (ChooseCrossRoad(path.At(j), in_.name_cache, &phrase->toward_roads)) break;
  }
  phrase->heading = DepartureHeading(path, plan.first_segment, plan.end_segment);
  phrase->heading_known = phrase->heading != 0;
  return phrase;
}

std::unique_ptr<StepPhrase> PathDescriber::ChooseTrafficCircle(int32_t k) {
  ExpandedPath& path = *in_.path;
  const ManeuverDraft& d = *plans_[static_cast<size_t>(k)]->drafts.front();
  const int kind = static_cast<int>(d.attributes.maneuver());
  const DraftCursor end = EndCursor(plans_);
  // The circle ends with the first plan from k on that no further plan shares a segment with.
  int32_t last = k;
  while (last + 1 < static_cast<int32_t>(plans_.size()) &&
         plans_[static_cast<size_t>(last)]->chained) {
    ++last;
  }
  // Begins at the first draft of the plan that ends the circle. If the road there has note 17, the
  // next draft without it supplies the names; if none follows, the first choice stays, since the
  // end cursor refers to no draft.
  DraftCursor after{last, 0};
  if (DraftAt(plans_, after).onto_has_note_17) {
    const DraftCursor next = NextDraftWithoutFeature17(plans_, after, end);
    if (next != end) after = next;
  }
  const RoadNameSet& names_after = DraftAt(plans_, after).onto_names;
  // Points into the plans and is null for plan 0, which has no road before it; ChoosePhrase does
  // not send plan 0 here.
  const RoadNameSet* previous = k > 0 ? &plans_[static_cast<size_t>(k) - 1]->drafts.back()->followed_names
                                      : nullptr;
  // A circle with the same name as the road leading to it is left unnamed in the phrases below, so
  // that the name is not said twice.
  const bool same_as_before =
      previous != nullptr && d.followed_names.SameNames(in_.localizer, *previous);
  const std::string country = InPath(d.maneuver_segment) ? path.At(d.maneuver_segment).GetCountryCode()
                                                         : std::string();
  std::unique_ptr<TrafficCircleBase> phrase;
  if (kind == kKindExitCircle) {
    auto exit = std::make_unique<ExitTrafficCirclePhrase>(in_.localizer, d.exit_signs, country);
    exit->exit_roads = names_after;
    phrase = std::move(exit);
  } else if (kind == kKindEnterCircle) {
    auto enter = std::make_unique<EnterTrafficCirclePhrase>(in_.localizer, d.exit_signs, country);
    if (!same_as_before) enter->circle = d.followed_names;
    phrase = std::move(enter);
  } else {
    auto circle = std::make_unique<TrafficCirclePhrase>(in_.localizer, d.exit_signs, country);
    if (previous != nullptr) circle->from_roads = *previous;
    if (!same_as_before) circle->circle_name = d.followed_names;
    circle->exit_roads = names_after;
    circle->keeps_right = CountryFlagOfPathSegment(plans_, path, k);
    // Depends on keeps_right, so that has to be set first.
    circle->exit_angle =
        TrafficCircleExitAngle(static_cast<uint32_t>(d.attributes.turn_kind()),
                               static_cast<uint32_t>(d.attributes.side()), circle->keeps_right);
    phrase = std::move(circle);
  }
  // Without options the default value of the field applies.
  phrase->angle_mode = in_.options == nullptr ? directions::Options::default_instance().field_25()
                                              : in_.options->field_25();
  // Set here because ChoosePhrase returns this phrase as it is, without its finish step.
  phrase->maneuver = d.attributes;
  return phrase;
}

// Picks the class by the kind of the plan's first draft and fills it with that draft's names and
// the road followed at the end of the plan before. Plan 0 is dealt with first because everything
// after it reads plan k - 1. Each path below sets the maneuver attributes, either through finish
// or in ChooseTrafficCircle.
std::unique_ptr<StepPhrase> PathDescriber::ChoosePhrase(int32_t k) {
  if (k == 0) return ChooseDeparture();
  ExpandedPath& path = *in_.path;
  const StepPlan& plan = *plans_[static_cast<size_t>(k)];
  const StepPlan& before = *plans_[static_cast<size_t>(k) - 1];
  const ManeuverDraft& d = *plan.drafts.front();
  const RoadNameSet& previous = before.drafts.back()->followed_names;
  const Localizer* localizer = in_.localizer;
  const int kind = static_cast<int>(d.attributes.maneuver());
  const int severity = static_cast<int>(d.attributes.turn_kind());
  const DraftCursor cursor{k, 0};
  const DraftCursor end = EndCursor(plans_);
  // Looks at the last segment before the maneuver, whose far end is where the maneuver takes
  // place. Leaves the set empty when that segment is outside the path.
  auto cross_road_before = [&](RoadNameSet* out) {
    const int32_t j = before.end_segment - 1;
    if (InPath(j)) ChooseCrossRoad(path.At(j), in_.name_cache, out);
  };
  auto finish = [&](std::unique_ptr<StepPhrase> phrase) {
    phrase->maneuver = d.attributes;
    return phrase;
  };
  // The fallback for unknown kinds, for turns with a severity outside 1 to 4 and for merges onto a
  // road with no name to show.
  auto straight = [&]() {
    auto phrase = std::make_unique<StraightPhrase>(localizer, d.exit_signs);
    phrase->from_roads = previous;
    phrase->onto_roads = d.onto_names;
    phrase->intersecting = d.intersecting;
    return finish(std::move(phrase));
  };

  // Tested before the kind, so a lone draft marked as a name change is worded as one whatever its
  // maneuver is, unless its change kind is 1.
  if (plan.drafts.size() == 1 && d.attributes.name_change() &&
      static_cast<int>(d.attributes.name_change_kind()) != 1) {
    auto phrase = std::make_unique<NameChangePhrase>(localizer, d.exit_signs);
    phrase->from_roads = previous;
    phrase->onto_roads = d.onto_names;
    phrase->intersecting = d.intersecting;
    phrase->plain_wording = HasExitNumbers(localizer, previous);
    return finish(std::move(phrase));
  }
  // The class flag of keep and ramp phrases whose step ends by merging.
  const bool merges = EndsInMerge(plan);
  switch (kind) {
    case kKindTurn:
      // Severities 1 to 3 are worded as turns and 4 as keeping to a side; the rest, such as 0, as
      // going straight.
      if (severity >= 1 && severity <= 3) {
        auto phrase = std::make_unique<TurnPhrase>(localizer, d.exit_signs);
        phrase->from_roads = previous;
        phrase->onto_roads = d.onto_names;
        phrase->intersecting = d.intersecting;
        // A road without a name to show cannot be turned "onto", so the sentence is given the
        // cross road at the turn and names found further ahead.
        if (d.onto_names.IsEmptyForDisplay()) {
          cross_road_before(&phrase->cross_roads);
          LookAheadForNames(plans_, path, cursor, end, &phrase->toward_roads);
        }
        return finish(std::move(phrase));
      }
      if (severity == 4) return finish(MakeKeep(k, false, merges));
      return straight();
    case kKindUTurn: {
      auto phrase = std::make_unique<UTurnPhrase>(localizer, d.exit_signs);
      cross_road_before(&phrase->cross_road);
      // Takes the road followed after the turn, where the other phrases take onto_names.
      phrase->onto_roads = d.followed_names;
      phrase->intersecting = d.intersecting;
      // Asks about the plan before, whose road the U-turn starts from.
      phrase->traffic_keeps_right = CountryFlagOfPathSegment(plans_, path, k - 1);
      return finish(std::move(phrase));
    }
    case kKindOnRamp:
    case kKindOffRamp:
      return finish(MakeRamp(k, merges));
    case kKindFork:
      return finish(MakeKeep(k, true, merges));
    case kKindMerge: {
      if (d.onto_names.IsEmptyForDisplay()) return straight();
      auto phrase = std::make_unique<MergePhrase>(localizer, d.exit_signs);
      phrase->onto_roads = d.onto_names;
      return finish(std::move(phrase));
    }
    case kKindEnterCircle:
    case kKindExitCircle:
    case kKindCircle:
      return ChooseTrafficCircle(k);
    case kKindFerry:
    case kKindTrain: {
      auto phrase = std::make_unique<FerryPhrase>(localizer, d.exit_signs);
      phrase->ferry = kind == kKindFerry;
      // Taken from the last draft, while other phrases use the first, so a crossing of several
      // drafts gets the names it ends with.
      phrase->line_names = plan.drafts.back()->onto_names;
      if (InPath(plan.end_segment)) {
        phrase->destination = SegmentFeatureName(path.At(plan.end_segment));
        // A feature name found both before and after the crossing does not tell where it leads, so
        // it is dropped.
        if (InPath(plan.first_segment - 1) &&
            phrase->destination == SegmentFeatureName(path.At(plan.first_segment - 1))) {
          phrase->destination.clear();
        }
      }
      if (phrase->ferry) {
        for (const RoadName* name : phrase->line_names.DisplayNameList(localizer, nullptr)) {
          // Lower-cased so that "Ferry" and "FERRY" both match; letters outside ASCII do not
          // matter for this word. One name with the word is enough.
          std::string lower = name->text();
          for (char& ch : lower) ch = ascii_tolower(static_cast<unsigned char>(ch));
          if (lower.find("ferry") != std::string::npos) {
            phrase->name_says_ferry = true;
          }
        }
      }
      return finish(std::move(phrase));
    }
    default:
      return straight();
  }
}

// Needs k to be at least 1, as it reads the plan before. The maneuver attributes are left to the
// caller, which adds them through finish.
std::unique_ptr<StepPhrase> PathDescriber::MakeKeep(int32_t k, bool fork, bool merges) {
  const StepPlan& plan = *plans_[static_cast<size_t>(k)];
  const ManeuverDraft& d = *plan.drafts.front();
  auto phrase = std::make_unique<KeepPhrase>(in_.localizer, d.exit_signs);
  phrase->fork = fork;
  phrase->from_roads = plans_[static_cast<size_t>(k) - 1]->drafts.back()->followed_names;
  phrase->on_roads = d.onto_names;
  const DraftCursor end = EndCursor(plans_);
  const DraftCursor next = NextDraftWithoutFeature17(plans_, DraftCursor{k, 0}, end);
  // Stays empty when no further draft qualifies, since the end cursor must not be looked up.
  if (next != end) phrase->next_roads = DraftAt(plans_, next).onto_names;
  phrase->merge = merges;
  return phrase;
}

// An interchange comes before the split into on and off ramps and returns early, so the shared
// ramp fields at the end are not filled for it. As with MakeKeep, k must be at least 1 and the
// caller adds the attributes.
std::unique_ptr<StepPhrase> PathDescriber::MakeRamp(int32_t k, bool merges) {
  ExpandedPath& path = *in_.path;
  const StepPlan& plan = *plans_[static_cast<size_t>(k)];
  const ManeuverDraft& d = *plan.drafts.front();
  const int kind = static_cast<int>(d.attributes.maneuver());
  const int severity = static_cast<int>(d.attributes.turn_kind());
  const DraftCursor cursor{k, 0};
  const DraftCursor end = EndCursor(plans_);
  const DraftCursor next = NextDraftWithoutFeature17(plans_, cursor, end);
  if ((d.attributes.maneuver_flags() & kManeuverInterchange) != 0) {
    std::vector<DraftSigns> drafts;
    // Gathers the signs of this draft and those after it up to the next one without note 17, also
    // across plan borders, so that one sentence can show them together.
    for (DraftCursor c = cursor; c != next; c = NextCursor(plans_, c)) {
      const ManeuverDraft& each = DraftAt(plans_, c);
      // Holds pointers into the drafts, not copies, so the plans must stay unchanged until the
      // sets are combined.
      drafts.push_back(DraftSigns{&each.exit_signs, &each.companion_signs.names()});
    }
    SignSet signs;
    CombineDraftSignSets(drafts, &signs);
    auto phrase = std::make_unique<InterchangePhrase>(in_.localizer, signs);
    phrase->interchange_names = d.followed_names;
    phrase->named = HasExitNumbers(in_.localizer, d.followed_names);
    return phrase;
  }
  std::unique_ptr<ExitPhraseBase> phrase;
  if (kind == kKindOffRamp) {
    auto off = std::make_unique<OffRampPhrase>(in_.localizer, d.exit_signs);
    off->take_exit_wording = merges;
    off->stays_on = d.followed_names.SameNames(
        in_.localizer, plans_[static_cast<size_t>(k) - 1]->drafts.back()->followed_names);
    off->exit_numbers_known = HasExitNumbers(in_.localizer, d.followed_names);
    const std::string country =
        InPath(d.maneuver_segment) ? path.At(d.maneuver_segment).GetCountryCode() : std::string();
    // The length test is needed because find also succeeds for an empty code, at position 0, and
    // for single letters.
    off->junction_style = country.size() == 2 && std::string_view("GB,IE").find(country) !=
                                                     std::string_view::npos;
    phrase = std::move(off);
  } else {
    auto on = std::make_unique<OnRampPhrase>(in_.localizer, d.exit_signs);
    on->intersecting = d.intersecting;
    on->merge = merges;
    phrase = std::move(on);
  }
  phrase->first_roads = d.followed_names;
  // Prefers the road beyond the ramp; when no later draft qualifies, the ramp's own onto names
  // serve as the target.
  phrase->target_roads = next != end ? DraftAt(plans_, next).onto_names : d.onto_names;
  // The side is left out when the ramp lies on the side traffic keeps to, so a ramp on the right
  // goes without one where traffic keeps right. On-ramps with a severity other than 0 or 4 keep
  // the default of the phrase.
  if (kind == kKindOffRamp || severity == 0 || severity == 4) {
    const bool keeps_right = CountryFlagOfPathSegment(plans_, path, k - 1);
    phrase->no_side = static_cast<int>(d.attributes.side()) ==
                      (keeps_right ? kTurnSideRight : kTurnSideLeft);
  }
  return phrase;
}

}  // namespace zud
