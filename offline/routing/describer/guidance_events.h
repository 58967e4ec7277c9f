// GuidanceEventBuilder: the guidance events of one path. Every step gives a prepare, an action
// and a follow-up event with fixed timing numbers; events of some maneuver types are dropped or
// lose their text, a maneuver that follows closely on another is announced with it ("..., then
// ..."), off-ramps after long stretches are announced early and traffic-circle exits get their
// share of the circle. Runs on the request's thread over phrases whose texts are rendered.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENTS_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENTS_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "offline/routing/describer/distance_phrase.h"
#include "offline/routing/describer/guidance_event.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/step_phrase.h"

namespace zud {

// The maneuver types the events distinguish beyond those of step_phrase.h.
constexpr uint32_t kManeuverCircleExit = 10;
constexpr uint32_t kManeuverTrafficCircle = 11;

class GuidanceEventBuilder {
 public:
  // Replaces *out by the events of the path, in step order. `countries` are the country codes
  // the path passes.
  void Build(const std::set<std::string>& countries, std::vector<PhraseRecord>* out) const;

  // The phrases of the path in step order (entries may be null); not owned.
  const std::vector<StepPhrase*>* steps = nullptr;
  // For the "then" joins; the distance sentences use the context's own.
  const Localizer* localizer = nullptr;
  // The distance of the action event of every step but the last, and the departure's
  // short-step threshold.
  int32_t action_distance = 100;
  // The follow-up events' distance sentences.
  DistancePhraseContext distance_context;
};

// 30 (destination) without a phrase; a turn of turn type 4 counts as a fork.
uint32_t EffectiveManeuverType(const StepPhrase* phrase);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENTS_H_
