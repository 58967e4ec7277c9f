/*
 * Converts between LangCode values and ICU locales with one table for each direction. ToOther
 * searches by code and calls Convert on a miss; FromOther compares stored locales one by one and
 * calls FromOtherUncached on a miss. Parsing of locale names and the status decisions are left to
 * LanguageInfo.
 */
#include "i18n/identifiers/icu_locale_converter.h"

#include <string>

#include "base/logging.h"
#include "base/port/once.h"

namespace zud {
namespace {

// The source position that the record of the conversion check names.
constexpr char kLogFile[] = ".//i18n/identifiers/iculocaleconverter.cc";
constexpr int kConvertCheckLine = 92;

OnceWord converter_once{kOnceIdle};
IcuLocaleConverter* converter = nullptr;

void BuildConverter() { converter = new IcuLocaleConverter(LanguageInfo::GetInstance()); }

}  // namespace

IcuLocaleConverter* IcuLocaleConverter::GetInstance() {
  // The pointer is null until BuildConverter has run, so it may be read only after this call.
  OnceInit(&converter_once, BuildConverter);
  return converter;
}

IcuLocaleConverter::IcuLocaleConverter(LanguageInfo* info) : info_(info) {
  MutexLock lock(&to_mutex_);
  to_locale_.reserve(100);
}

IcuLocaleConverter::~IcuLocaleConverter() = default;

const icu::Locale* IcuLocaleConverter::ToOther(LangCode code) {
  {
    MutexLock lock(&to_mutex_);
    auto it = to_locale_.find(code);
    if (it != to_locale_.end()) return it->second.get();
  }
  // Built without the mutex: two threads may build one for the same code, and the second to
  // store it drops its own.
  std::unique_ptr<icu::Locale> locale = Convert(code);
  MutexLock lock(&to_mutex_);
  // emplace leaves an existing entry alone, so both threads return the same locale. Overwriting it
  // would destroy an object that a caller may already hold.
  auto [it, inserted] = to_locale_.emplace(KeyOf(code), std::move(locale));
  return it->second.get();
}

LangCode IcuLocaleConverter::FromOther(const icu::Locale& locale) {
  MutexLock lock(&from_mutex_);
  for (const auto& [key, code] : from_locale_) {
    // The locales are compared, not the pointers: the table holds copies, so a caller's address
    // would not match.
    if (*key == locale) return code;
  }
  LangCode code = FromOtherUncached(locale);
  // Nothing is stored on this path, so an unknown locale is looked up in LanguageInfo again on
  // each call.
  if (code.is_null()) return Unknown();
  from_locale_.emplace_back(CopyOther(locale), code);
  return code;
}

CodeStatus IcuLocaleConverter::GetStatus(const icu::Locale& locale) {
  return info_->GetStatus(locale.getName());
}

CodeStatus IcuLocaleConverter::GetStatus(LangCode code) { return info_->GetStatus(code); }

LangCode IcuLocaleConverter::Unknown() const { return info_->Unknown(); }

LangCode IcuLocaleConverter::FromOtherUncached(const icu::Locale& locale) {
  LangCode code = info_->FromOther(locale.getName());
  // Unknown() is an ordinary code, so null is what tells FromOther not to store the result.
  return code == info_->Unknown() ? LangCode() : code;
}

std::unique_ptr<icu::Locale> IcuLocaleConverter::Convert(LangCode code) const {
  const std::string& tag = code.ToString();
  auto locale = std::make_unique<icu::Locale>(tag.c_str());
  CHECK_AT(kLogFile, kConvertCheckLine, !locale->isBogus()) << "Failed to convert: " << tag;
  return locale;
}

std::unique_ptr<icu::Locale> IcuLocaleConverter::CopyOther(const icu::Locale& locale) const {
  return std::make_unique<icu::Locale>(locale);
}

}  // namespace zud
