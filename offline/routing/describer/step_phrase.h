// Step phrases: one object per step of a described route. The step assembly fills a phrase's
// inputs (maneuver attributes, the road name sets that play a role in its sentence, signs,
// landmark data, class flags); the renderer then asks it, through the virtual interface below,
// for its long and short sentences, its full and simple step markup, its second line and the
// name sets it uses.
//
// Phrase holds the localizer (not owned) and the landmark data; StepPhrase adds the fields
// every step carries. Phrases are built, rendered and destroyed on the describing thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_PHRASE_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_PHRASE_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/render_request.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/sign_set.h"
#include "offline/routing/describer/step_markup.h"
#include "proto/routing/describer.pb.h"

namespace zud {

// Maneuver types of the phrase classes.
constexpr uint32_t kManeuverDepart = 1;
constexpr uint32_t kManeuverNameChange = 2;
constexpr uint32_t kManeuverUTurn = 4;
constexpr uint32_t kManeuverOnRamp = 5;
constexpr uint32_t kManeuverOffRamp = 6;
constexpr uint32_t kManeuverFork = 7;
constexpr uint32_t kManeuverMerge = 8;
constexpr uint32_t kManeuverEnterCircle = 9;
constexpr uint32_t kManeuverExitCircle = 10;
constexpr uint32_t kManeuverCircle = 11;
constexpr uint32_t kManeuverStraight = 12;

class Phrase {
 public:
  explicit Phrase(const Localizer* localizer) : localizer(localizer) {}
  virtual ~Phrase() = default;
  Phrase(const Phrase&) = delete;
  Phrase& operator=(const Phrase&) = delete;

  // The sentences, appended to *out.
  virtual void LongText(const RenderRequest& request, std::string* out) = 0;
  // The long sentence unless a class has a short one.
  virtual void ShortText(const RenderRequest& request, std::string* out) {
    LongText(request, out);
  }
  virtual void ApproachText(const RenderRequest& /*request*/, std::string* /*out*/) {}
  virtual void ArrivalText(const RenderRequest& /*request*/, std::string* /*out*/) {}
  virtual void GreetingText(const RenderRequest& /*request*/, std::string* /*out*/) {}
  // Runs over the whole step text once the sentence is in it.
  virtual void PostProcess(std::string* /*out*/) {}

  // The message `id` of the response locale (its English wording without a localizer).
  const char* Message(int32_t id) const;
  // Appends message `id` with its placeholders filled from `args`.
  void AppendMessage(int32_t id, std::initializer_list<std::string_view> args,
                     std::string* out) const;
  // Appends message `id` filled with the texts of `args` that are not empty, in order (at most
  // four are used).
  void AppendPresentMessage(int32_t id, std::initializer_list<const std::string*> args,
                            std::string* out) const;

  const Localizer* localizer;
  uint32_t reserved = 0;
  std::string landmark_name;
  LandmarkId landmark_id;
  std::string second_landmark;
};

class StepPhrase : public Phrase {
 public:
  // Indexes of the rendered texts.
  enum Text {
    kMarkup = 0,
    kShortMarkup = 1,
    kSpokenMarkup = 2,
    kSpokenShortMarkup = 3,
    kApproachText = 4,
    kArrivalText = 5,
    kGreetingText = 6,
  };

  StepPhrase(const Localizer* localizer, const SignSet& signs);

  virtual uint32_t ManeuverType() const = 0;
  // Replaces *out by the whole step: opening tag, turn element, sentence, second line,
  // signpost, notes (when asked for) and closing tag.
  virtual void StepMarkup(const RenderRequest& request, bool with_notes, std::string* out);
  // Replaces *out by the opening tag, the sentence and the closing tag.
  virtual void SimpleStepMarkup(const RenderRequest& request, std::string* out);
  virtual void RenderApproachText(const RenderRequest& request, std::string* out);
  virtual void RenderArrivalText(const RenderRequest& request, std::string* out);
  virtual void RenderGreetingText(const RenderRequest& request, std::string* out);
  virtual bool IsTakeExitWording() const { return false; }
  // Replaces *records by the extra references, the signs (role 2), then the class's own.
  virtual void CollectNameRefs(std::vector<NameRef>* records) const;
  virtual uint32_t TurnCount(const uint32_t* /*argument*/) const { return 0; }
  // Maneuver kinds 4, 7, 8 and 12 give 5, 8, 7 and 6; other kinds the severity.
  virtual uint32_t TurnType() const;
  virtual uint32_t Side() const { return static_cast<uint32_t>(maneuver.side()); }
  virtual bool HasExitAngle() const { return false; }
  virtual int32_t ExitAngle() const { return exit_angle; }
  virtual void MarkupTurnTag(std::string* /*out*/) const {}
  virtual bool HasSignpost() const { return true; }
  virtual void PrepareMultiline() {}
  virtual std::string SubLineText(const RenderRequest& /*request*/) const { return {}; }
  virtual void DecorateTurnTag(std::string* /*out*/) const {}

  // The long sentence for form 0, else the short one; then PostProcess over *out.
  void AppendText(const RenderRequest& request, std::string* out);

  uint32_t landmark_position = 0;  // 1 the turn is before the landmark, 2 after it
  corvid::ManeuverAttributes maneuver;
  uint32_t heading = 0;
  int32_t exit_angle = -1;
  bool junction_style = false;
  bool start_role = false;
  int32_t reserved_words[2] = {-1, -1};
  std::array<std::string, 7> texts;
  bool rendered = false;
  SignSet signs;
  std::unique_ptr<std::vector<StepNote>> notes;
  std::vector<NameRef> extra_name_refs;
  double duration = 0.0;
  double distance = 0.0;
  double further_totals[2] = {0.0, 0.0};
  uint8_t totals_flags = 0;
  bool multiline = false;
  uint8_t reserved_byte = 1;
  std::string reserved_text;
  uint32_t destination_side = kTurnSideNone;

 protected:
  // The class's references after (2, signs).
  virtual void AddClassNameRefs(std::vector<NameRef>* /*records*/) const {}

  uint32_t severity() const { return static_cast<uint32_t>(maneuver.turn_kind()); }
  uint32_t side() const { return static_cast<uint32_t>(maneuver.side()); }

  // The argument texts of sentences: a road list (empty for a set with nothing to display),
  // an intersection list, and the intersection list or else the landmark element.
  std::string RoadList(const RenderRequest& request, const RoadNameSet& set) const;
  std::string IntersectionList(const RenderRequest& request, const IntersectionSet& set) const;
  std::string LandmarkOrIntersection(const RenderRequest& request,
                                     const IntersectionSet& set) const;
  // The from set has names to display and both select the same names with their affixes.
  bool StayOnSameRoad(const RoadNameSet& from, const RoadNameSet& to) const;
  // The direction element of a heading.
  std::string HeadingMarkup(uint32_t heading) const;
  // Whether StepMarkup ends with DecorateTurnTag over the whole step.
  virtual bool DecoratesAfterMarkup() const { return false; }
};

// The request copy of `request` with another form and variant.
RenderRequest WithForm(const RenderRequest& request, uint32_t form, uint32_t variant);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_STEP_PHRASE_H_
