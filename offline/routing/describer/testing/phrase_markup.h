// Step markup helpers of the phrase tests.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_PHRASE_MARKUP_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_PHRASE_MARKUP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/routing/describer/step_phrase.h"

namespace zud {

// The full step markup of the long (form 0) or short (form 1) sentence, without notes.
std::string PhraseMarkup(StepPhrase& phrase, uint32_t form);
// "<step maneuver='M' meters='100'>BODY</step>".
std::string ExpectedStep(const std::string& maneuver, const std::string& body);
// The roles of the phrase's name references, in order.
std::vector<uint32_t> NameRefRoles(const StepPhrase& phrase);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_PHRASE_MARKUP_H_
