/*
 * Checks maximising, minimising and script lookup against literal tags, and then the table of
 * likely subtags itself. Codes are taken from the process-wide LanguageInfo, the same registry the
 * converter uses, so they can be compared directly as handles. Results are mostly compared as
 * text, which makes a failure readable.
 */
#include "i18n/identifiers/language_code_converter.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "i18n/identifiers/language_info.h"
#include "i18n/identifiers/likely_subtags_internal.h"

namespace zud {
namespace {

LangCode Code(const char* tag) { return LanguageInfo::GetInstance()->FromOther(tag); }

// Null has to be tested first, since ToString reads through the handle.
std::string TextOf(LangCode code) { return code.is_null() ? "(null)" : code.ToString(); }

TEST(LanguageCodeConverterTest, MaximiseAndMinimise) {
  // "zh-TW" and "zh-Hant" share the maximised tag "zh-Hant-TW" but minimise differently, because
  // only subtags present in the input are tried. Variants and extensions pass through both
  // operations unchanged.
  struct Case {
    const char* tag;
    const char* maximized;
    const char* minimized;
  } cases[] = {
      {"en", "en-Latn-US", "en"},
      {"en-Latn-US", "en-Latn-US", "en"},
      {"en-US", "en-Latn-US", "en"},
      {"en-GB", "en-Latn-GB", "en-GB"},
      {"zh-TW", "zh-Hant-TW", "zh-TW"},
      {"zh-Hant", "zh-Hant-TW", "zh-Hant"},
      {"zh-Hans", "zh-Hans-CN", "zh"},
      {"sr-Cyrl-RS", "sr-Cyrl-RS", "sr"},
      {"sr-Latn", "sr-Latn-RS", "sr-Latn"},
      {"und-FR", "fr-Latn-FR", "und-FR"},
      {"und", "en-Latn-US", "und"},
      {"de-DE-1901-u-co-phonebk", "de-Latn-DE-1901-u-co-phonebk", "de-1901-u-co-phonebk"},
      {"de@collation=phonebook", "de-Latn-DE-u-co-phonebk", "de-u-co-phonebk"},
      {"en-US-x-priv", "en-Latn-US-x-priv", "en-x-priv"},
      {"tlh", "(null)", "(null)"},
      {"", "(null)", "(null)"},
  };
  LanguageCodeConverter converter;
  for (const Case& c : cases) {
    LangCode code = Code(c.tag);
    // "und" is itself the Unknown code, so the check that the tag was parsed cannot be applied to
    // it.
    if (std::string(c.tag) != "und") {
      ASSERT_NE(code, LanguageInfo::GetInstance()->Unknown()) << c.tag;
    }
    EXPECT_EQ(TextOf(converter.AddLikelySubtags(code)), c.maximized) << c.tag;
    EXPECT_EQ(TextOf(converter.RemoveLikelySubtags(code)), c.minimized) << c.tag;
  }
}

TEST(LanguageCodeConverterTest, MemoisedResultsAreTheSameCodes) {
  // Two objects, but one memo: both must return the same handle.
  LanguageCodeConverter a, b;
  LangCode code = Code("pt-BR");
  EXPECT_EQ(a.AddLikelySubtags(code), b.AddLikelySubtags(code));
  EXPECT_EQ(a.AddLikelySubtags(code), Code("pt-Latn-BR"));
  EXPECT_EQ(a.RemoveLikelySubtags(code), Code("pt"));
}

TEST(LanguageCodeConverterTest, GetScript) {
  // "sr-Latn" has a script of its own, "zh-TW" gets 74 from its maximised form, and "tlh" and the
  // root code have no maximised form and give 0.
  struct Case {
    const char* tag;
    uint32_t script;
  } cases[] = {
      {"zh-TW", 74}, {"en", 25}, {"zh-Hans", 73}, {"zh", 73}, {"ru", 8},
      {"", 0},       {"tlh", 0}, {"sr-Latn", 25}, {"ja", 105},
  };
  LanguageCodeConverter converter;
  for (const Case& c : cases) EXPECT_EQ(converter.GetScript(Code(c.tag)), c.script) << c.tag;
}

TEST(LikelySubtagsTableTest, SortedAndEveryValueParsesToItself) {
  ASSERT_EQ(kLikelySubtagsCount, 1794u);  // rows of CLDR 41 that the registry can express
  EXPECT_STREQ(kLikelySubtags[0].key, "aa");
  for (size_t i = 0; i < kLikelySubtagsCount; ++i) {
    if (i > 0) {
      // Strict order is what the binary search needs, and it also rules out duplicate keys.
      EXPECT_LT(std::strcmp(kLikelySubtags[i - 1].key, kLikelySubtags[i].key), 0) << i;
    }
    // Values must already be in canonical form, because Minimize compares composed text with the
    // canonical tag.
    EXPECT_EQ(Code(kLikelySubtags[i].value).ToString(), kLikelySubtags[i].value);
    // Lookup keys are composed from canonical subtags, so a key spelt any other way could not be
    // found through a code.
    EXPECT_EQ(Code(kLikelySubtags[i].key).ToString(), kLikelySubtags[i].key);
  }
}

TEST(LikelySubtagsTableTest, LookupNeedsAnExactKey) {
  // Keys are compared byte for byte: "zh-tw" misses although it names the same language as
  // "zh-TW". "en-" sorts just after "en", so the search stops at a neighbouring position and the
  // equality test has to reject it.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"und", "en-Latn-US"},    {"und-AQ", "und-Latn-AQ"}, {"zh-TW", "zh-Hant-TW"},
      {"arc-Nbat", "arc-Nbat-JO"}, {"zh-tw", "(null)"},    {"", "(null)"},
      {"zzzz", "(null)"},       {"en-", "(null)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextOf(likely_subtags::LookupLikelySubtags(c.key)), c.value) << c.key;
  }
}

}  // namespace
}  // namespace zud
