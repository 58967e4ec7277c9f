// The phrases of traffic circles: one step through a whole circle, or an entry step and an
// exit step. In the United States and its territories the sentences say "traffic circle",
// elsewhere "roundabout"; a named circle is called by its name. Exits are counted by
// ordinals; the road or ramp taken and the destination signs are named, so no signpost.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_CIRCLE_PHRASES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_CIRCLE_PHRASES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "offline/routing/describer/step_phrase.h"

namespace zud {

// Whether `country_code` is one of "US", "PR" and "VI" (exactly; case matters).
bool UsesTrafficCircleNaming(std::string_view country_code);

// The exit angle in degrees of a circle left at `severity`: 180 straight through (or none),
// 135/225 slight, 90/270 normal, 45/315 sharp, 360 full circle, 361 anything else. Of each
// pair the first is taken when "side is right" and "traffic keeps right" agree.
int32_t TrafficCircleExitAngle(uint32_t severity, uint32_t side, bool traffic_keeps_right);

class TrafficCircleBase : public StepPhrase {
 public:
  TrafficCircleBase(const Localizer* localizer, const SignSet& signs,
                    std::string_view country_code);

  bool HasSignpost() const override { return false; }

  // The step reports its exit angle: turn type 0, the side of the traffic, a turn element.
  bool angle_mode = false;
  bool us_naming;

 protected:
  // The signs without the toward flag when there are any, else the road list of `roads`.
  std::string RampText(const RenderRequest& request, const RoadNameSet& roads) const;
  // The toward signs, when there are any.
  std::string TowardSigns(const RenderRequest& request) const;
};

class TrafficCirclePhrase : public TrafficCircleBase {
 public:
  using TrafficCircleBase::TrafficCircleBase;

  uint32_t ManeuverType() const override { return kManeuverCircle; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // Never names the circle, the ramp or two things at once.
  void ShortText(const RenderRequest& request, std::string* out) override;
  // 0 in angle mode; else the severity, 6 for none.
  uint32_t TurnType() const override;
  // In angle mode the side traffic keeps to: 2 right, 1 left.
  uint32_t Side() const override;
  bool HasExitAngle() const override { return angle_mode; }
  void MarkupTurnTag(std::string* out) const override;
  // Moves the exit roads to the second line (when there are any).
  void PrepareMultiline() override;
  std::string SubLineText(const RenderRequest& request) const override;

  RoadNameSet from_roads;
  RoadNameSet circle_name;
  RoadNameSet exit_roads;
  bool onto_on_second_line = false;
  // The exit leads onto a ramp.
  bool ramp = false;
  bool keeps_right = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

class EnterTrafficCirclePhrase : public TrafficCircleBase {
 public:
  using TrafficCircleBase::TrafficCircleBase;

  uint32_t ManeuverType() const override { return kManeuverEnterCircle; }
  void LongText(const RenderRequest& request, std::string* out) override;

  RoadNameSet circle;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

class ExitTrafficCirclePhrase : public TrafficCircleBase {
 public:
  using TrafficCircleBase::TrafficCircleBase;

  uint32_t ManeuverType() const override { return kManeuverExitCircle; }
  void LongText(const RenderRequest& request, std::string* out) override;
  void ShortText(const RenderRequest& request, std::string* out) override;
  void MarkupTurnTag(std::string* out) const override;

  RoadNameSet exit_roads;
  bool ramp = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_CIRCLE_PHRASES_H_
