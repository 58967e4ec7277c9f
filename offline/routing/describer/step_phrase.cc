/*
 * Puts a step's markup together from the pieces a phrase class supplies through its virtual
 * methods. StepMarkup and SimpleStepMarkup clear the output and wrap AppendText, which picks the
 * long or short sentence and then lets the class rework the result. The Render methods clear the
 * output too and pass on to a sentence method that may add nothing. The remaining helpers turn
 * name sets, landmarks and headings into argument texts, with an empty text for a set that has
 * nothing to show, which AppendPresentMessage then leaves out.
 */
#include "offline/routing/describer/step_phrase.h"

#include "offline/routing/describer/message_format.h"
#include "offline/routing/describer/road_lists.h"

namespace zud {
namespace {

constexpr int32_t kMessageSignsForId = 45;

}  // namespace

const char* Phrase::Message(int32_t id) const { return LocalizedMessage(localizer, id); }

void Phrase::AppendMessage(int32_t id, std::initializer_list<std::string_view> args,
                           std::string* out) const {
  zud::AppendMessage(out, Message(id), args);
}

// Later texts move up over empty ones: with an empty first and "Main St" second, "Main St" is
// passed as the first argument. The id must therefore be a message with as many placeholders as
// there are texts left.
void Phrase::AppendPresentMessage(int32_t id, std::initializer_list<const std::string*> args,
                                  std::string* out) const {
  std::vector<std::string_view> present;
  for (const std::string* arg : args) {
    if (!arg->empty()) present.push_back(*arg);
  }
  // An initializer list cannot be built from a vector whose size is known only at run time, so
  // each count has its own call.
  switch (present.size()) {
    case 0: return AppendMessage(id, {}, out);
    case 1: return AppendMessage(id, {present[0]}, out);
    case 2: return AppendMessage(id, {present[0], present[1]}, out);
    case 3: return AppendMessage(id, {present[0], present[1], present[2]}, out);
    default: return AppendMessage(id, {present[0], present[1], present[2], present[3]}, out);
  }
}

StepPhrase::StepPhrase(const Localizer* localizer, const SignSet& signs) : Phrase(localizer) {
  this->signs = signs;
}

void StepPhrase::AppendText(const RenderRequest& request, std::string* out) {
  if (request.form == 0) {
    LongText(request, out);
  } else {
    ShortText(request, out);
  }
  // Gets all of *out, so within StepMarkup it sees the opening tag and turn element as well as the
  // sentence.
  PostProcess(out);
}

void StepPhrase::StepMarkup(const RenderRequest& request, bool with_notes, std::string* out) {
  out->clear();
  AppendStepOpenTag(static_cast<int32_t>(ManeuverType()), distance, multiline, out);
  MarkupTurnTag(out);
  AppendText(request, out);
  if (multiline) {
    const std::string sub_line = SubLineText(request);
    if (!sub_line.empty()) out->append(" <sub>").append(sub_line).append("</sub>");
  }
  if (HasSignpost() && !signs.names().empty()) {
    const std::string list = SignListMarkup(localizer, request, signs, kAllSigns);
    // The set can hold names and still give an empty list, so the list is tested too; otherwise an
    // empty signpost would be written.
    if (!list.empty()) {
      out->append(" <signpost>");
      zud::AppendMessage(out, Message(kMessageSignsForId), {list});
      out->append("</signpost>");
    }
  }
  if (with_notes && notes != nullptr) {
    for (const StepNote& note : *notes) AppendStepNoteMarkup(note, out);
  }
  out->append("</step>");
  // Comes last because it works on the finished step, closing tag included.
  if (DecoratesAfterMarkup()) DecorateTurnTag(out);
}

void StepPhrase::SimpleStepMarkup(const RenderRequest& request, std::string* out) {
  out->clear();
  AppendStepOpenTag(static_cast<int32_t>(ManeuverType()), distance, multiline, out);
  AppendText(request, out);
  out->append("</step>");
}

void StepPhrase::RenderApproachText(const RenderRequest& request, std::string* out) {
  out->clear();
  ApproachText(request, out);
}

void StepPhrase::RenderArrivalText(const RenderRequest& request, std::string* out) {
  out->clear();
  ArrivalText(request, out);
}

void StepPhrase::RenderGreetingText(const RenderRequest& request, std::string* out) {
  out->clear();
  GreetingText(request, out);
}

void StepPhrase::CollectNameRefs(std::vector<NameRef>* records) const {
  *records = extra_name_refs;
  // Points at this phrase's own signs, so the references must not be used after the phrase is
  // gone.
  records->push_back({kRoleSigns, nullptr, nullptr, &signs});
  AddClassNameRefs(records);
}

uint32_t StepPhrase::TurnType() const {
  // Forks and merges trade numbers: maneuver 7 gives 8 and maneuver 8 gives 7.
  switch (maneuver.maneuver()) {
    case 4: return 5;
    case 7: return 8;
    case 8: return 7;
    case 12: return 6;
    default: return severity();
  }
}

std::string StepPhrase::RoadList(const RenderRequest& request, const RoadNameSet& set) const {
  if (set.IsEmptyForDisplay()) return {};
  return RoadListMarkup(localizer, request, set);
}

std::string StepPhrase::IntersectionList(const RenderRequest& request,
                                         const IntersectionSet& set) const {
  if (set.names().empty()) return {};
  return IntersectionListMarkup(localizer, request, set);
}

std::string StepPhrase::LandmarkOrIntersection(const RenderRequest& request,
                                               const IntersectionSet& set) const {
  if (!set.names().empty()) return IntersectionListMarkup(localizer, request, set);
  return FormatLandmarkMarkup(landmark_name, landmark_id);
}

std::string StepPhrase::HeadingMarkup(uint32_t value) const {
  std::string out;
  if (localizer != nullptr) {
    FormatHeadingMarkup(*localizer, static_cast<int32_t>(value), &out);
  } else {
    // Without a localizer a default one stands in, so a heading can still be written.
    const Localizer english;
    FormatHeadingMarkup(english, static_cast<int32_t>(value), &out);
  }
  return out;
}

bool StepPhrase::StayOnSameRoad(const RoadNameSet& from, const RoadNameSet& to) const {
  // The first test keeps two unnamed roads from counting as the same road.
  return !from.IsEmptyForDisplay() && from.SameNamesWithAffixes(localizer, to);
}

RenderRequest WithForm(const RenderRequest& request, uint32_t form, uint32_t variant) {
  RenderRequest copy = request;
  copy.form = form;
  copy.variant = variant;
  return copy;
}

}  // namespace zud
