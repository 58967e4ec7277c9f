// Rendering of a step phrase's seven texts: the full and simple markup of the display and the
// guidance variants, and the destination's spoken approach, arrival and greeting texts, with
// the response language's rules applied and the spoken texts made plain. Runs on the
// describing thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_PHRASE_RENDERER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_PHRASE_RENDERER_H_

#include "offline/routing/describer/language_rules.h"
#include "offline/routing/describer/render_request.h"
#include "offline/routing/describer/step_phrase.h"

namespace zud {

// Fills phrase->texts and sets phrase->rendered. Runs PrepareMultiline first for a multiline
// phrase; call it once per phrase. `rules` may be null; the spoken texts are made only when
// `spoken` is set. A short markup equal to the full one is left empty, and so is a spoken
// short text equal to the spoken full one; name_fixup_tag attributes stay only in the spoken
// texts (and go with their markup).
void RenderPhraseTexts(StepPhrase* phrase, const RenderRequest& request, LanguageRules* rules,
                       bool spoken);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_PHRASE_RENDERER_H_
