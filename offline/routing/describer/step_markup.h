// The markup of step texts: the vocabularies behind its attribute values, the step opening
// tag, turn elements and their decorations, headings, exit ordinals, landmarks, notes, the
// escaping of map text, and the conversion of finished markup to plain text.
//
//   <step maneuver='TURN' meters='152'><turn side='LEFT'/>Turn left onto <roadlist>...</roadlist>
//   <note type='TOLL' important='1'>...</note></step>
//
// The functions read plain values of a step phrase (maneuver type, distance, side, severity,
// turn-marker flags, landmark, notes) and append to or edit a string. Stateless apart from
// compiled patterns, built once race-free; safe from any thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_MARKUP_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_MARKUP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "offline/routing/describer/localizer.h"

namespace zud {

// Maneuver types of step phrases (0 .. 30), named in the maneuver attribute.
constexpr int32_t kManeuverTurn = 3;
constexpr int32_t kManeuverDestination = 30;
// "MANEUVER_UNKNOWN" .. "DESTINATION"; the empty text for other values.
const char* ManeuverTypeName(int32_t type);

// Compass headings of a departure: 0 unknown, 1 north clockwise to 8 north-west.
const char* HeadingName(int32_t heading);

// Sides of a turn.
constexpr int32_t kTurnSideLeft = 1;
constexpr int32_t kTurnSideRight = 2;
constexpr int32_t kTurnSideNone = 3;
// "LEFT", "RIGHT", or the empty text.
const char* TurnSideName(int32_t side);

// Kinds of step notes (0 .. 15), named in the note's type attribute.
constexpr uint32_t kStepNoteSideOfRoad = 15;
// "CONTINUE" .. "SIDE_OF_ROAD"; the empty text for other values.
const char* StepNoteTypeName(uint32_t type);

// One note of a step.
struct StepNote {
  uint32_t type = 0;       // a StepNoteType
  bool important = false;  // written as important='1'
  uint32_t value = 0;      // for SIDE_OF_ROAD: 1 left, 2 right
  std::string text;        // already markup (map text in it escaped)
};

// "<note type='%s'%s%s>%s</note>": the type name, " important='1'", " side='LEFT'" or
// " side='RIGHT'" for values 1 and 2, and the text as it is.
void AppendStepNoteMarkup(const StepNote& note, std::string* out);

// "<step maneuver='%s' meters='%d'%s>": the maneuver name, the distance rounded to the nearest
// integer with ties to even, and " style='multiline'" when `multiline`.
void AppendStepOpenTag(int32_t maneuver_type, double meters, bool multiline, std::string* out);

// The values of a phrase that its turn element reads.
struct TurnMarkup {
  int32_t side = kTurnSideNone;
  int32_t maneuver_kind = 0;       // of the maneuver attributes
  int32_t turn_severity = 0;       // of the maneuver attributes
  bool ramp_turn_marker = false;   // ramp and junction classes
  bool traffic_circle_turn_marker = false;
};

// The turn elements, appended when the class's condition holds:
//  traffic circle: "<turn side='%s'/>" when its turn-marker flag is set;
//  exit traffic circle: "<turn side='%s'%s/>" with " type='SLIGHT'" for severity 1, same flag;
//  ramp and junction: "<turn side='%s'/>" when the ramp flag is set and the side is not none.
void AppendTrafficCircleTurnTag(const TurnMarkup& turn, std::string* out);
void AppendExitTrafficCircleTurnTag(const TurnMarkup& turn, std::string* out);
void AppendRampTurnTag(const TurnMarkup& turn, std::string* out);

// Decorations, inserted right after the first "<turn" of *out (nothing when there is none):
//  U-turn: " side='%s'" unless the side is none;
//  ramp and junction: " type='SLIGHT'" for maneuver kind 7 or severity 1 or 4, " type='SHARP'"
//  for severity 3.
void DecorateUTurnTag(const TurnMarkup& turn, std::string* out);
void DecorateRampTurnTag(const TurnMarkup& turn, std::string* out);

// A ramp has a turn to mark when its severity without bit 4 is not 0 and its turn-marker flag
// is clear; its turn count is then 2 for severities 1 to 3, else 1.
bool HasTurnToMark(const TurnMarkup& turn);
int RampTurnCount(const TurnMarkup& turn);

// "<direction dir='%s'>%s</direction>" with the heading's name and its localized word.
void FormatHeadingMarkup(const Localizer& localizer, int32_t heading, std::string* out);

// The localized ordinal element of exit counts 1 to 5 (messages 38 to 42); empty otherwise.
std::string FormatExitOrdinalMarkup(const Localizer& localizer, int32_t exit_count);

// The two 64-bit halves of a landmark's identifier, written "0x%llx:0x%llx".
struct LandmarkId {
  uint64_t first = 0;
  uint64_t second = 0;
};

// "<landmark id='ID'>NAME</landmark>" with the escaped name; empty when that is empty.
std::string FormatLandmarkMarkup(std::string_view name, LandmarkId id);

// In a finished sentence, replaces each "START_LANDMARK <wording> END_LANDMARK" by
// "<landmark id='ID'><wording></landmark>" (the wording as the message has it), when either
// landmark text of the phrase is not empty; otherwise leaves *text alone.
void ApplyLandmarkPlaceholder(std::string_view landmark_name, std::string_view second_landmark,
                              LandmarkId id, std::string* text);

// " <signpost>" + message 45 with the sign list + "</signpost>"; nothing for an empty list.
void AppendSignpostMarkup(const Localizer& localizer, std::string_view sign_list,
                          std::string* out);

// Replaces & < > " ' by "&amp;" "&lt;" "&gt;" "&quot;" "&#39;"; every other byte is copied.
std::string EscapeMarkupText(std::string_view text);

// Removes every tag, then decodes character references left to right: lt gt amp apos quot,
// "#" decimal and "#x" hexadecimal code points (a surrogate or a value past U+10FFFF gives one
// blank); a reference of any other name is dropped.
void StripMarkupToPlainText(std::string* text);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_MARKUP_H_
