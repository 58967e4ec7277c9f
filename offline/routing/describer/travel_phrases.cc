/*
 * Builds the sentences for boarding a ferry or car train, for the destination step and for
 * crossing the border of a toll zone. Each text method picks a message id from what the phrase
 * knows (a name, a landing place, a distance, roads) and appends the filled message to *out; only
 * RenderText empties *out first. Names and places are escaped or turned into markup before they go
 * into a message, so a finished sentence can hold markup.
 */
#include "offline/routing/describer/travel_phrases.h"

#include "offline/routing/describer/road_lists.h"
#include "strings/stringprintf.h"

namespace zud {
namespace {

constexpr int32_t kTakeTheNamedTo = 12302;
constexpr int32_t kTakeTheNamed = 12303;
constexpr int32_t kTakeFerryNamedTo = 12306;
constexpr int32_t kTakeFerryNamed = 12307;
constexpr int32_t kTakeFerryTo = 12310;
constexpr int32_t kTakeFerry = 12311;
constexpr int32_t kTakeTrainNamedTo = 12314;
constexpr int32_t kTakeTrainNamed = 12315;
constexpr int32_t kTakeTrainTo = 12318;
constexpr int32_t kTakeTrain = 12319;

constexpr int32_t kArrival = 25630;
constexpr int32_t kYouWillArrive = 25631;
constexpr int32_t kArriveAtDestination = 25637;
constexpr int32_t kYouHaveArrived = 25644;

// Toll zones: [entering][distance present, distance and road present], and without distance.
constexpr int32_t kTollZoneMessages[2][2] = {{12321, 12327}, {12324, 12326}};
constexpr int32_t kTollZoneNoDistance[2] = {12322, 12325};

}  // namespace

void FerryPhrase::LongText(const RenderRequest& request, std::string* out) {
  const std::string name = RoadList(request, line_names);
  // The landing place can stand first in the sentence (in Urdu, say), so it gets the same
  // direction marks as a road name of the other writing direction.
  const std::string dest = EscapeMarkupText(BidiWrapPlainText(localizer, destination));
  const bool to = !dest.empty();
  // Tested before the ferry flag, so a name that says ferry gives "Take the Island Ferry" whatever
  // kind of line it is. With an empty name this branch is skipped and a ferry ends at "Take the
  // ferry".
  if (!name.empty() && name_says_ferry) {
    return to ? AppendMessage(kTakeTheNamedTo, {name, dest}, out)
              : AppendMessage(kTakeTheNamed, {name}, out);
  }
  if (!ferry) {
    if (!name.empty()) {
      return to ? AppendMessage(kTakeTrainNamedTo, {name, dest}, out)
                : AppendMessage(kTakeTrainNamed, {name}, out);
    }
    return to ? AppendMessage(kTakeTrainTo, {dest}, out) : AppendMessage(kTakeTrain, {}, out);
  }
  if (!name.empty()) {
    return to ? AppendMessage(kTakeFerryNamedTo, {name, dest}, out)
              : AppendMessage(kTakeFerryNamed, {name}, out);
  }
  to ? AppendMessage(kTakeFerryTo, {dest}, out) : AppendMessage(kTakeFerry, {}, out);
}

void FerryPhrase::ShortText(const RenderRequest& request, std::string* out) {
  const std::string name = RoadList(request, line_names);
  if (!ferry) {
    return name.empty() ? AppendMessage(kTakeTrain, {}, out)
                        : AppendMessage(kTakeTrainNamed, {name}, out);
  }
  // The short form leaves out the landing place. A ferry whose name is said to hold the word but
  // came out empty gets no text at all, where LongText still writes "Take the ferry".
  if (name_says_ferry) {
    if (!name.empty()) AppendMessage(kTakeTheNamed, {name}, out);
    return;
  }
  name.empty() ? AppendMessage(kTakeFerry, {}, out) : AppendMessage(kTakeFerryNamed, {name}, out);
}

void FerryPhrase::AddClassNameRefs(std::vector<NameRef>* records) const {
  // The record points at the member, so it is valid just as long as the phrase.
  records->push_back({kRoleOnto, nullptr, &line_names, nullptr});
}

void ArrivalPhrase::LongText(const RenderRequest& /*request*/, std::string* out) {
  *out += Message(kArrival);
}

void ArrivalPhrase::ShortText(const RenderRequest& /*request*/, std::string* out) {
  *out += Message(kYouWillArrive);
}

void ArrivalPhrase::ApproachText(const RenderRequest& /*request*/, std::string* out) {
  *out += Message(kArriveAtDestination);
}

void ArrivalPhrase::ArrivalText(const RenderRequest& /*request*/, std::string* out) {
  *out += Message(kYouHaveArrived);
}

void ArrivalPhrase::GreetingText(const RenderRequest& /*request*/, std::string* out) {
  *out += Message(kArrival);
}

void TollZonePhrase::LongText(const RenderRequest& request, std::string* out) {
  const int index = entering ? 1 : 0;
  // Zero and negative distances drop the road as well: distance 0 with road A1 gives just
  // "Entering toll zone".
  if (distance < 1) return AppendMessage(kTollZoneNoDistance[index], {}, out);
  std::string dist;
  if (request.formatting_context != nullptr) {
    dist = FormatTollDistance(distance, *request.formatting_context);
  } else {
    dist = FormatTollDistance(distance, FormattingContext(localizer));
  }
  // The attribute keeps the exact metres while the text is rounded: 1560 stays 1560 in the
  // attribute around a text of 1.6 km.
  dist = StringPrintf("<distance meters='%d'>%s</distance>", distance, dist.c_str());
  const std::string at =
      at_roads.IsEmptyForDisplay() ? std::string() : RoadListMarkup(localizer, request, at_roads);
  if (at.empty()) return AppendMessage(kTollZoneMessages[index][0], {dist}, out);
  AppendMessage(kTollZoneMessages[index][1], {dist, at}, out);
}

void TollZonePhrase::RenderText(const RenderRequest& request, std::string* out) {
  out->clear();
  // The form is not copied, so a caller asking for form 1 still gets the long sentence.
  RenderRequest long_form;
  long_form.formatting_context = request.formatting_context;
  long_form.variant = request.variant;
  long_form.flag = request.flag;
  LongText(long_form, out);
  PostProcess(out);
}

}  // namespace zud
