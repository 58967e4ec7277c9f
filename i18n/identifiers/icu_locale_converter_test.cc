/*
 * Checks both directions of the locale conversion, the identity of memoised objects and the status
 * calls. Most cases use the shared converter with codes of the process-wide LanguageInfo. The
 * FromOther case has a registry of its own, and the codes it compares must all come from that one,
 * because codes compare by address.
 */
#include "i18n/identifiers/icu_locale_converter.h"

#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

LangCode Code(const char* tag) { return LanguageInfo::GetInstance()->FromOther(tag); }

TEST(IcuLocaleConverterTest, ToOtherIsMemoised) {
  IcuLocaleConverter& converter = *IcuLocaleConverter::GetInstance();
  const icu::Locale* first = converter.ToOther(Code("sr-Latn-RS"));
  // Both spellings parse to one code, so the memo must return the very same object and not just an
  // equal one.
  EXPECT_EQ(converter.ToOther(Code("sr_latn_rs")), first);
  EXPECT_STREQ(first->getName(), "sr_Latn_RS");
}

TEST(IcuLocaleConverterTest, FullNames) {
  // This ICU writes "-u" and "-x" extensions as "@" keywords; ICU 57 kept them as subtags.
  struct Case {
    const char* tag;
    const char* name;
  } cases[] = {
      {"en-US", "en_US"},
      {"zh-Hant-TW", "zh_Hant_TW"},
      {"ca-ES-VALENCIA", "ca_ES_VALENCIA"},
      {"en-US-POSIX", "en_US_POSIX"},
      {"de-u-co-phonebk", "de@collation=phonebook"},
      {"", ""},
  };
  IcuLocaleConverter& converter = *IcuLocaleConverter::GetInstance();
  for (const Case& c : cases) {
    // The empty tag is the root code, which gives a locale with an empty name.
    EXPECT_STREQ(converter.ToOther(Code(c.tag))->getName(), c.name) << c.tag;
  }
}

TEST(IcuLocaleConverterTest, FromOther) {
  // Declared before the converter so that it is destroyed after it; the converter keeps a plain
  // pointer to it.
  LanguageInfo info("");
  IcuLocaleConverter converter(&info);
  icu::Locale en_us("en_US");
  LangCode code = converter.FromOther(en_us);
  EXPECT_EQ(code.ToString(), "en-US");
  // A different object built from separate parts, but equal to "en_US", so it finds the stored
  // entry.
  EXPECT_EQ(converter.FromOther(icu::Locale("en", "US")), code);
  EXPECT_EQ(converter.FromOther(icu::Locale("xx")), info.Unknown());
  // The repeat shows that a failed lookup leaves nothing behind that changes the next answer.
  EXPECT_EQ(converter.FromOther(icu::Locale("xx")), info.Unknown());
  EXPECT_TRUE(converter.FromOtherUncached(icu::Locale("xx")).is_null());
  // The name ICU gives, "sr_Latn_RS", must read back as the code it was made from.
  EXPECT_EQ(converter.FromOther(*converter.ToOther(info.FromOther("sr-Latn-RS"))),
            info.FromOther("sr-Latn-RS"));
  EXPECT_EQ(converter.GetStatus(icu::Locale("en_XA")), PRIVATE_USE);
  EXPECT_EQ(converter.GetStatus(icu::Locale("xx")), UNKNOWN);
  EXPECT_EQ(converter.GetStatus(code), REGULAR);
  EXPECT_EQ(converter.Unknown(), info.Unknown());
}

TEST(IcuLocaleConverterTest, ConvertGivesAFreshLocale) {
  IcuLocaleConverter& converter = *IcuLocaleConverter::GetInstance();
  std::unique_ptr<icu::Locale> a = converter.Convert(Code("fr-CA"));
  std::unique_ptr<icu::Locale> b = converter.Convert(Code("fr-CA"));
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(*a, *b);
  EXPECT_STREQ(a->getName(), "fr_CA");
  // Convert does not touch the table, so its result is never the object that ToOther hands out.
  EXPECT_NE(a.get(), converter.ToOther(Code("fr-CA")));
}

}  // namespace
}  // namespace zud
