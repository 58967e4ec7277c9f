// The phrases of ordinary intersections and of the start of a route: turns, U-turns, going
// straight, name changes and departures. Each chooses one message from the argument texts
// that are present (road lists, intersection lists, landmark elements) and fills it.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_BASIC_PHRASES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_BASIC_PHRASES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/routing/describer/step_phrase.h"

namespace zud {

class TurnPhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverTurn; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // The at, onto (or stay), cross and plain forms only; never toward.
  void ShortText(const RenderRequest& request, std::string* out) override;
  void PostProcess(std::string* out) override;
  uint32_t TurnCount(const uint32_t* /*argument*/) const override { return 2; }
  // Toward roads go to the second line when present, else the onto roads when the turn has
  // intersecting roads or a landmark.
  void PrepareMultiline() override;
  std::string SubLineText(const RenderRequest& request) const override;

  RoadNameSet from_roads;
  RoadNameSet onto_roads;
  bool onto_on_second_line = false;
  RoadNameSet cross_roads;
  RoadNameSet toward_roads;
  bool toward_on_second_line = false;
  IntersectionSet intersecting;
  uint32_t second_line_count = 0;
  // Selects the end-of-road wording; nothing sets it.
  bool end_of_road = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;

 private:
  // The column of the turn tables (severity group and side), or -1 for no sentence.
  int Column() const;
};

class UTurnPhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverUTurn; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // 1 (left) where traffic keeps to the right, else 2.
  uint32_t Side() const override { return traffic_keeps_right ? kTurnSideLeft : kTurnSideRight; }
  uint32_t TurnCount(const uint32_t* /*argument*/) const override { return 2; }
  void DecorateTurnTag(std::string* out) const override;

  RoadNameSet cross_road;
  RoadNameSet onto_roads;
  IntersectionSet intersecting;
  bool traffic_keeps_right = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
  bool DecoratesAfterMarkup() const override { return true; }
};

class StraightPhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverStraight; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // Toggles the onto roads onto the second line (when there are any).
  void PrepareMultiline() override;
  std::string SubLineText(const RenderRequest& request) const override;

  RoadNameSet from_roads;
  RoadNameSet onto_roads;
  IntersectionSet intersecting;
  bool onto_on_second_line = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

class NameChangePhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverNameChange; }
  void LongText(const RenderRequest& request, std::string* out) override;

  RoadNameSet from_roads;
  RoadNameSet onto_roads;
  IntersectionSet intersecting;
  // Words even a turning name change as "Continue onto".
  bool plain_wording = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

class DepartPhrase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  uint32_t ManeuverType() const override { return kManeuverDepart; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // Moves the heading and the start road to the second line when the sentence has a
  // destination part.
  void PrepareMultiline() override;
  std::string SubLineText(const RenderRequest& request) const override;

  RoadNameSet start_roads;
  RoadNameSet toward_roads;
  bool heading_known = false;
  bool road_on_second_line = false;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_BASIC_PHRASES_H_
