// The phrases of multi-lane roads and motorway junctions: keeping to one side or on a road
// (forks included), merging, and following the signs of an interchange. Keep and interchange
// sentences name the step's signs themselves, so their steps show no signpost.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_JUNCTION_PHRASES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_JUNCTION_PHRASES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/routing/describer/step_phrase.h"

namespace zud {

class KeepPhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override {
    return fork ? kManeuverFork : static_cast<uint32_t>(kManeuverTurn);
  }
  void LongText(const RenderRequest& request, std::string* out) override;
  // Names neither signs nor merge targets, except "Follow signs for" without a side.
  void ShortText(const RenderRequest& request, std::string* out) override;
  bool HasSignpost() const override { return false; }
  // 1 without a side, else whether the second word of the record is positive.
  uint32_t TurnCount(const uint32_t* argument) const override;

  RoadNameSet from_roads;
  RoadNameSet on_roads;
  // The merge target when `merge` is set, else the destination.
  RoadNameSet next_roads;
  bool fork = false;
  bool ramp = false;
  bool merge = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

class MergePhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverMerge; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // Whether the first and third words of the record differ.
  uint32_t TurnCount(const uint32_t* argument) const override;

  RoadNameSet onto_roads;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

class InterchangePhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverOffRamp; }
  void LongText(const RenderRequest& request, std::string* out) override;
  bool HasSignpost() const override { return false; }
  uint32_t TurnCount(const uint32_t* /*argument*/) const override { return 1; }

  RoadNameSet interchange_names;
  // The names are shown only when this is set.
  bool named = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_JUNCTION_PHRASES_H_
