// IcuLocaleConverter: conversion between LangCode values and ICU locales, memoised both ways.
// The ICU locale id is the canonical tag text; the locale's full name is ICU's form of it
// ("sr-Latn-RS" gives "sr_Latn_RS"; this ICU writes "-u" extensions as "@" keywords).
//
// Thread-safety: any thread may call the operations. Each table has its own mutex. ToOther holds
// its mutex only for searches and the final insertion; FromOther holds its mutex for the whole
// operation, including the call into LanguageInfo (lock order: converter first).
#ifndef ZUD_I18N_IDENTIFIERS_ICU_LOCALE_CONVERTER_H_
#define ZUD_I18N_IDENTIFIERS_ICU_LOCALE_CONVERTER_H_

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/locid.h>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "i18n/identifiers/code_status.h"
#include "i18n/identifiers/lang_code.h"
#include "i18n/identifiers/language_info.h"

namespace zud {

class IcuLocaleConverter {
 public:
  // The shared instance over LanguageInfo::GetInstance(), created on first use and never
  // destroyed; the locales it hands out stay valid for the life of the process.
  static IcuLocaleConverter* GetInstance();

  // A converter of its own over `info`, which must outlive it. Locales it hands out live as
  // long as the converter.
  explicit IcuLocaleConverter(LanguageInfo* info);
  IcuLocaleConverter(const IcuLocaleConverter&) = delete;
  IcuLocaleConverter& operator=(const IcuLocaleConverter&) = delete;

  // The memoised locale of `code`, owned by the converter; the same object on every call.
  virtual const icu::Locale* ToOther(LangCode code);
  // The memoised code of `locale` (by ICU locale equality); Unknown() for a locale that maps to
  // no code, which is not stored.
  virtual LangCode FromOther(const icu::Locale& locale);
  // LanguageInfo::GetStatus of the locale's full name, or of the code.
  virtual CodeStatus GetStatus(const icu::Locale& locale);
  virtual CodeStatus GetStatus(LangCode code);
  virtual LangCode Unknown() const;
  virtual ~IcuLocaleConverter();
  // LanguageInfo::FromOther of the locale's full name; null instead of the und code.
  virtual LangCode FromOtherUncached(const icu::Locale& locale);
  // A fresh locale built from the code's tag text, owned by the caller. ICU marking it bogus is
  // a broken invariant (fatal).
  virtual std::unique_ptr<icu::Locale> Convert(LangCode code) const;
  virtual LangCode KeyOf(LangCode code) const { return code; }
  virtual std::unique_ptr<icu::Locale> CopyOther(const icu::Locale& locale) const;

 private:
  Mutex from_mutex_;
  // Scanned linearly: it stays small, since only locales that map to a known code are stored.
  std::vector<std::pair<std::unique_ptr<icu::Locale>, LangCode>> from_locale_
      ZUD_GUARDED_BY(from_mutex_);
  Mutex to_mutex_;
  std::unordered_map<LangCode, std::unique_ptr<icu::Locale>, LangCodeHash> to_locale_
      ZUD_GUARDED_BY(to_mutex_);
  LanguageInfo* info_;
};

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_ICU_LOCALE_CONVERTER_H_
