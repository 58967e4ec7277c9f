/*
 * Renders step phrases and lists their name roles for tests to compare with expected values.
 */
#include "offline/routing/describer/testing/phrase_markup.h"

namespace zud {

std::string PhraseMarkup(StepPhrase& phrase, uint32_t form) {
  RenderRequest request;
  request.form = form;
  std::string out;
  phrase.StepMarkup(request, false, &out);
  return out;
}

std::string ExpectedStep(const std::string& maneuver, const std::string& body) {
  // The length is fixed, so this matches only a phrase rendered with 100 meters. Both arguments go
  // in unescaped.
  return "<step maneuver='" + maneuver + "' meters='100'>" + body + "</step>";
}

std::vector<uint32_t> NameRefRoles(const StepPhrase& phrase) {
  std::vector<NameRef> refs;
  phrase.CollectNameRefs(&refs);
  std::vector<uint32_t> roles;
  for (const NameRef& ref : refs) roles.push_back(ref.role);
  return roles;
}

}  // namespace zud
