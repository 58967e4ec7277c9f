// PhraseRecord: one guidance event of a path, tied to a step and to the moment it is given
// (before the maneuver, at it, or after it). A plain value.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENT_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENT_H_

#include <cstdint>
#include <string>

namespace zud {

class StepPhrase;

// Kinds of guidance events.
constexpr uint32_t kGuidancePrepare = 0;
constexpr uint32_t kGuidanceAction = 1;
constexpr uint32_t kGuidanceFollowUp = 2;

struct PhraseRecord {
  // The text announces two maneuvers.
  bool joined = false;
  int32_t distance = 0;  // meters
  int32_t time = 0;      // seconds
  int32_t offset = 0;
  uint32_t kind = kGuidancePrepare;
  // The step's phrase, not owned; null for a step without one.
  StepPhrase* phrase = nullptr;
  int32_t step_index = 0;
  bool has_text = false;
  std::string text;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_GUIDANCE_EVENT_H_
