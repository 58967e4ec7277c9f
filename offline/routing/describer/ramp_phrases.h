// The phrases of entering and leaving a controlled-access road: taking a ramp
// (possibly after a turn) and merging onto the road it leads to, and leaving by
// an exit, numbered or not, worded as a numbered junction where the country
// does so. The sentences name the ramp by its signs, so the steps show no
// signpost.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_RAMP_PHRASES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_RAMP_PHRASES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/routing/describer/step_phrase.h"

namespace zud {

class ExitPhraseBase : public StepPhrase {
 public:
  using StepPhrase::StepPhrase;

  bool HasSignpost() const override { return false; }
  // "<turn side='...'/>" when the no-side flag is set and the step has a side.
  void MarkupTurnTag(std::string* out) const override;
  // The SLIGHT or SHARP type of the turn element.
  void DecorateTurnTag(std::string* out) const override;

  // Whether the step has a destination to word: the toward signs when there are
  // signs; else the target roads unless they are merged onto.
  bool HasTowardText() const;
  // The toward signs when there are signs, else the road list of the target
  // roads.
  std::string TowardText(const RenderRequest& request) const;

  // Exit numbers or names (off-ramps) or the road the ramp starts from
  // (on-ramps).
  RoadNameSet first_roads;
  RoadNameSet target_roads;
  bool merge = false;
  // The ramp leaves on the side traffic keeps to: no side words.
  bool no_side = false;

 protected:
  // The argument texts both classes share, and the side column (left, right,
  // none).
  struct Arguments {
    std::string merge;
    std::string signs;
    std::string toward;
    int column;
  };
  Arguments SharedArguments(const RenderRequest& request) const;
  TurnMarkup Turn() const;
  void AddClassNameRefs(std::vector<NameRef>* records) const override;
  // The whole step is decorated only when no turn of the ramp is worded.
  bool DecoratesAfterMarkup() const override { return !HasTurnToMark(Turn()); }
};

class OnRampPhrase : public ExitPhraseBase {
 public:
  using ExitPhraseBase::ExitPhraseBase;

  uint32_t ManeuverType() const override { return kManeuverOnRamp; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // Never names the crossing or the merge target.
  void ShortText(const RenderRequest& request, std::string* out) override;
  // 2 with a worded turn of severity 1 to 3, else 1.
  uint32_t TurnCount(const uint32_t* /*argument*/) const override;

  IntersectionSet intersecting;

 protected:
  void AddClassNameRefs(std::vector<NameRef>* records) const override;

 private:
  // The column of the turn tables (Slight, Turn, Sharp; left, right), or -1
  // without a turn.
  int TurnColumn() const;
};

class OffRampPhrase : public ExitPhraseBase {
 public:
  using ExitPhraseBase::ExitPhraseBase;

  uint32_t ManeuverType() const override { return kManeuverOffRamp; }
  void LongText(const RenderRequest& request, std::string* out) override;
  // Never names the merge target.
  void ShortText(const RenderRequest& request, std::string* out) override;
  bool IsTakeExitWording() const override { return take_exit_wording; }
  // 2 when the step's side is the first word of the record, else 1.
  uint32_t TurnCount(const uint32_t* argument) const override;

  // Unnumbered exits that merge read "Take the exit" rather than "Exit".
  bool take_exit_wording = false;
  bool exit_numbers_known = false;
  // The road merged onto is the road the route was on.
  bool stays_on = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_RAMP_PHRASES_H_
