/*
 * Words keep, merge and interchange steps by picking a message id and filling in rendered road and
 * sign lists. Each long sentence first renders its lists, then chooses the id by which of them
 * came out non-empty, so the id and the arguments passed along must agree. Ids for a side or a
 * fork come from tables whose column order is tied to the index arithmetic here, so tables and
 * arithmetic must change together. The short keep sentence uses the same tables but fewer lists.
 */
#include "offline/routing/describer/junction_phrases.h"

#include "offline/routing/describer/road_lists.h"

namespace zud {
namespace {

// Keep sentences with a side, by family (left at a fork, right at a fork, left, right) and
// form: with ON (stay, then continue; each without and with SIGNS, each without and with
// MERGE), then without ON: SIGNS, SIGNS and MERGE, MERGE, TOWARD, the lead alone.
enum KeepForm { kKeepOn = 0, kKeepSigns = 8, kKeepSignsMerge, kKeepMerge, kKeepToward, kKeepLead };
// For example, keeping right at a fork to stay on a road, with signs and a merge, is row 1, column
// 0 + 2 + 1 = 3, which gives 17918.
constexpr int32_t kKeepMessages[4][13] = {
    {17905, 17904, 17903, 17902, 17909, 17908, 17907, 17906, 17294, 17293, 17295, 17296, 17297},
    {17921, 17920, 17919, 17918, 17925, 17924, 17923, 17922, 17304, 17303, 17305, 17306, 17307},
    {17913, 17912, 17911, 17910, 17917, 17916, 17915, 17914, 17299, 17298, 17300, 17301, 17302},
    {17929, 17928, 17927, 17926, 17933, 17932, 17931, 17930, 17309, 17308, 17310, 17311, 17312},
};
// Without a side: the eight ON forms as above, then the rest.
constexpr int32_t kKeepOnMessages[8] = {17897, 17896, 17895, 17894, 17901, 17900, 17899, 17898};
constexpr int32_t kFollowSigns = 17289;
constexpr int32_t kFollowSignsMerge = 17288;
constexpr int32_t kRampMerge = 17291;
constexpr int32_t kContinueToward = 17290;
constexpr int32_t kContinueOnRamp = 17292;
constexpr int32_t kContinue = 17893;

constexpr int32_t kMergeOnto = 10600;
constexpr int32_t kMergeOntoTheRoad = 25629;

// Interchange sentences by side (left, right, other) and signs (SIGNS and TOWARD, SIGNS,
// TOWARD, none): with the interchange's name, then without.
constexpr int32_t kInterchangeMessages[2][3][4] = {
    {{13262, 13263, 13264, 25609}, {13265, 13266, 13267, 25610}, {13268, 13269, 13270, 25611}},
    {{25615, 25616, 25617, 25625}, {25618, 25619, 25620, 25626}, {25621, 25622, 25623, 25627}},
};

// The column of the form with ON: stay or continue, SIGNS, MERGE.
int OnForm(bool stay, const std::string& signs, const std::string& merge) {
  // The three choices add up to 0 to 7 without overlap, so the result fits both the ON columns of
  // the side table and the table without a side. To continue with signs but no merge is 4 + 2 = 6,
  // which is 17899 without a side.
  return (stay ? 0 : 4) + (signs.empty() ? 0 : 2) + (merge.empty() ? 0 : 1);
}

}  // namespace

// The first list that is present decides the family of the sentence: roads to be on, then signs,
// then the merge target, then the destination, and last a sentence without names.
void KeepPhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string on = RoadList(request, on_roads);
  const std::string sign_list = signs.names().empty()
                                    ? std::string()
                                    : SignListMarkup(localizer, request, signs, kAllSigns);
  const std::string toward = RoadList(request, next_roads);
  // With the merge flag set, this and `toward` hold the same text, so a merge target that finds no
  // merge sentence below can still be named as a destination.
  const std::string merge_onto = merge ? toward : std::string();
  const bool stay = StayOnSameRoad(from_roads, on_roads);
  if (side() == kTurnSideNone) {
    int32_t id;
    if (!on.empty()) {
      id = kKeepOnMessages[OnForm(stay, sign_list, merge_onto)];
    } else if (!sign_list.empty()) {
      id = merge_onto.empty() ? kFollowSigns : kFollowSignsMerge;
    } else if (!merge_onto.empty() && ramp) {
      // Off a ramp, a merge without roads or signs falls through to the next branch and reads
      // "Continue toward".
      id = kRampMerge;
    } else if (!toward.empty()) {
      // Sent directly because the destination is not among the three lists passed at the end of
      // the branch.
      return AppendMessage(kContinueToward, {toward}, out);
    } else {
      id = ramp ? kContinueOnRamp : kContinue;
    }
    // Whichever id was chosen, its sentence names just those of the three lists that are
    // non-empty, in this order.
    return AppendPresentMessage(id, {&on, &sign_list, &merge_onto}, out);
  }
  // Any side other than left and none takes the right-hand row, so an unexpected side value still
  // gets a valid index.
  const int32_t* ids = kKeepMessages[(fork ? 0 : 2) + (side() == kTurnSideLeft ? 0 : 1)];
  int form;
  if (!on.empty()) {
    form = kKeepOn + OnForm(stay, sign_list, merge_onto);
  } else if (!sign_list.empty()) {
    form = merge_onto.empty() ? kKeepSigns : kKeepSignsMerge;
  } else if (!merge_onto.empty()) {
    // Unlike the branch without a side, this needs no ramp.
    form = kKeepMerge;
  } else if (!toward.empty()) {
    return AppendMessage(ids[kKeepToward], {toward}, out);
  } else {
    form = kKeepLead;
  }
  AppendPresentMessage(ids[form], {&on, &sign_list, &merge_onto}, out);
}

// With a side, only the road to be on is named, or just the lead. Without one, signs come before
// the road, the reverse of the long sentence: "Stay on Main St, follow signs for Zurich" shortens
// to "Follow signs for Zurich".
void KeepPhrase::ShortText(const RenderRequest& request, std::string* out) {
  const std::string on = RoadList(request, on_roads);
  const bool stay = StayOnSameRoad(from_roads, on_roads);
  if (side() != kTurnSideNone) {
    const int32_t* ids = kKeepMessages[(fork ? 0 : 2) + (side() == kTurnSideLeft ? 0 : 1)];
    if (on.empty()) return AppendMessage(ids[kKeepLead], {}, out);
    return AppendMessage(ids[kKeepOn + OnForm(stay, {}, {})], {on}, out);
  }
  if (!signs.names().empty()) {
    const std::string list = SignListMarkup(localizer, request, signs, kAllSigns);
    // A sign list that renders to nothing falls through to the road names instead of leaving a
    // sentence without its object.
    if (!list.empty()) return AppendMessage(kFollowSigns, {list}, out);
  }
  if (!on.empty()) return AppendMessage(kKeepOnMessages[OnForm(stay, {}, {})], {on}, out);
  const std::string toward = RoadList(request, next_roads);
  if (!toward.empty()) return AppendMessage(kContinueToward, {toward}, out);
  AppendMessage(ramp ? kContinueOnRamp : kContinue, {}, out);
}

uint32_t KeepPhrase::TurnCount(const uint32_t* argument) const {
  if (side() == kTurnSideNone) return 1;
  // The null test must come first; a non-null record needs at least two words.
  return argument != nullptr && argument[1] > 0 ? 1 : 0;
}

// The records point at this phrase's own road sets, so they must not outlive it. The last role
// depends on fork and ramp together; the merge flag has no influence on it.
void KeepPhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleOnto, nullptr, &on_roads, nullptr});
  records->push_back(
      {fork && ramp ? kRoleRampTarget : kRoleToward, nullptr, &next_roads, nullptr});
}

void MergePhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string onto = RoadList(request, onto_roads);
  // Without a road name the sentence needs its own message, as the other one has a place for the
  // name.
  if (onto.empty()) return AppendMessage(kMergeOntoTheRoad, {}, out);
  AppendMessage(kMergeOnto, {onto}, out);
}

uint32_t MergePhrase::TurnCount(const uint32_t* argument) const {
  // Reads the third word, so a non-null record must have at least three; null counts as 0.
  return argument != nullptr && argument[0] != argument[2] ? 1 : 0;
}

void MergePhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  records->push_back({kRoleOnto, nullptr, &onto_roads, nullptr});
}

void InterchangePhrase::LongText(const RenderRequest& request, std::string* out) {
  // The name is rendered in form 0 whatever form was asked for, so the short sentence also shows
  // it in full.
  const std::string name =
      named ? ExitListMarkup(localizer, interchange_names, WithForm(request, 0, request.variant),
                             "interchangelist", "interchange")
            : std::string();
  // The signs are split into two separate lists, and each is rendered only when at least one sign
  // belongs to it.
  const std::string sign_list = AnySignIsNotToward(signs)
                                    ? SignListMarkup(localizer, request, signs, kSignsNotToward)
                                    : std::string();
  const std::string toward = AnySignIsToward(signs)
                                 ? SignListMarkup(localizer, request, signs, kSignsToward)
                                 : std::string();
  // Here an unknown side counts as no side, while keep sentences treat it as right.
  const int column = side() == kTurnSideLeft ? 0 : side() == kTurnSideRight ? 1 : 2;
  // Row 0 has both lists, 1 only signs, 2 only toward signs, 3 neither. Toward signs alone,
  // without a name or side, are [1][2][2], or 25623.
  const int row = sign_list.empty() ? (toward.empty() ? 3 : 2) : (toward.empty() ? 1 : 0);
  // Testing the rendered name rather than the flag means a named interchange whose name comes out
  // empty gets the wording without a name.
  AppendPresentMessage(kInterchangeMessages[name.empty() ? 1 : 0][column][row],
                       {&name, &sign_list, &toward}, out);
}

}  // namespace zud
