/*
 * Turns a route step's roads, intersections, landmark and heading into one sentence by picking a
 * message number and filling its arguments. LongText of each phrase renders the argument texts
 * first and then lets their emptiness decide the message, so an absent name changes the wording
 * instead of leaving a gap. PrepareMultiline sets flags that LongText and SubLineText both read: a
 * part moved to the second line renders as empty in the sentence and is written by SubLineText. It
 * therefore has to run after the roads are filled and before either text is made.
 */
#include "offline/routing/describer/basic_phrases.h"

#include "offline/routing/describer/message_format.h"

namespace zud {
namespace {

// Turn sentences by form and column (Slight left, Slight right, Turn left, Turn right, Sharp
// left, Sharp right).
enum TurnForm {
  // These values index the rows of kTurnMessages, so the two lists must keep the same order. The
  // first row of the table belongs to kBefore and the last to kPlain.
  kBefore, kAfter, kAtStay, kAtOnto, kAtToward, kAt, kStay, kOnto, kCross, kToward, kPlain,
};
constexpr int32_t kTurnMessages[][6] = {
    {13432, 13438, 13444, 13450, 13456, 13462},  // before %1$s
    {13435, 13441, 13447, 13453, 13459, 13465},  // after %1$s
    {12450, 12462, 12474, 12486, 12498, 12510},  // at %1$s to stay on %2$s
    {12451, 12463, 12475, 12487, 12499, 12511},  // at %1$s onto %2$s
    {12452, 12464, 12476, 12488, 12500, 12512},  // at %1$s toward %2$s
    {12453, 12465, 12477, 12489, 12501, 12513},  // at %1$s
    {11801, 11806, 11811, 11816, 11821, 11826},  // to stay on %1$s
    {12832, 12835, 12838, 12841, 12844, 12847},  // onto %1$s
    {11800, 11805, 11810, 11815, 11820, 11825},  // at %1$s (cross road)
    {11803, 11808, 11813, 11818, 11823, 11828},  // toward %1$s
    {11804, 11809, 11814, 11819, 11824, 11829},  // (plain)
};
// End of the road, by side (left, right): onto, toward, plain.
constexpr int32_t kEndOfRoadMessages[2][3] = {{12675, 12676, 12677}, {12684, 12685, 12686}};

// Both "at" messages take one argument. The first is for a landmark or intersection, the second
// for a cross road.
constexpr int32_t kUTurnAtMessage = 12572;
constexpr int32_t kUTurnAtCrossMessage = 12100;
constexpr int32_t kUTurnMessage = 12101;

// Going straight.
constexpr int32_t kStraightThroughToStayOn = 12569;
constexpr int32_t kStraightThroughOnto = 12570;
constexpr int32_t kStraightThrough = 12571;
constexpr int32_t kStraightToStayOn = 12000;
constexpr int32_t kStraightOnto = 12001;
constexpr int32_t kStraight = 12002;

constexpr int32_t kFollowTheRoad = 25607;
// Name changes that turn, by severity 1 to 3 and side: with and without the AT argument.
constexpr int32_t kNameChangeAtMessages[3][2] = {{12514, 12515}, {12516, 12517}, {12518, 12519}};
// Rows are indexed by severity minus 1. Unlike the turn table there is no row for severity 4, so
// NameChangePhrase has to check the range before indexing.
constexpr int32_t kNameChangeMessages[3][2] = {{11900, 11901}, {11902, 11903}, {11904, 11905}};
constexpr int32_t kAtContinueOnto = 12687;
constexpr int32_t kContinueOnto = 12688;

// Departures: 10000 + 4 (no heading) + 2 (no road) + 1 (no destination).
constexpr int32_t kDepartMessageBase = 10000;

// Second-line texts. The first three take one road list; the last takes the direction first and
// the road list second.
constexpr int32_t kOntoLine = 4109;
constexpr int32_t kTowardLine = 4110;
constexpr int32_t kStayOnLine = 4111;
constexpr int32_t kHeadingOnRoadLine = 4112;

}  // namespace

// Severities 1 and 4 share the slight columns. A sharp right (severity 3) is group 2, so 2 * 2 + 1
// gives column 5, the last one. Callers must test for -1 before they index the table.
int TurnPhrase::Column() const {
  int group;
  switch (severity()) {
    case 1: case 4: group = 0; break;
    case 2: group = 1; break;
    case 3: group = 2; break;
    default: return -1;
  }
  if (side() != kTurnSideLeft && side() != kTurnSideRight) return -1;
  return group * 2 + (side() == kTurnSideRight ? 1 : 0);
}

// Tries the forms from the most specific to the plainest and returns at the first that fits. When
// the severity or side has no column, nothing is appended and out keeps what it had.
void TurnPhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string at = LandmarkOrIntersection(request, intersecting);
  const std::string cross = RoadList(request, cross_roads);
  const std::string onto = onto_on_second_line ? std::string() : RoadList(request, onto_roads);
  const std::string toward =
      toward_on_second_line ? std::string() : RoadList(request, toward_roads);
  // Compares the road sets, not the rendered text, so the answer stays the same when the onto
  // roads have moved to the second line.
  const bool stay = StayOnSameRoad(from_roads, onto_roads);
  // This form comes before the column test because it depends on the side alone: it has no slight
  // or sharp variants. A right turn with only toward roads takes 12685.
  if (end_of_road && !stay && intersecting.names().empty() &&
      (side() == kTurnSideLeft || side() == kTurnSideRight)) {
    const int32_t* ids = kEndOfRoadMessages[side() == kTurnSideRight ? 1 : 0];
    if (!onto.empty()) return AppendMessage(ids[0], {onto}, out);
    if (!toward.empty()) return AppendMessage(ids[1], {toward}, out);
    return AppendMessage(ids[2], {}, out);
  }
  const int column = Column();
  if (column < 0) return;
  auto message = [column](TurnForm form) { return kTurnMessages[form][column]; };
  // The before and after forms have a single argument, so onto and toward roads are dropped here.
  // The position counts only together with a place text; without one the later forms apply.
  if (!at.empty() && landmark_position == 1) return AppendMessage(message(kBefore), {at}, out);
  if (!at.empty() && landmark_position == 2) return AppendMessage(message(kAfter), {at}, out);
  if (!at.empty()) {
    // For a plain left (column 2), Elm St and Main St give 12475, or 12474 when the turn stays on
    // the same road.
    if (!onto.empty()) return AppendMessage(message(stay ? kAtStay : kAtOnto), {at, onto}, out);
    if (!toward.empty()) return AppendMessage(message(kAtToward), {at, toward}, out);
    return AppendMessage(message(kAt), {at}, out);
  }
  if (!onto.empty()) return AppendMessage(message(stay ? kStay : kOnto), {onto}, out);
  // A cross road outranks toward roads, and its form has no room for them.
  if (!cross.empty()) return AppendMessage(message(kCross), {cross}, out);
  if (!toward.empty()) return AppendMessage(message(kToward), {toward}, out);
  AppendMessage(message(kPlain), {}, out);
}

// Keeps at most one argument. Where the long sentence for a right turn uses 12487 with the
// intersection and the onto road, this one uses 12489 with the intersection alone.
void TurnPhrase::ShortText(const RenderRequest& request, std::string* out) {
  const int column = Column();
  if (column < 0) return;
  auto message = [column](TurnForm form) { return kTurnMessages[form][column]; };
  const std::string at = LandmarkOrIntersection(request, intersecting);
  if (!at.empty() && landmark_position == 1) return AppendMessage(message(kBefore), {at}, out);
  if (!at.empty() && landmark_position == 2) return AppendMessage(message(kAfter), {at}, out);
  if (!at.empty()) return AppendMessage(message(kAt), {at}, out);
  const std::string onto = onto_on_second_line ? std::string() : RoadList(request, onto_roads);
  if (!onto.empty()) {
    return AppendMessage(message(StayOnSameRoad(from_roads, onto_roads) ? kStay : kOnto), {onto},
                         out);
  }
  const std::string cross = RoadList(request, cross_roads);
  if (!cross.empty()) return AppendMessage(message(kCross), {cross}, out);
  AppendMessage(message(kPlain), {}, out);
}

void TurnPhrase::PostProcess(std::string* out) {
  ApplyLandmarkPlaceholder(landmark_name, second_landmark, landmark_id, out);
}

// Both flags toggle, and at most one is set afterwards. With toward roads, a first call moves them
// down; a second call brings them back and then considers the onto roads, since the first branch
// no longer applies.
void TurnPhrase::PrepareMultiline() {
  toward_on_second_line = !toward_on_second_line && !toward_roads.IsEmptyForDisplay();
  if (toward_on_second_line) {
    onto_on_second_line = false;
  } else if (onto_on_second_line || onto_roads.IsEmptyForDisplay()) {
    onto_on_second_line = false;
  } else if (!intersecting.names().empty() || !landmark_name.empty()) {
    onto_on_second_line = true;
  } else if (end_of_road && !StayOnSameRoad(from_roads, onto_roads)) {
    onto_on_second_line = true;
  } else {
    // With no place text and no end-of-road wording, the onto roads move only for a count from 1
    // to 3. The default of 0 keeps them in the sentence.
    onto_on_second_line = second_line_count >= 1 && second_line_count <= 3;
  }
}

// Renders the roads in form 0, the long one, even when the request asks for the short form; the
// variant is kept. The result is empty when neither flag is set.
std::string TurnPhrase::SubLineText(const RenderRequest& request) const {
  const RenderRequest long_form = WithForm(request, 0, request.variant);
  std::string out;
  if (toward_on_second_line) {
    AppendMessage(kTowardLine, {RoadList(long_form, toward_roads)}, &out);
  }
  if (onto_on_second_line) {
    AppendMessage(StayOnSameRoad(from_roads, onto_roads) ? kStayOnLine : kOntoLine,
                  {RoadList(long_form, onto_roads)}, &out);
  }
  return out;
}

// The records point into this phrase, so they are valid only while it stays alive and in place.
// Road sets go in the third field and intersections in the second.
void TurnPhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleOnto, nullptr, &onto_roads, nullptr});
  records->push_back({kRoleToward, nullptr, &toward_roads, nullptr});
  records->push_back({kRoleCrossing, nullptr, &cross_roads, nullptr});
  records->push_back({kRoleIntersecting, &intersecting, nullptr, nullptr});
}

// An intersection or landmark wins over the cross road. The onto roads never enter the sentence;
// they are only reported as name references.
void UTurnPhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string at = LandmarkOrIntersection(request, intersecting);
  if (!at.empty()) return AppendMessage(kUTurnAtMessage, {at}, out);
  if (!cross_road.IsEmptyForDisplay()) {
    return AppendMessage(kUTurnAtCrossMessage, {RoadList(request, cross_road)}, out);
  }
  AppendMessage(kUTurnMessage, {}, out);
}

// The side comes from Side(), which follows the traffic rule and not the side stored in the
// maneuver.
void UTurnPhrase::DecorateTurnTag(std::string* out) const {
  TurnMarkup turn;
  turn.side = static_cast<int32_t>(Side());
  DecorateUTurnTag(turn, out);
}

void UTurnPhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleCrossing, nullptr, &cross_road, nullptr});
  records->push_back({kRoleOnto, nullptr, &onto_roads, nullptr});
  records->push_back({kRoleIntersecting, &intersecting, nullptr, nullptr});
}

void StraightPhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string through = IntersectionList(request, intersecting);
  const std::string onto = onto_on_second_line ? std::string() : RoadList(request, onto_roads);
  const bool stay = StayOnSameRoad(from_roads, onto_roads);
  if (!through.empty()) {
    if (onto.empty()) return AppendMessage(kStraightThrough, {through}, out);
    return AppendMessage(stay ? kStraightThroughToStayOn : kStraightThroughOnto, {through, onto},
                         out);
  }
  // Onto is empty either because there are no such roads or because they moved to the second line;
  // both read as the bare sentence.
  if (onto.empty()) return AppendMessage(kStraight, {}, out);
  AppendMessage(stay ? kStraightToStayOn : kStraightOnto, {onto}, out);
}

void StraightPhrase::PrepareMultiline() {
  onto_on_second_line = !onto_on_second_line && !onto_roads.IsEmptyForDisplay();
}

std::string StraightPhrase::SubLineText(const RenderRequest& request) const {
  std::string out;
  if (onto_on_second_line) {
    AppendMessage(StayOnSameRoad(from_roads, onto_roads) ? kStayOnLine : kOntoLine,
                  {RoadList(WithForm(request, 0, request.variant), onto_roads)}, &out);
  }
  return out;
}

void StraightPhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleOnto, nullptr, &onto_roads, nullptr});
  records->push_back({kRoleIntersecting, &intersecting, nullptr, nullptr});
}

// Without a new road name there is no change to announce, so the former road and the place are
// ignored.
void NameChangePhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string onto = RoadList(request, onto_roads);
  if (onto.empty()) return AppendMessage(kFollowTheRoad, {}, out);
  const std::string from = RoadList(request, from_roads);
  const std::string at = LandmarkOrIntersection(request, intersecting);
  const uint32_t turn = severity();
  // The "turns and becomes" wording needs the former road as its subject, a real turn and a table
  // cell. Severity 2 to the left without a place gives row 1, column 0: 11902. Everything else
  // falls to the "continue onto" forms.
  if (!plain_wording && maneuver.maneuver() == kManeuverTurn && turn >= 1 && turn <= 3 &&
      !from.empty() && (side() == kTurnSideLeft || side() == kTurnSideRight)) {
    const int column = side() == kTurnSideRight ? 1 : 0;
    if (!at.empty()) {
      return AppendMessage(kNameChangeAtMessages[turn - 1][column], {at, from, onto}, out);
    }
    return AppendMessage(kNameChangeMessages[turn - 1][column], {from, onto}, out);
  }
  if (!at.empty()) return AppendMessage(kAtContinueOnto, {at, onto}, out);
  AppendMessage(kContinueOnto, {onto}, out);
}

void NameChangePhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleFormer, nullptr, &from_roads, nullptr});
  records->push_back({kRoleOnto, nullptr, &onto_roads, nullptr});
  records->push_back({kRoleIntersecting, &intersecting, nullptr, nullptr});
}

void DepartPhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string on = road_on_second_line ? std::string() : RoadList(request, start_roads);
  // Heading 0 means no direction, even when heading_known is set.
  const std::string direction =
      heading_known && heading != 0 ? HeadingMarkup(heading) : std::string();
  // A landmark replaces the toward roads as the destination.
  const std::string toward = !landmark_name.empty()
                                 ? FormatLandmarkMarkup(landmark_name, landmark_id)
                                 : RoadList(request, toward_roads);
  // Each missing part adds its own bit, so the eight combinations map to 10000 through 10007.
  // Heading and destination without a road give 10002.
  const int32_t id = kDepartMessageBase + (direction.empty() ? 4 : 0) + (on.empty() ? 2 : 0) +
                     (toward.empty() ? 1 : 0);
  AppendPresentMessage(id, {&direction, &on, &toward}, out);
}

void DepartPhrase::PrepareMultiline() {
  if (toward_roads.IsEmptyForDisplay() && landmark_name.empty()) {
    road_on_second_line = false;
  } else if (road_on_second_line || start_roads.IsEmptyForDisplay()) {
    road_on_second_line = false;
  } else {
    road_on_second_line = true;
    // Takes the direction out of the first line so it is not said twice. The heading value itself
    // stays, and SubLineText reads that value instead of this flag.
    heading_known = false;
  }
}

std::string DepartPhrase::SubLineText(const RenderRequest& request) const {
  std::string out;
  if (road_on_second_line) {
    const std::string direction = heading != 0 ? HeadingMarkup(heading) : std::string();
    AppendMessage(kHeadingOnRoadLine,
                  {direction, RoadList(WithForm(request, 0, request.variant), start_roads)}, &out);
  }
  return out;
}

void DepartPhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  // The start road is reported under the onto role; departures have no role of their own for it
  // here.
  records->push_back({kRoleOnto, nullptr, &start_roads, nullptr});
  records->push_back({kRoleToward, nullptr, &toward_roads, nullptr});
}

}  // namespace zud
