/*
 * Builds the ordered list of guidance events for a path from its step phrases. Build first emits
 * prepare, action and follow-up events step by step, then edits that list in several passes that
 * join, retime, drop, add and blank events. The joining and retiming passes recognise a situation
 * by the kinds of neighbouring events, so they must run before the pass that removes actions.
 * Records point to the phrases without owning them, so the phrases must outlive the list.
 */
#include "offline/routing/describer/guidance_events.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

#include "offline/routing/describer/message_format.h"
#include "offline/routing/describer/step_markup.h"

namespace zud {
namespace {

constexpr int32_t kMessageThen = 4245;

// Nearest whole number, halves away from zero; saturated to int32, NaN as 0.
int32_t RoundToInt(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  // Clamped before the cast, because converting an out-of-range double to int32_t is undefined.
  return static_cast<int32_t>(std::clamp(std::round(value), kMin, kMax));
}

int32_t StepMeters(const StepPhrase* phrase) {
  return phrase != nullptr ? RoundToInt(phrase->distance) : 0;
}
int32_t StepSeconds(const StepPhrase* phrase) {
  return phrase != nullptr ? RoundToInt(phrase->duration) : 0;
}

uint32_t RawManeuverType(const StepPhrase* phrase) {
  return phrase != nullptr ? phrase->ManeuverType() : kManeuverDestination;
}

// For turns only type 4 is kept, the one EffectiveManeuverType treats as a fork; the rest become
// 0. Other maneuvers keep their turn type.
uint32_t EffectiveTurnType(const StepPhrase& phrase) {
  const uint32_t turn_type = phrase.TurnType();
  return phrase.ManeuverType() == kManeuverTurn && turn_type != 4 ? 0 : turn_type;
}

uint32_t EffectiveType(const PhraseRecord& event) { return EffectiveManeuverType(event.phrase); }

// The simple markup of the guidance variant; the renderer leaves it empty when it equals the
// full one.
const std::string& ShortGuidanceText(const StepPhrase& phrase) {
  const std::string& short_text = phrase.texts[StepPhrase::kSpokenShortMarkup];
  return short_text.empty() ? phrase.texts[StepPhrase::kSpokenMarkup] : short_text;
}

void SetText(PhraseRecord* event, std::string text) {
  event->has_text = !text.empty();
  event->text = std::move(text);
}

// Unlike SetText with an empty string, this leaves has_text true, so the event carries an explicit
// empty text.
void ClearText(PhraseRecord* event) {
  event->text.clear();
  event->has_text = true;
}

// Either limit is enough: 500 m covered in 25 s is short. A departure is judged more strictly on
// time: 100 m in 15 s is not short with an action_distance of 50, but would be after a turn. A
// null phrase measures 0 and so counts as short.
bool IsShortStep(const PhraseRecord& event, int32_t action_distance) {
  const int32_t seconds = StepSeconds(event.phrase);
  const int32_t meters = StepMeters(event.phrase);
  if (EffectiveType(event) == kManeuverDepart) {
    return seconds <= 10 || meters <= action_distance;
  }
  return meters <= 200 || seconds <= 30;
}

bool IsOneOf(uint32_t type, std::initializer_list<uint32_t> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

// A null phrase counts as a destination, so code that has seen another type here may dereference
// the phrase.
uint32_t EffectiveManeuverType(const StepPhrase* phrase) {
  if (phrase == nullptr) return kManeuverDestination;
  const uint32_t type = phrase->ManeuverType();
  if (type == kManeuverTurn && phrase->TurnType() == 4) return kManeuverFork;
  return type;
}

void GuidanceEventBuilder::Build(const std::set<std::string>& countries,
                                 std::vector<PhraseRecord>* out) const {
  out->clear();
  if (steps == nullptr || steps->empty()) return;
  const std::vector<StepPhrase*>& path = *steps;
  const bool japan = countries.count("JP") != 0;

  // Three events per step.
  for (size_t i = 0; i < path.size(); ++i) {
    StepPhrase* phrase = path[i];
    const bool last = i + 1 == path.size();
    const uint32_t type = EffectiveManeuverType(phrase);
    PhraseRecord base;
    base.phrase = phrase;
    base.step_index = static_cast<int32_t>(i);

    // Steps of these two types start with their action event, so the passes below that look for a
    // prepare event do not touch the step before them.
    if (type != kManeuverDepart && type != kManeuverCircleExit) {
      PhraseRecord prepare = base;
      prepare.distance = 200;
      prepare.time = 30;
      prepare.kind = kGuidancePrepare;
      // For these types the event is still emitted, but with has_text false.
      if (phrase != nullptr && !IsOneOf(type, {kManeuverOnRamp, kManeuverOffRamp, kManeuverFork,
                                               kManeuverTrafficCircle})) {
        const std::string& approach = phrase->texts[StepPhrase::kApproachText];
        SetText(&prepare, approach.empty() ? ShortGuidanceText(*phrase) : approach);
      }
      out->push_back(std::move(prepare));
    }

    // A traffic circle gets no action event unless it ends the path. Its follow-up then comes
    // right after its prepare event, so the joining pass cannot start from a circle.
    if (last || RawManeuverType(phrase) != kManeuverTrafficCircle) {
      PhraseRecord action = base;
      action.distance = last ? 60 : action_distance;
      action.time = 10;
      action.kind = kGuidanceAction;
      std::string text;
      if (phrase != nullptr) {
        const std::string& greeting = phrase->texts[StepPhrase::kGreetingText];
        const std::string& arrival = phrase->texts[StepPhrase::kArrivalText];
        text = phrase->ManeuverType() == kManeuverDestination && !greeting.empty() ? greeting
                                                                                  : arrival;
        if (IsOneOf(type, {kManeuverOnRamp, kManeuverOffRamp, kManeuverFork,
                           kManeuverCircleExit})) {
          text = ShortGuidanceText(*phrase);
        }
      }
      if (type == kManeuverDestination) action.time = 0;
      // The phrase is non-null here, since a null one has the destination type. The average speed
      // over the previous step decides: 50 m in 10 s is 5 m/s, so the text is dropped and the
      // event moves to 30 m and 6 s; 100 m in 10 s changes nothing.
      if (type == kManeuverTurn && japan && i > 0 && EffectiveTurnType(*phrase) <= 3) {
        const int32_t seconds = StepSeconds(path[i - 1]);
        const int32_t meters = StepMeters(path[i - 1]);
        const double speed = seconds > 0 ? static_cast<double>(meters) / seconds : 0.0;
        if (seconds > 0 && speed > 0.0 && speed <= 6.0) {
          text.clear();
          action.time = 6;
          action.distance = 30;
        }
      }
      SetText(&action, std::move(text));
      out->push_back(std::move(action));
    }

    if (!last) {
      PhraseRecord follow_up = base;
      follow_up.distance = 99;
      follow_up.time = 0;
      follow_up.offset = 100;
      follow_up.kind = kGuidanceFollowUp;
      SetText(&follow_up, DescribeDistanceWithRoads(distance_context, follow_up));
      out->push_back(std::move(follow_up));
    }
  }

  // A maneuver right after a short step is announced with the one before it.
  for (size_t i = 2; i < out->size();) {
    // q and p are the action and follow-up of one step, r the prepare event of the next. After an
    // erase i stays put, because the following event has moved into its place.
    PhraseRecord& r = (*out)[i];
    PhraseRecord& p = (*out)[i - 1];
    PhraseRecord& q = (*out)[i - 2];
    if (r.kind != kGuidancePrepare || p.kind != kGuidanceFollowUp ||
        q.kind != kGuidanceAction || !IsShortStep(q, action_distance) ||
        EffectiveType(r) == kManeuverTrafficCircle) {
      ++i;
      continue;
    }
    ClearText(&p);
    // A fork or merge that does not follow a ramp loses its prepare event without being joined to
    // q.
    if (IsOneOf(EffectiveType(r), {kManeuverFork, kManeuverMerge}) &&
        !IsOneOf(EffectiveType(p), {kManeuverOnRamp, kManeuverOffRamp})) {
      out->erase(out->begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Set even when there is no text to add. The flag later protects q from removal if it is a
    // name change or merge.
    q.joined = true;
    const std::string then_text = r.phrase != nullptr ? ShortGuidanceText(*r.phrase) : "";
    if (!then_text.empty()) {
      std::string first;
      // q may have no text of its own, as after the slow-turn case above, so its spoken markup
      // stands in. In a chain of short steps each text names two maneuvers: A then B, B then C.
      if (q.has_text) {
        first = q.text;
      } else if (q.phrase != nullptr) {
        first = q.phrase->texts[StepPhrase::kSpokenMarkup];
      }
      q.text = FormatMessage(LocalizedMessage(localizer, kMessageThen), {first, then_text});
      q.has_text = true;
    }
    out->erase(out->begin() + static_cast<std::ptrdiff_t>(i));
  }

  // A maneuver after a step shorter than the prepare distance is prepared over that step.
  for (size_t i = 1; i < out->size(); ++i) {
    PhraseRecord& e = (*out)[i];
    PhraseRecord& f = (*out)[i - 1];
    if (e.kind != kGuidancePrepare || f.kind != kGuidanceFollowUp) continue;
    const int32_t meters = StepMeters(f.phrase);
    // After a 500 m step the prepare distance becomes 499 and the follow-up goes silent; from 800
    // m on both keep their values.
    if (meters <= 799) {
      e.distance = meters - 1;
      ClearText(&f);
    }
  }

  // Name changes and merges are not announced on their own.
  out->erase(std::remove_if(out->begin(), out->end(),
                            [](const PhraseRecord& event) {
                              // A joined event stays because its text may also announce the next
                              // maneuver, whose prepare event is already gone.
                              return event.kind == kGuidanceAction && !event.joined &&
                                     IsOneOf(EffectiveType(event),
                                             {kManeuverNameChange, kManeuverMerge});
                            }),
             out->end());

  // An off-ramp after a long stretch is also announced early.
  for (size_t i = 0; i < out->size(); ++i) {
    const PhraseRecord& e = (*out)[i];
    if (e.kind != kGuidancePrepare || EffectiveType(e) != kManeuverOffRamp || e.step_index < 1) {
      continue;
    }
    const StepPhrase* previous = path[static_cast<size_t>(e.step_index) - 1];
    // Written as a negation so that a NaN distance is skipped too.
    if (previous == nullptr || !(previous->distance > 2600.0)) continue;
    PhraseRecord early;
    early.distance = 200;
    early.time = 30;
    early.offset = -2400;
    early.kind = kGuidancePrepare;
    early.phrase = e.phrase;
    early.step_index = e.step_index;
    // Inserting invalidates e, so its phrase and step index are copied beforehand and e is not
    // used afterwards.
    out->insert(out->begin() + static_cast<std::ptrdiff_t>(i), std::move(early));
    // Steps over the prepare event that has just moved one place on; without this the loop would
    // meet it again and insert without end.
    ++i;
  }

  for (PhraseRecord& event : *out) {
    if (event.kind == kGuidanceFollowUp && EffectiveType(event) == kManeuverTrafficCircle) {
      ClearText(&event);
    }
  }

  // A circle's exit gets the circle's length and time shared by its exits.
  const StepPhrase* circle = nullptr;
  for (PhraseRecord& event : *out) {
    // Skipping a zero count keeps the division below valid, and a circle's phrase is non-null
    // because null has the destination type.
    if (event.kind == kGuidancePrepare && EffectiveType(event) == kManeuverTrafficCircle &&
        event.phrase->maneuver.field_7() != 0) {
      circle = event.phrase;
    } else if (circle != nullptr && event.kind == kGuidanceAction &&
               EffectiveType(event) == kManeuverCircleExit) {
      const int32_t exits = circle->maneuver.field_7();
      const int32_t meters = StepMeters(circle);
      const int32_t seconds = StepSeconds(circle);
      // Integer division, widened so that a negative count cannot overflow.
      const auto share = [exits](int32_t value) {
        const int64_t shared = static_cast<int64_t>(value) / exits;
        return static_cast<int32_t>(std::clamp<int64_t>(shared, INT32_MIN, INT32_MAX));
      };
      // A circle of 120 m and 18 s with 3 exits gives its exit 40 m, or action_distance if that is
      // less, and 6 s. Resetting circle afterwards lets one circle serve one exit.
      event.distance = std::min(share(meters), action_distance);
      event.time = std::min(share(seconds), 10);
      circle = nullptr;
    }
  }
}

}  // namespace zud
