/*
 * Builds step markup by appending to a string and turns finished markup back into plain text.
 * Integer codes go through name tables, where a value outside the table gives an empty attribute
 * value instead of an error. Turn elements take shape in two stages: an Append function writes
 * one, and a Decorate function edits the first one already in the string, so it must run after the
 * element is there. Landmark names are escaped, while localized messages, note texts and sign
 * lists go in as they are because they can carry markup. StripMarkupToPlainText decodes every
 * reference that EscapeMarkupText writes.
 */
#include "offline/routing/describer/step_markup.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "regex/quorl.h"

namespace zud {
namespace {

// The position is the maneuver value, so the order is fixed: TURN must stay at 3 and DESTINATION
// at 30 to agree with kManeuverTurn and kManeuverDestination. A name inserted in the middle would
// shift all later ones.
constexpr const char* kManeuverTypeNames[] = {
    "MANEUVER_UNKNOWN",
    "DEPART",
    "NAME_CHANGE",
    "TURN",
    "UTURN",
    "ON_RAMP",
    "OFF_RAMP",
    "FORK",
    "MERGE",
    "ROUNDABOUT_ENTER",
    "ROUNDABOUT_EXIT",
    "ROUNDABOUT_ENTER_AND_EXIT",
    "STRAIGHT",
    "FERRY",
    "FERRY_TRAIN",
    "EASTER_EGG",
    "COUNTED_TURN",
    "PEDESTRIAN_WALKWAY",
    "PEDESTRIAN_CROSSING",
    "PEDESTRIAN_OVERPASS_UNDERPASS",
    "PEDESTRIAN_STATION_PATH",
    "PEDESTRIAN_ACCESS_PATH",
    "ERROR",
    "SIMPLE_PATH",
    "PEDESTRIAN_STAIRWAY",
    "PEDESTRIAN_ELEVATOR",
    "PEDESTRIAN_ESCALATOR",
    "PEDESTRIAN_SLOPEWAY",
    "PEDESTRIAN_LEVEL_CHANGE",
    "LANE_CHANGE",
    "DESTINATION",
};

// Indexed by heading, in step with kHeadingWords: entry 4 is SOUTH_EAST here and the south-east
// wording there.
constexpr const char* kHeadingNames[] = {
    "HEADING_UNKNOWN", "NORTH", "NORTH_EAST", "EAST",      "SOUTH_EAST",
    "SOUTH",           "SOUTH_WEST", "WEST",  "NORTH_WEST",
};

// The word of headings 1 to 8.
constexpr const MessageWording* kHeadingWords[] = {
    nullptr,
    &kMessageHeadingNorth,
    &kMessageHeadingNorthEast,
    &kMessageHeadingEast,
    &kMessageHeadingSouthEast,
    &kMessageHeadingSouth,
    &kMessageHeadingSouthWest,
    &kMessageHeadingWest,
    &kMessageHeadingNorthWest,
};

// Starts at the first exit, so exit count 3 is found at index 2.
constexpr const MessageWording* kExitOrdinals[] = {
    &kMessageExitFirst, &kMessageExitSecond, &kMessageExitThird,
    &kMessageExitFourth, &kMessageExitFifth,
};

// Indexed by note type; SIDE_OF_ROAD must stay at 15, the value of kStepNoteSideOfRoad.
constexpr const char* kStepNoteTypeNames[] = {
    "CONTINUE",
    "TOLL",
    "PARTIAL_TOLL",
    "TOLL_ZONE_CROSSING",
    "PRIVATE",
    "PARTIAL_PRIVATE",
    "TIME_BASED_RESTRICTION",
    "TIME_BASED_HOV",
    "SEASONAL_CLOSURE",
    "STAIRWAY",
    "DISMOUNT",
    "ROUNDABOUTS",
    "LANDMARK",
    "PROVINCE_BORDER",
    "COUNTRY_BORDER",
    "SIDE_OF_ROAD",
};

constexpr int32_t kManeuverKindFork = 7;
constexpr int32_t kSeveritySlight = 1;
constexpr int32_t kSeveritySharp = 3;
// Serves as a whole value in DecorateRampTurnTag, where severity 4 counts as slight, and as a mask
// in HasTurnToMark, where severity 6 is read as 2.
constexpr int32_t kSeverityBit4 = 4;
// Left without a closing so that it matches both "<turn/>" and "<turn side='LEFT'/>".
constexpr char kTurnElement[] = "<turn";

// Matches every tag, whatever it holds.
LazyQuorl tag_pattern = {"<[^>]*>", 0, nullptr, {kOnceIdle}};
// "START_LANDMARK <wording> END_LANDMARK", the wording captured without surrounding blanks.
LazyQuorl landmark_placeholder_pattern = {"START_LANDMARK\\s*(.*?)\\s*END_LANDMARK", 0, nullptr,
                                          {kOnceIdle}};

// N is deduced from the array, so the bound follows the table when names are added. The int64_t
// parameter holds every int32_t and uint32_t unchanged: -1 fails the first test and 0xFFFFFFFF the
// second.
template <size_t N>
const char* NameIn(const char* const (&names)[N], int64_t value) {
  return value >= 0 && static_cast<uint64_t>(value) < N ? names[value] : "";
}

// Inserts `text` right after the first "<turn" of *out, if any.
void InsertAfterTurnElement(std::string_view text, std::string* out) {
  size_t at = out->find(kTurnElement);
  if (at == std::string::npos || text.empty()) return;
  // sizeof counts the terminating NUL, hence the - 1. In "a<turn/>b" the element is at 1 and the
  // text goes in at 6, before the slash, so `text` must begin with its own blank.
  out->insert(at + sizeof(kTurnElement) - 1, text);
}

std::string LandmarkIdText(LandmarkId id) {
  // The longest result is two times "0x" with 16 digits plus the colon, 37 characters and the NUL.
  char buffer[48];
  std::snprintf(buffer, sizeof(buffer), "0x%" PRIx64 ":0x%" PRIx64, id.first, id.second);
  return buffer;
}

// Expects a code point that AppendReference has already checked, as surrogates and values past
// U+10FFFF are not rejected here. U+00E9 takes the two-byte branch: 0xE9 >> 6 is 3, giving 0xC3,
// and the low six bits 0x29 give 0xA9.
void AppendUtf8(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Returns -1 for a character that is no digit in this radix; letters count only when the radix is
// 16.
int DigitValue(char c, int radix) {
  if (c >= '0' && c <= '9') return c - '0';
  if (radix == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (radix == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point of "#digits" or "#xhex"; false for any other name. Values past U+10FFFF
// saturate there instead of overflowing.
bool NumericReference(std::string_view name, uint32_t* code_point) {
  if (name.size() < 2 || name[0] != '#') return false;
  int radix = 10;
  size_t at = 1;
  if (name[1] == 'x') {
    radix = 16;
    at = 2;
  }
  // "#x" has a prefix but no digits and is no reference; "#" alone was refused by the size test.
  if (at == name.size()) return false;
  uint32_t value = 0;
  for (; at < name.size(); ++at) {
    int digit = DigitValue(name[at], radix);
    if (digit < 0) return false;
    // Once past 0x10FFFF the value stays put, while the loop goes on checking the remaining
    // digits. The largest product is 0x10FFFF * 16 + 15 = 0x10FFFFFF, well inside 32 bits.
    value = value > 0x10FFFF ? value : value * static_cast<uint32_t>(radix) + digit;
  }
  *code_point = value;
  return true;
}

// `name` is the text between '&' and ';'. The named entities are compared exactly, so case
// matters.
void AppendReference(std::string_view name, std::string* out) {
  struct Entity {
    std::string_view name;
    char text;
  };
  static constexpr Entity kEntities[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'},
  };
  for (const Entity& entity : kEntities) {
    if (name == entity.name) {
      out->push_back(entity.text);
      return;
    }
  }
  uint32_t code_point = 0;
  if (!NumericReference(name, &code_point)) return;  // unknown names are dropped
  // The gap from 0xD800 to 0xDFFF holds the surrogates, which have no valid UTF-8 form.
  bool encodable = code_point < 0xD800 || (code_point >= 0xE000 && code_point <= 0x10FFFF);
  if (encodable) {
    AppendUtf8(code_point, out);
  } else {
    out->push_back(' ');
  }
}

}  // namespace

const char* ManeuverTypeName(int32_t type) { return NameIn(kManeuverTypeNames, type); }
const char* HeadingName(int32_t heading) { return NameIn(kHeadingNames, heading); }
const char* StepNoteTypeName(uint32_t type) { return NameIn(kStepNoteTypeNames, type); }

const char* TurnSideName(int32_t side) {
  if (side == kTurnSideLeft) return "LEFT";
  if (side == kTurnSideRight) return "RIGHT";
  return "";
}

// The side depends on `value` alone, not on the note type, so notes without a side must keep
// `value` off 1 and 2.
void AppendStepNoteMarkup(const StepNote& note, std::string* out) {
  *out += "<note type='";
  *out += StepNoteTypeName(note.type);
  *out += "'";
  if (note.important) *out += " important='1'";
  if (note.value == 1) *out += " side='LEFT'";
  if (note.value == 2) *out += " side='RIGHT'";
  *out += ">";
  *out += note.text;
  *out += "</note>";
}

// Writes just the opening tag; the caller adds the content and "</step>". NaN becomes 0 and
// infinities end at the clamp's limits.
void AppendStepOpenTag(int32_t maneuver_type, double meters, bool multiline, std::string* out) {
  // Distances come from summed segment lengths; the clamp only keeps lrint defined.
  double bounded = std::isnan(meters) ? 0.0 : std::fmax(-1e15, std::fmin(meters, 1e15));
  *out += "<step maneuver='";
  *out += ManeuverTypeName(maneuver_type);
  *out += "' meters='";
  *out += std::to_string(std::llrint(bounded));  // the default rounding: ties to even
  *out += "'";
  if (multiline) *out += " style='multiline'";
  *out += ">";
}

// A side of none still gives an element, with side='', unlike in AppendRampTurnTag.
void AppendTrafficCircleTurnTag(const TurnMarkup& turn, std::string* out) {
  if (!turn.traffic_circle_turn_marker) return;
  *out += "<turn side='";
  *out += TurnSideName(turn.side);
  *out += "'/>";
}

void AppendExitTrafficCircleTurnTag(const TurnMarkup& turn, std::string* out) {
  if (!turn.traffic_circle_turn_marker) return;
  *out += "<turn side='";
  *out += TurnSideName(turn.side);
  *out += "'";
  // Severity 3 adds no type here; sharp turns are marked in DecorateRampTurnTag.
  if (turn.turn_severity == kSeveritySlight) *out += " type='SLIGHT'";
  *out += "/>";
}

void AppendRampTurnTag(const TurnMarkup& turn, std::string* out) {
  if (!turn.ramp_turn_marker || turn.side == kTurnSideNone) return;
  *out += "<turn side='";
  *out += TurnSideName(turn.side);
  *out += "'/>";
}

// Not idempotent: a second call would insert the side attribute again.
void DecorateUTurnTag(const TurnMarkup& turn, std::string* out) {
  if (turn.side == kTurnSideNone) return;
  InsertAfterTurnElement(std::string(" side='") + TurnSideName(turn.side) + "'", out);
}

void DecorateRampTurnTag(const TurnMarkup& turn, std::string* out) {
  // The slight cases are tested first, so a fork of severity 3 is still SLIGHT. The type lands
  // ahead of attributes already present: "<turn type='SHARP' side='LEFT'/>".
  if (turn.maneuver_kind == kManeuverKindFork || turn.turn_severity == kSeveritySlight ||
      turn.turn_severity == kSeverityBit4) {
    InsertAfterTurnElement(" type='SLIGHT'", out);
  } else if (turn.turn_severity == kSeveritySharp) {
    InsertAfterTurnElement(" type='SHARP'", out);
  }
}

bool HasTurnToMark(const TurnMarkup& turn) {
  // Severity 4 masks to 0 and has no turn; 5 masks to 1 and has one.
  return (turn.turn_severity & ~kSeverityBit4) != 0 && !turn.ramp_turn_marker;
}

int RampTurnCount(const TurnMarkup& turn) {
  // Tests the unmasked severity, so 5 has a turn to mark and yet counts 1, while 2 counts 2.
  bool counted = turn.turn_severity >= 1 && turn.turn_severity <= 3;
  return HasTurnToMark(turn) && counted ? 2 : 1;
}

void FormatHeadingMarkup(const Localizer& localizer, int32_t heading, std::string* out) {
  const char* word = "";
  // Keeps index 0, a null pointer, from being dereferenced. Heading 0 and values above 8 still get
  // an element, with an empty word.
  if (heading >= 1 && heading <= 8) {
    word = localizer.GetMessage(*kHeadingWords[heading]);
    if (word == nullptr) word = "";
  }
  *out += "<direction dir='";
  *out += HeadingName(heading);
  *out += "'>";
  *out += word;
  *out += "</direction>";
}

std::string FormatExitOrdinalMarkup(const Localizer& localizer, int32_t exit_count) {
  if (exit_count < 1 || exit_count > 5) return std::string();
  const char* text = localizer.GetMessage(*kExitOrdinals[exit_count - 1]);
  // A missing message gives the empty text, since building a std::string from null is undefined.
  return text == nullptr ? std::string() : std::string(text);
}

std::string FormatLandmarkMarkup(std::string_view name, LandmarkId id) {
  std::string escaped = EscapeMarkupText(name);
  // Escaping never shortens text, so this is empty exactly when the name is.
  if (escaped.empty()) return escaped;
  return "<landmark id='" + LandmarkIdText(id) + "'>" + escaped + "</landmark>";
}

void ApplyLandmarkPlaceholder(std::string_view landmark_name, std::string_view second_landmark,
                              LandmarkId id, std::string* text) {
  // The two texts only decide whether to replace; neither is written, as the wording comes from
  // the sentence.
  if (landmark_name.empty() && second_landmark.empty()) return;
  // The landmark pattern with its placeholder turned into the first capture of the match.
  std::string rewrite = "<landmark id='" + LandmarkIdText(id) + "'>\\1</landmark>";
  // The lazy capture ends at the nearest END_LANDMARK, so two placeholders become two elements.
  // The identifier has no backslash that the rewrite could take for a capture.
  Quorl::GlobalReplace(text, *landmark_placeholder_pattern.LazyInitGet(), rewrite);
}

void AppendSignpostMarkup(const Localizer& localizer, std::string_view sign_list,
                          std::string* out) {
  if (sign_list.empty()) return;
  std::string sentence = localizer.GetMessage(kMessageSignsFor);
  constexpr std::string_view kPlaceholder = "%1$s";
  // The search resumes behind the inserted list, so a "%1$s" inside the list is not expanded again
  // and the loop ends.
  for (size_t at = sentence.find(kPlaceholder); at != std::string::npos;
       at = sentence.find(kPlaceholder, at + sign_list.size())) {
    sentence.replace(at, kPlaceholder.size(), sign_list);
  }
  *out += " <signpost>";
  *out += sentence;
  *out += "</signpost>";
}

// Works bytewise, which leaves UTF-8 intact because its multi-byte sequences hold no ASCII bytes.
// Text must be escaped once only: "&amp;" would become "&amp;amp;".
std::string EscapeMarkupText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

void StripMarkupToPlainText(std::string* text) {
  // Tags must go before references are decoded: "&lt;b&gt;" turns into a literal "<b>", which a
  // later tag removal would delete.
  Quorl::GlobalReplace(text, *tag_pattern.LazyInitGet(), "");
  // Each reference is "&name;": the first '&' from the position, then the first ';' after at
  // least one character. Without one, the rest is copied as it is.
  std::string out;
  out.reserve(text->size());
  size_t at = 0;
  while (at < text->size()) {
    size_t amp = text->find('&', at);
    if (amp == std::string::npos) break;
    size_t semi = text->find(';', amp + 1);
    // Stops all decoding, not just this reference: "a &; b &lt;" keeps its "&lt;".
    if (semi == std::string::npos || semi == amp + 1) break;
    out.append(*text, at, amp - at);
    // Decoded output goes to `out` and is not scanned again, so "&amp;lt;" yields "&lt;" and not
    // "<".
    AppendReference(std::string_view(*text).substr(amp + 1, semi - amp - 1), &out);
    at = semi + 1;
  }
  // Copies the undecoded tail; `at` may equal the size, which appends nothing.
  out.append(*text, at, std::string::npos);
  text->swap(out);
}

}  // namespace zud
