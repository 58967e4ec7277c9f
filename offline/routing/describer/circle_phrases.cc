/*
 * Builds the sentences and turn tags for going through, entering or leaving a traffic circle. A
 * text method first gathers the wording of each thing it could name, with an empty string for what
 * is absent, then turns that pattern of presence into a row of a message table. The row gives the
 * message id for the naming style and a mask of the arguments that message takes, and
 * AppendCircleMessage blanks the rest. Table order and row arithmetic depend on each other, so a
 * row can't move without changing the code that computes its index.
 */
#include "offline/routing/describer/circle_phrases.h"

#include "offline/routing/describer/road_lists.h"

namespace zud {
namespace {

// The arguments a circle sentence takes after the circle's name, in this order.
enum CircleArgument : uint8_t { kOrd = 1, kRamp = 2, kOnto = 4, kToward = 8 };

struct CircleRow {
  // The exit table below fills only the first two ids, which leaves the third 0, so its users
  // index just 0 or 1.
  int32_t ids[3];  // traffic circle, roundabout, named circle
  // CircleArgument bits of the texts passed on; the circle's name has no bit and is passed for
  // every row.
  uint8_t args;
};

// Circle sentences: straight through (7 rows), then exits without and with an ordinal (10
// rows each: ramp with RAMP and TOWARD, RAMP, TOWARD, alone; staying on with and without
// TOWARD; onto with and without TOWARD; TOWARD; nothing).
constexpr int kStraightRows = 0;
// ExitForm's 0 to 9 is added to either this base or the ordinal one, so both ten-row blocks must
// list their forms in the same order.
constexpr int kExitRows = 7;
constexpr int kOrdinalExitRows = 17;
constexpr CircleRow kCircleRows[27] = {
    {{12880, 12823, 12816}, kRamp},
    {{12881, 12824, 12817}, kToward},
    {{12882, 12825, 12818}, 0},
    {{12883, 12826, 12819}, kOnto},
    {{12884, 12827, 12820}, kOnto},
    {{12885, 12828, 12821}, kToward},
    {{12886, 12829, 12822}, 0},
    {{12897, 10837, 10813}, kRamp | kToward},
    {{12898, 10838, 10814}, kRamp},
    {{12899, 10840, 10816}, kToward},
    {{12900, 10841, 10817}, 0},
    {{12901, 10842, 10818}, kOnto | kToward},
    {{12902, 10843, 10819}, kOnto},
    {{12903, 10844, 10820}, kOnto | kToward},
    {{12904, 10845, 10821}, kOnto},
    {{12905, 10846, 10822}, kToward},
    {{12906, 10847, 10823}, 0},
    {{12887, 10825, 10801}, kOrd | kRamp | kToward},
    {{12888, 10826, 10802}, kOrd | kRamp},
    {{12889, 10828, 10804}, kOrd | kToward},
    {{12890, 10829, 10805}, kOrd},
    {{12891, 10830, 10806}, kOrd | kOnto | kToward},
    {{12892, 10831, 10807}, kOrd | kOnto},
    {{12893, 10832, 10808}, kOrd | kOnto | kToward},
    {{12894, 10833, 10809}, kOrd | kOnto},
    {{12895, 10834, 10810}, kOrd | kToward},
    {{12896, 10835, 10811}, kOrd},
};

constexpr int32_t kEnterNamedCircle = 10700;
constexpr int32_t kEnterCircle[2] = {12879, 10701};  // traffic circle, roundabout

// Leaving a circle, traffic circle then roundabout: ramp with RAMP and TOWARD, RAMP, TOWARD,
// alone; onto with and without TOWARD; TOWARD; nothing.
constexpr CircleRow kExitCircleRows[8] = {
    {{12907, 12808}, kRamp | kToward}, {{12908, 12809}, kRamp},
    {{12909, 12810}, kToward},         {{12910, 12811}, 0},
    {{12911, 12812}, kOnto | kToward}, {{12912, 12813}, kOnto},
    {{12913, 12814}, kToward},         {{12914, 12815}, 0},
};

constexpr int32_t kOntoLine = 4109;
constexpr int32_t kStayOnLine = 4111;

// The texts a circle sentence may use.
struct CircleTexts {
  // Empty means absent; the row choice tests for exactly that.
  std::string name, ord, ramp, onto, toward;
};

void AppendCircleMessage(const Phrase& phrase, int32_t id, uint8_t args, const CircleTexts& t,
                         std::string* out) {
  // Static because the argument list holds pointers to it. A masked-out text is replaced rather
  // than dropped, so the later arguments keep their positions.
  static const std::string kNone;
  phrase.AppendPresentMessage(
      id,
      {&t.name, args & kOrd ? &t.ord : &kNone, args & kRamp ? &t.ramp : &kNone,
       args & kOnto ? &t.onto : &kNone, args & kToward ? &t.toward : &kNone},
      out);
}

// The row of the ten exit forms from the texts present.
int ExitForm(bool ramp, const CircleTexts& t, bool stay) {
  // Ramp forms ignore `onto` and `stay`. A ramp without text but with toward signs gives 2.
  if (ramp) return t.ramp.empty() ? (t.toward.empty() ? 3 : 2) : (t.toward.empty() ? 1 : 0);
  // Staying on with toward signs gives 4, changing road without them 6 + 1 = 7.
  if (!t.onto.empty()) return (stay ? 4 : 6) + (t.toward.empty() ? 1 : 0);
  return t.toward.empty() ? 9 : 8;
}

}  // namespace

bool UsesTrafficCircleNaming(std::string_view country_code) {
  return country_code == "US" || country_code == "PR" || country_code == "VI";
}

int32_t TrafficCircleExitAngle(uint32_t severity, uint32_t side, bool traffic_keeps_right) {
  // Mirrors the angles for left-hand traffic: at severity 2, a right exit with traffic on the
  // right and a left exit with traffic on the left both give 90, while a left exit with traffic on
  // the right gives 270. A side other than right counts as left.
  const bool first = (side == static_cast<uint32_t>(kTurnSideRight)) == traffic_keeps_right;
  switch (severity) {
    case 0:
    case 6:
      return 180;
    case 1:
      return first ? 135 : 225;
    case 2:
      return first ? 90 : 270;
    case 3:
      return first ? 45 : 315;
    case 5:
      return 360;
    default:
      return 361;
  }
}

TrafficCircleBase::TrafficCircleBase(const Localizer* localizer, const SignSet& signs,
                                     std::string_view country_code)
    : StepPhrase(localizer, signs), us_naming(UsesTrafficCircleNaming(country_code)) {}

std::string TrafficCircleBase::RampText(const RenderRequest& request,
                                        const RoadNameSet& roads) const {
  // Signs win over road names here. Toward signs are left to TowardSigns, so they don't appear in
  // the ramp text.
  if (AnySignIsNotToward(signs)) return SignListMarkup(localizer, request, signs, kSignsNotToward);
  return RoadList(request, roads);
}

std::string TrafficCircleBase::TowardSigns(const RenderRequest& request) const {
  if (!AnySignIsToward(signs)) return {};
  return SignListMarkup(localizer, request, signs, kSignsToward);
}

void TrafficCirclePhrase::LongText(const RenderRequest& request, std::string* out) {
  CircleTexts t;
  t.name = RoadList(request, circle_name);
  const int32_t count = maneuver.field_7();
  // Outside 1 to 5 the ordinal stays empty, which selects the forms without one.
  if (count >= 1 && count <= 5) {
    const Localizer english;
    t.ord = FormatExitOrdinalMarkup(localizer != nullptr ? *localizer : english, count);
  }
  t.ramp = RampText(request, exit_roads);
  // With `onto` left empty the row falls through to the toward or bare form, and SubLineText names
  // the road instead.
  if (!onto_on_second_line) t.onto = RoadList(request, exit_roads);
  t.toward = TowardSigns(request);
  const bool stay = StayOnSameRoad(from_roads, exit_roads);
  int row;
  if (severity() == 6) {
    // Straight through: one thing named, the ordinal ignored.
    if (ramp) {
      row = !t.ramp.empty() ? 0 : !t.toward.empty() ? 1 : 2;
    } else if (!t.onto.empty()) {
      row = stay ? 3 : 4;
    } else {
      row = !t.toward.empty() ? 5 : 6;
    }
    row += kStraightRows;
  } else {
    // Second exit onto a different road, no toward signs: 17 + 7 = row 24, whose mask is kOrd |
    // kOnto.
    row = (t.ord.empty() ? kExitRows : kOrdinalExitRows) + ExitForm(ramp, t, stay);
  }
  // A named circle takes the third column whatever the country.
  const int column = !t.name.empty() ? 2 : us_naming ? 0 : 1;
  AppendCircleMessage(*this, kCircleRows[row].ids[column], kCircleRows[row].args, t, out);
}

void TrafficCirclePhrase::ShortText(const RenderRequest& request, std::string* out) {
  CircleTexts t;
  const int32_t count = maneuver.field_7();
  if (count >= 1 && count <= 5) {
    const Localizer english;
    t.ord = FormatExitOrdinalMarkup(localizer != nullptr ? *localizer : english, count);
  }
  if (!onto_on_second_line) t.onto = RoadList(request, exit_roads);
  t.toward = TowardSigns(request);
  // The first match wins and the others go unsaid: an ordinal hides ramp, road and signs, and a
  // road hides the toward signs because rows 12 and 14 mask them out.
  int row;
  if (severity() == 6) {
    row = kStraightRows + 6;
  } else if (!t.ord.empty()) {
    row = kOrdinalExitRows + 9;
  } else if (ramp) {
    row = kExitRows + 3;
  } else if (!t.onto.empty()) {
    row = kExitRows + (StayOnSameRoad(from_roads, exit_roads) ? 5 : 7);
  } else {
    row = kExitRows + (t.toward.empty() ? 9 : 8);
  }
  AppendCircleMessage(*this, kCircleRows[row].ids[us_naming ? 0 : 1], kCircleRows[row].args, t,
                      out);
}

uint32_t TrafficCirclePhrase::TurnType() const {
  if (angle_mode) return 0;
  const uint32_t type = StepPhrase::TurnType();
  // Only the reported type turns 0 into 6; the text methods compare severity() itself with 6.
  return severity() == 0 ? 6 : type;
}

uint32_t TrafficCirclePhrase::Side() const {
  if (!angle_mode) return StepPhrase::Side();
  return keeps_right ? kTurnSideRight : kTurnSideLeft;
}

void TrafficCirclePhrase::MarkupTurnTag(std::string* out) const {
  TurnMarkup turn;
  // Side() rather than side(), so that angle mode puts the side of the traffic in the tag.
  turn.side = static_cast<int32_t>(Side());
  turn.traffic_circle_turn_marker = angle_mode;
  AppendTrafficCircleTurnTag(turn, out);
}

void TrafficCirclePhrase::PrepareMultiline() {
  // Must run before the texts are built, since they read the flag. Without exit roads it stays
  // false and there is no second line; a repeated call clears it again.
  onto_on_second_line = !onto_on_second_line && !exit_roads.IsEmptyForDisplay();
}

std::string TrafficCirclePhrase::SubLineText(const RenderRequest& request) const {
  std::string out;
  if (onto_on_second_line) {
    AppendMessage(StayOnSameRoad(from_roads, exit_roads) ? kStayOnLine : kOntoLine,
                  {RoadList(request, exit_roads)}, &out);
  }
  return out;
}

void TrafficCirclePhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  // The records point into this phrase, so they must not outlive it.
  records->push_back({kRoleOnto, nullptr, &exit_roads, nullptr});
  records->push_back({kRoleCrossing, nullptr, &circle_name, nullptr});
}

void EnterTrafficCirclePhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string name = RoadList(request, circle);
  // One message serves both naming styles, as the circle's own name replaces the generic word.
  if (!name.empty()) return AppendMessage(kEnterNamedCircle, {name}, out);
  AppendMessage(kEnterCircle[us_naming ? 0 : 1], {}, out);
}

void EnterTrafficCirclePhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleOnto, nullptr, &circle, nullptr});
}

void ExitTrafficCirclePhrase::LongText(const RenderRequest& request, std::string* out) {
  CircleTexts t;
  t.ramp = RampText(request, exit_roads);
  t.onto = RoadList(request, exit_roads);
  t.toward = TowardSigns(request);
  int row;
  // Only the ramp rows, 0 to 3, are laid out as ExitForm numbers them. This table has no
  // staying-on forms, so the onto rows are 4 and 5 and the last two 6 and 7.
  if (ramp) {
    row = ExitForm(true, t, false);
  } else if (!t.onto.empty()) {
    row = t.toward.empty() ? 5 : 4;
  } else {
    row = t.toward.empty() ? 7 : 6;
  }
  const CircleRow& r = kExitCircleRows[row];
  AppendCircleMessage(*this, r.ids[us_naming ? 0 : 1], r.args, t, out);
}

void ExitTrafficCirclePhrase::ShortText(const RenderRequest& request, std::string* out) {
  CircleTexts t;
  t.onto = RoadList(request, exit_roads);
  t.toward = TowardSigns(request);
  // Names one thing at most: with both a road and toward signs, row 5 masks the signs out.
  const int row = ramp ? 3 : !t.onto.empty() ? 5 : !t.toward.empty() ? 6 : 7;
  const CircleRow& r = kExitCircleRows[row];
  AppendCircleMessage(*this, r.ids[us_naming ? 0 : 1], r.args, t, out);
}

void ExitTrafficCirclePhrase::MarkupTurnTag(std::string* out) const {
  TurnMarkup turn;
  turn.side = static_cast<int32_t>(side());
  turn.turn_severity = static_cast<int32_t>(severity());
  turn.traffic_circle_turn_marker = angle_mode;
  AppendExitTrafficCircleTurnTag(turn, out);
}

void ExitTrafficCirclePhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleOnto, nullptr, &exit_roads, nullptr});
}

}  // namespace zud
