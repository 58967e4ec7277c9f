// LanguageCodeConverter: the Add Likely Subtags and Remove Likely Subtags operations of Unicode
// CLDR (UTS #35) on LangCode values of the process-wide LanguageInfo, and the script of a code
// with the likely script filled in. Results are memoised process-wide.
//
// Thread-safety: any thread may call the operations. The memo has a mutex of its own, held while
// a code's results are computed; those computations take the LanguageInfo mutex inside, so the
// lock order is always memo first (LanguageInfo never calls back into this class).
#ifndef ZUD_I18N_IDENTIFIERS_LANGUAGE_CODE_CONVERTER_H_
#define ZUD_I18N_IDENTIFIERS_LANGUAGE_CODE_CONVERTER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "i18n/identifiers/lang_code.h"

namespace zud {

class LanguageCodeConverter {
 public:
  // A handle on the shared context, which is created on first use and never destroyed.
  LanguageCodeConverter();

  // The maximised code ("en" gives "en-Latn-US"), or null when the table knows nothing of the
  // code's language (and for the root code). Variants and extensions are kept.
  LangCode AddLikelySubtags(LangCode code) const;
  // The minimised code ("en-Latn-US" gives "en"), or null when there is no maximised code.
  LangCode RemoveLikelySubtags(LangCode code) const;
  // The code's own script when not 0, else the script of its maximised code, else 0.
  uint32_t GetScript(LangCode code) const;

  struct Context;

 private:
  Context* context_;
};

namespace likely_subtags {

// The value of the table row with exactly `key`, as a code; null when there is none.
LangCode LookupLikelySubtags(const std::string& key);

// The maximised tag text of the given parts, empty when nothing is known. `language` must not
// be empty; `extension_source` gives the extensions that are appended.
std::string AddLikelySubtags(const std::string& language, const std::string& script,
                             const std::string& region, const std::vector<std::string>& variants,
                             const LangCodeData& extension_source);

}  // namespace likely_subtags
}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_LANGUAGE_CODE_CONVERTER_H_
