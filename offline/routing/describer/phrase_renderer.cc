/*
 * Renders the texts of one phrase in passes whose order matters. The markup is made first, then a
 * short text equal to its full one is emptied, the language rules run on markup that still has its
 * tags, and last the fix-up attributes and the spoken tags are removed. An emptied short text is
 * skipped by the later passes.
 */
#include "offline/routing/describer/phrase_renderer.h"

#include <string>

namespace zud {
namespace {

// The leading space belongs to the match, so removing the attribute leaves no gap in the tag.
LazyPattern fixup_tag_attribute = {" name_fixup_tag='\\d+'", 0, nullptr, {kOnceIdle}};

}  // namespace

void RenderPhraseTexts(StepPhrase* phrase, const RenderRequest& request, LanguageRules* rules,
                       bool spoken) {
  auto& texts = phrase->texts;
  if (phrase->multiline) phrase->PrepareMultiline();
  phrase->StepMarkup(WithForm(request, 0, request.variant), false, &texts[StepPhrase::kMarkup]);
  phrase->SimpleStepMarkup(WithForm(request, 1, request.variant),
                           &texts[StepPhrase::kShortMarkup]);
  if (spoken) {
    phrase->StepMarkup(WithForm(request, 0, kGuidanceVariant), false,
                       &texts[StepPhrase::kSpokenMarkup]);
    phrase->SimpleStepMarkup(WithForm(request, 1, kGuidanceVariant),
                             &texts[StepPhrase::kSpokenShortMarkup]);
    // For other maneuvers these three texts are left as they were.
    if (phrase->ManeuverType() == static_cast<uint32_t>(kManeuverDestination)) {
      const RenderRequest guidance = WithForm(request, 0, kGuidanceVariant);
      phrase->RenderApproachText(guidance, &texts[StepPhrase::kApproachText]);
      phrase->RenderArrivalText(guidance, &texts[StepPhrase::kArrivalText]);
      phrase->RenderGreetingText(guidance, &texts[StepPhrase::kGreetingText]);
    }
  }
  // Compared before the rules and the tag removal, while both texts are as rendered.
  if (texts[StepPhrase::kMarkup] == texts[StepPhrase::kShortMarkup]) {
    texts[StepPhrase::kShortMarkup].clear();
  }
  if (rules != nullptr) {
    ApplyLanguageRules(*rules, &texts[StepPhrase::kMarkup], false);
    if (!texts[StepPhrase::kShortMarkup].empty()) {
      ApplyLanguageRules(*rules, &texts[StepPhrase::kShortMarkup], false);
    }
    if (spoken) {
      // The comparison must come before the rules change the full text, or equal texts could
      // differ. It lies inside the `rules` branch, so without rules an equal spoken short text
      // stays.
      if (texts[StepPhrase::kSpokenShortMarkup] == texts[StepPhrase::kSpokenMarkup]) {
        texts[StepPhrase::kSpokenShortMarkup].clear();
      } else {
        ApplyLanguageRules(*rules, &texts[StepPhrase::kSpokenShortMarkup], true);
      }
      ApplyLanguageRules(*rules, &texts[StepPhrase::kSpokenMarkup], true);
    }
  }
  const Quorl* fixup = fixup_tag_attribute.LazyInitGet();
  // Runs after the rules, which may still see the attribute in the markup.
  Quorl::GlobalReplace(&texts[StepPhrase::kMarkup], *fixup, "");
  if (!texts[StepPhrase::kShortMarkup].empty()) {
    Quorl::GlobalReplace(&texts[StepPhrase::kShortMarkup], *fixup, "");
  }
  if (spoken) {
    StripMarkupToPlainText(&texts[StepPhrase::kSpokenMarkup]);
    if (!texts[StepPhrase::kSpokenShortMarkup].empty()) {
      StripMarkupToPlainText(&texts[StepPhrase::kSpokenShortMarkup]);
    }
  }
  phrase->rendered = true;
}

}  // namespace zud
