// The phrases of steps that are not turns: boarding a ferry or a car train, the destination
// step, and the notice that a route enters or leaves a toll zone (a Phrase of its own, built by
// the step notes, with a distance formatted in the response's units).
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TRAVEL_PHRASES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TRAVEL_PHRASES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/routing/describer/formatting_context.h"
#include "offline/routing/describer/step_phrase.h"

namespace zud {

constexpr uint32_t kManeuverFerry = 13;
constexpr uint32_t kManeuverFerryTrain = 14;

class FerryPhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return ferry ? kManeuverFerry : kManeuverFerryTrain; }
  void LongText(const RenderRequest& request, std::string* out) override;
  void ShortText(const RenderRequest& request, std::string* out) override;

  RoadNameSet line_names;
  bool ferry = false;
  // A line name holds the word "ferry", so the sentence does not add it.
  bool name_says_ferry = false;
  // The landing place (plain text); empty when it is the place of departure.
  std::string destination;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

// The destination step. Its ids lie outside every built-in catalog, so its texts are English.
class ArrivalPhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverDestination; }
  // Message 25630, whose English wording is empty.
  void LongText(const RenderRequest& request, std::string* out) override;
  void ShortText(const RenderRequest& request, std::string* out) override;
  void ApproachText(const RenderRequest& request, std::string* out) override;
  void ArrivalText(const RenderRequest& request, std::string* out) override;
  void GreetingText(const RenderRequest& request, std::string* out) override;
};

class TollZonePhrase : public Phrase {
 public:
  using Phrase::Phrase;

  // "Entering toll zone in DIST at AT" and its shorter forms; DIST needs a distance of 1 m or
  // more (in the request's formatting context; metric without a number formatter when the
  // request has none).
  void LongText(const RenderRequest& request, std::string* out) override;
  // Replaces *out by the sentence in form 0 with the request's context, variant and flag.
  void RenderText(const RenderRequest& request, std::string* out);

  bool entering = false;
  int32_t distance = 0;
  RoadNameSet at_roads;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TRAVEL_PHRASES_H_
