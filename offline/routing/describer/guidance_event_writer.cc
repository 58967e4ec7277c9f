/*
 * Copies guidance records into the step messages of a path and chooses the icon code of each
 * maneuver. WriteGuidanceEvents finds a record's step by its index over all step groups, strips
 * the markup from the text and sets the numbers that are not zero. GuidanceIconCode maps maneuver,
 * side and turn type to a code, with -1 meaning that no code is written. GuidanceEventsAllowed is
 * a separate check on the configuration, which the writer does not make itself.
 */
#include "offline/routing/describer/guidance_event_writer.h"

#include <string>

#include "offline/routing/describer/step_markup.h"
#include "offline/routing/describer/travel_phrases.h"

namespace zud {
namespace {

using lumo_velkin::directions::GuidanceEventProto;
using lumo_velkin::directions::Step;

// Icons by side (left, right, other) of ramps, exits and forks.
int32_t BySide(uint32_t side, int32_t left, int32_t right, int32_t other) {
  return side == kTurnSideLeft ? left : side == kTurnSideRight ? right : other;
}

int32_t TurnIcon(uint32_t side, uint32_t turn_type) {
  // Turn types 0 to 4 on the left, then on the right.
  static constexpr int32_t kIcons[2][5] = {{11, 9, 11, 13, 23}, {12, 10, 12, 14, 24}};
  // The table index is valid only within these bounds. Right with type 3 gives 14; type 4 gives 23
  // or 24, the codes a fork gets too.
  if ((side != kTurnSideLeft && side != kTurnSideRight) || turn_type > 4) return -1;
  return kIcons[side == kTurnSideRight ? 1 : 0][turn_type];
}

Step* StepAt(lumo_velkin::directions::Path* path, int32_t index) {
  if (index < 0) return nullptr;
  for (auto& group : *path->mutable_step_group()) {
    if (index < group.step_size()) return group.mutable_step(index);
    // With groups of 3 and 2 steps, index 4 becomes 1 in the second group, and index 5 runs out of
    // groups and gives null.
    index -= group.step_size();
  }
  return nullptr;
}

}  // namespace

bool GuidanceEventsAllowed(const corvid::PDataDescriberConfig& config,
                           const std::set<std::string>& countries) {
  const std::string& list = config.supported_regions();
  if (list == "ALL") return true;
  // An empty country set passes with any list; otherwise one country not found in the list is
  // enough to refuse.
  for (const std::string& country : countries) {
    if (list.find(country) == std::string::npos) return false;
  }
  return true;
}

int32_t GuidanceIconCode(const StepPhrase& phrase) {
  const uint32_t side = phrase.Side();
  switch (phrase.ManeuverType()) {
    case kManeuverDepart:
      // The heading is itself the code, so departures use 1 to 8.
      return phrase.heading >= 1 && phrase.heading <= 8 ? static_cast<int32_t>(phrase.heading)
                                                        : -1;
    case kManeuverNameChange:
      return 42;
    case kManeuverTurn:
      return TurnIcon(side, phrase.TurnType());
    case kManeuverUTurn:
      return 37;
    case kManeuverOnRamp:
      return BySide(side, 17, 18, 19);
    case kManeuverOffRamp:
      return phrase.IsTakeExitWording() ? BySide(side, 38, 39, 40) : BySide(side, 20, 21, 22);
    case kManeuverFork:
      return BySide(side, 23, 24, 25);
    case kManeuverMerge:
      return 41;
    case kManeuverEnterCircle:
      return 26;
    case kManeuverExitCircle:
      return 33;
    case kManeuverCircle: {
      const int32_t exits = phrase.maneuver.field_7();
      // Three exits give 29; a count of 0 or above 5 has no icon.
      return exits >= 1 && exits <= 5 ? 26 + exits : -1;
    }
    case kManeuverStraight:
      return 34;
    case kManeuverFerry:
      return 35;
    case kManeuverFerryTrain:
      return 36;
    default:
      return -1;
  }
}

void WriteGuidanceEvents(const std::vector<PhraseRecord>& records,
                         lumo_velkin::directions::Path* path) {
  for (const PhraseRecord& record : records) {
    Step* step = StepAt(path, record.step_index);
    if (step == nullptr) continue;
    GuidanceEventProto* event = step->add_guidance_event();
    // The kind is cast unchanged, so the kGuidance constants must keep the same numbers as
    // EventType.
    event->set_event_type(static_cast<GuidanceEventProto::EventType>(record.kind));
    // Tests the flag and not the string: a record whose text was blanked still has its empty text
    // set on the event.
    if (record.has_text) {
      std::string text = record.text;
      StripMarkupToPlainText(&text);
      event->set_text(text);
    }
    // Relies on the order of the kinds: prepare (0) and action (1) lie below follow-up (2).
    if (record.kind < kGuidanceFollowUp && record.phrase != nullptr) {
      const int32_t icon = GuidanceIconCode(*record.phrase);
      if (icon >= 0) event->set_maneuver_code(icon);
    }
    if (record.distance != 0) event->set_field_4(record.distance);
    if (record.time != 0) event->set_field_3(record.time);
    if (record.offset != 0) event->set_field_2(record.offset);
    if (record.joined) event->set_field_5(true);
  }
}

}  // namespace zud
