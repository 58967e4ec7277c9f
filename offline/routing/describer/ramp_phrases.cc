/*
 * Words on-ramps and exits by picking a message id from tables and handing it the texts it needs.
 * SharedArguments first renders the merge, sign and toward texts and the side column; LongText and
 * ShortText then turn the presence of those texts into a table row. Presence means a non-empty
 * string, so a list that renders to nothing counts as missing. The order of the flags given to Row
 * must match the order in which the table's rows are laid out.
 */
#include "offline/routing/describer/ramp_phrases.h"

#include "offline/routing/describer/road_lists.h"

namespace zud {
namespace {

// Rows of the ramp and exit tables by the arguments present: the first row has
// all of them, the last none; each missing one sets its bit, the first being
// the highest.
int Row(std::initializer_list<bool> present) {
  int row = 0;
  // Present, missing, present gives 0, then 1, then 2: row 2. With n flags the result lies between
  // 0 and 2^n - 1, which must fit the table's row count.
  for (bool is_present : present) row = row * 2 + (is_present ? 0 : 1);
  return row;
}

// On-ramps after a turn, by turn column (Slight, Turn, Sharp; left, right) and
// row (AT, then SIGNS, then TOWARD): merging onto the target roads, then not.
constexpr int32_t kMergeAfterTurnMessages[6][8] = {
    {12521, 12522, 12533, 12539, 11400, 11401, 11412, 11418},
    {12523, 12524, 12534, 12540, 11402, 11403, 11413, 11419},
    {12525, 12526, 12535, 12541, 11404, 11405, 11414, 11420},
    {12527, 12528, 12536, 12542, 11406, 11407, 11415, 11421},
    {12529, 12530, 12537, 12543, 11408, 11409, 11416, 11422},
    {12531, 12532, 12538, 12544, 11410, 11411, 11417, 11423},
};
// Computed, not looked up: each column takes four consecutive ids in each of two blocks, rows 0 to
// 3 with AT and rows 4 to 7 without. Column 3, row 6 gives 11436 + 12 + 2 = 11450. A new row or
// column in the catalog would break the arithmetic.
int32_t RampAfterTurnMessage(int column, int row) {
  return row < 4 ? 12545 + 4 * column + row : 11436 + 4 * column + row - 4;
}
// On-ramps without a turn by row (SIGNS, then TOWARD) and side column (left,
// right, none).
constexpr int32_t kMergeViaRampMessages[4][3] = {
    {11424, 11426, 11428}, {11425, 11427, 11429}, {11430, 11431, 11432}, {11433, 11434, 11435}};
// Row 0 has both texts, row 1 SIGNS alone, row 2 TOWARD alone, row 3 neither.
// OnRampPhrase::ShortText uses rows 1 to 3 by number.
constexpr int32_t kTakeRampMessages[4][3] = {
    {11460, 11462, 11464}, {11461, 11463, 11465}, {11466, 11468, 11470}, {11467, 11469, 11471}};

// Exits by row and side column. Rows of two bits: stays on, then TOWARD.
constexpr int32_t kJunctionMergeMessages[4][3] = {
    {17934, 17936, 17938}, {17935, 17937, 17939}, {11500, 11502, 11504}, {11501, 11503, 11505}};
// Rows: TOWARD, none.
constexpr int32_t kJunctionSignsMessages[2][3] = {{11506, 11508, 11510}, {11507, 11509, 11511}};
// Rows: TOWARD, none. The short text of a junction uses row 1.
constexpr int32_t kJunctionMessages[2][3] = {{11512, 11513, 11514}, {11515, 11516, 11517}};
constexpr int32_t kExitMergeMessages[4][3] = {
    {17940, 17942, 17944}, {17941, 17943, 17945}, {11518, 11520, 11522}, {11519, 11521, 11523}};
// "Take the exit", then "Exit".
constexpr int32_t kUnnumberedMergeMessages[2][4][3] = {
    {{17946, 17948, 17950}, {17947, 17949, 17951}, {11524, 11526, 11528}, {11525, 11527, 11529}},
    {{17952, 17954, 17956}, {17953, 17955, 17957}, {11530, 11532, 11534}, {11531, 11533, 11535}},
};
// Rows: SIGNS, then TOWARD.
constexpr int32_t kNumberedExitMessages[4][3] = {
    {11536, 11540, 11544}, {11537, 11541, 11545}, {11538, 11542, 11546}, {11539, 11543, 11547}};
// Rows: TOWARD, none, as in the plain table below.
constexpr int32_t kSignedExitMessages[2][3] = {{11548, 11550, 11552}, {11549, 11551, 11553}};
constexpr int32_t kPlainExitMessages[2][3] = {{11554, 11556, 11558}, {11555, 11557, 11559}};

}  // namespace

// The tag, its decoration and the on-ramp's turn count all read this one value, so they agree on
// the turn.
TurnMarkup ExitPhraseBase::Turn() const {
  TurnMarkup turn;
  turn.side = static_cast<int32_t>(side());
  turn.maneuver_kind = static_cast<int32_t>(maneuver.maneuver());
  turn.turn_severity = static_cast<int32_t>(severity());
  turn.ramp_turn_marker = no_side;
  return turn;
}

void ExitPhraseBase::MarkupTurnTag(std::string* out) const { AppendRampTurnTag(Turn(), out); }

void ExitPhraseBase::DecorateTurnTag(std::string* out) const { DecorateRampTurnTag(Turn(), out); }

// Signs take precedence over the target roads: once there are any, only a toward sign counts.
// Without signs the target roads serve, except when merging, where they are already the merge text
// and would be named twice.
bool ExitPhraseBase::HasTowardText() const {
  if (!signs.names().empty()) return AnySignIsToward(signs);
  if (merge) return false;
  return !target_roads.IsEmptyForDisplay();
}

// Makes the same choice between signs and roads but does not look at `merge`, so HasTowardText
// must be asked first.
std::string ExitPhraseBase::TowardText(const RenderRequest& request) const {
  if (!signs.names().empty()) return SignListMarkup(localizer, request, signs, kSignsToward);
  return RoadList(request, target_roads);
}

// The merge text and the SIGNS text exclude each other: signs that are not toward signs are left
// out when merging, even if the merge text comes out empty.
ExitPhraseBase::Arguments ExitPhraseBase::SharedArguments(const RenderRequest& request) const {
  Arguments args;
  if (merge) args.merge = RoadList(request, target_roads);
  if (!merge && AnySignIsNotToward(signs)) {
    args.signs = SignListMarkup(localizer, request, signs, kSignsNotToward);
  }
  if (HasTowardText()) args.toward = TowardText(request);
  // Column 2 is the wording without a side. It stays for no_side and for a side that is neither
  // left nor right.
  args.column = 2;
  if (!no_side && side() == kTurnSideLeft) args.column = 0;
  if (!no_side && side() == kTurnSideRight) args.column = 1;
  return args;
}

// The records hold pointers to this phrase's own lists, so they are valid only while the phrase
// lives and stays in place.
void ExitPhraseBase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({start_role ? kRoleOnto : kRoleRampFrom, nullptr, &first_roads, nullptr});
  records->push_back({kRoleRampTarget, nullptr, &target_roads, nullptr});
}

// Gives the column of the after-turn tables, or -1 when the ramp is to be worded without a turn.
// Severity 2 to the right gives (2 - 1) * 2 + 1 = 3. The range check also keeps the index within
// the six columns.
int OnRampPhrase::TurnColumn() const {
  const uint32_t turn = severity();
  if (!HasTurnToMark(Turn()) || turn < 1 || turn > 3) return -1;
  if (side() != kTurnSideLeft && side() != kTurnSideRight) return -1;
  return static_cast<int>(turn - 1) * 2 + (side() == kTurnSideRight ? 1 : 0);
}

void OnRampPhrase::LongText(const RenderRequest& request, std::string* out) {
  const Arguments args = SharedArguments(request);
  const int turn = TurnColumn();
  if (turn >= 0) {
    const std::string at = LandmarkOrIntersection(request, intersecting);
    // AT is the highest bit, so a missing landmark or intersection moves to rows 4 to 7. With
    // TOWARD alone the row is 4 + 2 + 0 = 6.
    const int row = Row({!at.empty(), !args.signs.empty(), !args.toward.empty()});
    const int32_t id =
        args.merge.empty() ? RampAfterTurnMessage(turn, row) : kMergeAfterTurnMessages[turn][row];
    return AppendPresentMessage(id, {&at, &args.merge, &args.signs, &args.toward}, out);
  }
  const auto& ids = args.merge.empty() ? kTakeRampMessages : kMergeViaRampMessages;
  AppendPresentMessage(ids[Row({!args.signs.empty(), !args.toward.empty()})][args.column],
                       {&args.merge, &args.signs, &args.toward}, out);
}

void OnRampPhrase::ShortText(const RenderRequest& request, std::string* out) {
  const Arguments args = SharedArguments(request);
  // The short text names one thing at most, with signs before the toward text. It leaves out the
  // merge and the place of the turn.
  const std::string& named = args.signs.empty() ? args.toward : args.signs;
  const int turn = TurnColumn();
  if (turn >= 0) {
    // The rows without AT: SIGNS alone, TOWARD alone, nothing.
    const int row = !args.signs.empty() ? 5 : !args.toward.empty() ? 6 : 7;
    return AppendPresentMessage(RampAfterTurnMessage(turn, row), {&named}, out);
  }
  // The same three cases as above without the AT bit: 5, 6 and 7 become 1, 2 and 3.
  const int row = !args.signs.empty() ? 1 : !args.toward.empty() ? 2 : 3;
  AppendPresentMessage(kTakeRampMessages[row][args.column], {&named}, out);
}

uint32_t OnRampPhrase::TurnCount(const uint32_t* /*argument*/) const {
  return static_cast<uint32_t>(RampTurnCount(Turn()));
}

void OnRampPhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  // The base records come first, so the intersecting road follows the ramp's own roads.
  ExitPhraseBase::AddClassNameRefs(records);
  records->push_back({kRoleIntersecting, &intersecting, nullptr, nullptr});
}

// The cases run from the most specific to the plainest: junction, merge, numbered exit, signs,
// then toward or nothing. Each case returns, so a later one may rely on the earlier texts being
// empty.
void OffRampPhrase::LongText(const RenderRequest& request, std::string* out) {
  const Arguments args = SharedArguments(request);
  const std::string exit =
      exit_numbers_known ? ExitListMarkup(localizer, first_roads, request) : std::string();
  // Copies the exit text, so a junction whose exit is unknown or renders to nothing falls through
  // to the ordinary wordings.
  const std::string junction = junction_style ? exit : std::string();
  const bool toward = !args.toward.empty();
  const int column = args.column;
  int32_t id;
  if (!junction.empty()) {
    if (!args.merge.empty()) {
      // stays_on is no text but takes a row bit like one. Leaving the road with a toward text
      // gives row 2, and to the right that is 11502.
      id = kJunctionMergeMessages[Row({stays_on, toward})][column];
      return AppendPresentMessage(id, {&junction, &args.merge, &args.toward}, out);
    }
    if (!args.signs.empty()) {
      id = kJunctionSignsMessages[Row({toward})][column];
      return AppendPresentMessage(id, {&junction, &args.signs, &args.toward}, out);
    }
    id = kJunctionMessages[Row({toward})][column];
    return AppendPresentMessage(id, {&junction, &args.toward}, out);
  }
  if (!args.merge.empty()) {
    const int row = Row({stays_on, toward});
    // Without an exit text the first index picks the wording, 0 for "Take the exit" and 1 for
    // "Exit".
    id = !exit.empty() ? kExitMergeMessages[row][column]
                       : kUnnumberedMergeMessages[take_exit_wording ? 0 : 1][row][column];
    return AppendPresentMessage(id, {&exit, &args.merge, &args.toward}, out);
  }
  if (!exit.empty()) {
    // With TOWARD but no SIGNS the row is 2, and to the left that is 11538.
    id = kNumberedExitMessages[Row({!args.signs.empty(), toward})][column];
    return AppendPresentMessage(id, {&exit, &args.signs, &args.toward}, out);
  }
  if (!args.signs.empty()) {
    id = kSignedExitMessages[Row({toward})][column];
    return AppendPresentMessage(id, {&args.signs, &args.toward}, out);
  }
  AppendPresentMessage(kPlainExitMessages[Row({toward})][column], {&args.toward}, out);
}

// Names the first thing known, in the order exit, signs, toward. The fixed rows are those of the
// long text's tables with no further text: 1 where TOWARD is the one flag, 3 where SIGNS is a flag
// too.
void OffRampPhrase::ShortText(const RenderRequest& request, std::string* out) {
  const Arguments args = SharedArguments(request);
  const std::string exit =
      exit_numbers_known ? ExitListMarkup(localizer, first_roads, request) : std::string();
  const int column = args.column;
  if (junction_style && !exit.empty()) {
    return AppendMessage(kJunctionMessages[1][column], {exit}, out);
  }
  if (!exit.empty()) return AppendMessage(kNumberedExitMessages[3][column], {exit}, out);
  if (!args.signs.empty()) return AppendMessage(kSignedExitMessages[1][column], {args.signs}, out);
  if (!args.toward.empty()) {
    return AppendMessage(kPlainExitMessages[0][column], {args.toward}, out);
  }
  // Without anything known the exit is not worded by side.
  AppendMessage(kPlainExitMessages[1][2], {}, out);
}

// The argument points to a side to compare with; null counts as no match.
uint32_t OffRampPhrase::TurnCount(const uint32_t* argument) const {
  return argument != nullptr && side() == argument[0] ? 2 : 1;
}

}  // namespace zud
