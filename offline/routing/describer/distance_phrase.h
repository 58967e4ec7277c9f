// Distance sentences of spoken guidance ("Continue on Main St for 2 miles"): the step's length
// rounded to a speakable figure, one of twenty localized ICU message patterns chosen by unit and
// by whether a road name is known, filled by ICU's message formatting in the localizer's locale.
//
// The rounding tables and the pattern table are built once per process (safe from any thread)
// and read-only afterwards; DescribeDistanceWithRoads runs on the request's thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_DISTANCE_PHRASE_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_DISTANCE_PHRASE_H_

#include <cstdint>
#include <string>

#include "offline/routing/describer/guidance_event.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/render_request.h"
#include "proto/client/distance_rules.h"

namespace zud {

// What a distance sentence is made with; nothing is owned.
struct DistancePhraseContext {
  // The request of the guidance texts; its flag byte enables distance sentences.
  RenderRequest request;
  const Localizer* localizer = nullptr;
  const DistanceRuleTable* rounding = nullptr;
};

// The imperial rules for units value 1, the metric rules for every other value: the same rule
// as the formatting context of the phrases, so guidance and step texts agree.
const DistanceRuleTable& DistanceRulesForUnitsMode(int units_mode);

// The message id of the distance sentence of `unit`, with or without a road name.
int32_t DistanceSentenceId(DistancePhraseUnit unit, bool with_road_name);

// The distance sentence of the record's step; the empty text when distance sentences are off,
// the record has no phrase, or the pattern is missing or not a valid ICU message pattern. A
// step with a greeting text gives that text unchanged.
std::string DescribeDistanceWithRoads(const DistancePhraseContext& context,
                                      const PhraseRecord& record);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_DISTANCE_PHRASE_H_
