// Looks arbitrary texts up as language tags in every mode, and checks that a code's canonical
// tag leads back to the same code and that likely subtags accept every code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/logging.h"
#include "i18n/identifiers/language_code_converter.h"
#include "i18n/identifiers/language_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zud::LangCode;
  using zud::LanguageInfo;
  if (size > 1024) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  LanguageInfo& info = *LanguageInfo::GetInstance();
  zud::LanguageCodeConverter converter;
  for (LangCode code : {info.FromOther(text), info.FromOtherNonStrict(text),
                        info.FromOther(text, LanguageInfo::DISTINGUISH_SYNONYMS)}) {
    info.GetStatus(code);
    converter.GetScript(code);
    converter.RemoveLikelySubtags(code);
  }
  info.GetStatus(text);
  info.GetStatus(text, LanguageInfo::DISTINGUISH_SYNONYMS);
  LangCode code = info.FromOther(text);
  if (code != info.Unknown()) CHECK(info.FromOther(code.ToString()) == code) << code.ToString();
  return 0;
}
