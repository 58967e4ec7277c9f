/*
 * Turns the name references of a phrase into cues appended to a step. Each reference is expanded
 * to names in the order that suits its role, and the role, with the name's flags, then decides the
 * cue kind or that there is no cue. A name's text is built under three option sets fixed at
 * construction. The alternative and spoken texts are stored only where they differ from the
 * display text, so an absent one means the same as the display text.
 */
#include "offline/routing/describer/step_cues.h"

#include <string>
#include <vector>

#include "offline/routing/describer/sign_set.h"

namespace zud {
namespace {

using lumo_velkin::directions::DirectionsStepCueProto;

RenderRequest SpokenRequest() {
  RenderRequest request;
  request.form = 0;
  request.variant = kGuidanceVariant;
  return request;
}

NameListOptions AlternativeOptions(const Localizer* localizer) {
  NameListOptions options(localizer);
  options.use_alternative_text = true;
  return options;
}

// The cue kind of a name in a reference of `role`; -1 for roles that give no cue.
int CueKind(uint32_t role, const RoadName& name) {
  switch (role) {
    case kRoleSigns:
      return (name.flags() & kNameFlagToward) != 0 ? 1 : 0;
    case kRoleIntersecting:
      return 9;
    case kRoleOnto:
      return (name.flags() & kNameFlagExitNumber) != 0 ? 3 : 0;
    case kRoleToward:
      return 2;
    case kRolePreferred:
      return 4;
    case kRoleFormer:
      return 5;
    case kRoleCrossing:
      return 8;
    case kRoleRampTarget:
      return 0;
    // Ends here for kRoleRampFrom too, which has no case of its own: its names are listed but give
    // no cue.
    default:
      return -1;
  }
}

std::string RecordText(const NameListOptions& options, const RoadName& name) {
  // A fresh record for each call, so nothing carries over from another name or option set.
  NameRecord record;
  BuildNameRecord(options, name, &record);
  return record.text;
}

}  // namespace

StepCueWriter::StepCueWriter(const Localizer* localizer)
    : localizer_(localizer),
      display_(localizer),
      alternative_(AlternativeOptions(localizer)),
      spoken_(localizer, SpokenRequest()) {}

void StepCueWriter::Write(const StepPhrase& phrase, lumo_velkin::directions::Step* step) const {
  std::vector<NameRef> refs;
  phrase.CollectNameRefs(&refs);
  for (const NameRef& ref : refs) {
    std::vector<const RoadName*> names;
    if (ref.role == kRoleSigns) {
      if (ref.signs == nullptr) continue;
      names = SelectSigns(*ref.signs, LanguageOfLocalizer(localizer_), kAllSigns, nullptr);
    } else if (ref.role == kRoleIntersecting) {
      if (ref.member == nullptr) continue;
      NameSet selected;
      ref.member->SelectNames(localizer_, nullptr, &selected);
      names.assign(selected.begin(), selected.end());
      // SelectNames fills a set, whose order is not the display order, so the names are sorted
      // here.
      OrderNamesForDisplay(&names);
    } else {
      if (ref.names == nullptr) continue;
      names = ref.names->DisplayNameList(localizer_, nullptr);
    }
    for (const RoadName* name : names) {
      const int kind = CueKind(ref.role, *name);
      // Tested before add_cue, which would otherwise leave an empty cue on the step.
      if (kind < 0) continue;
      DirectionsStepCueProto* cue = step->add_cue();
      cue->set_cue_type(static_cast<DirectionsStepCueProto::CueType>(kind));
      const std::string text = RecordText(display_, *name);
      cue->set_text(text);
      const std::string alternative = RecordText(alternative_, *name);
      if (alternative != text) cue->set_second_text(alternative);
      const std::string spoken = RecordText(spoken_, *name);
      if (spoken != text) cue->set_third_text(spoken);
      if (!name->language().empty()) cue->set_field_7(name->language());
      if (!name->country().empty()) cue->set_field_8(name->country());
    }
  }
}

}  // namespace zud
