/*
 * Exercises the parser both directly, through the local Parse helper, and by registry lookups
 * whose codes lead to filled records. The direct tests look at statuses and raw fields; the
 * lookups check canonical tags, parents, bases and stored extensions. Tables are used where many
 * tags share one check, and one registry serves all tests, so codes from separate lookups can be
 * compared.
 */
#include "i18n/identifiers/language_tag_parser.h"

#include <string>

#include "gtest/gtest.h"
#include "i18n/identifiers/language_info.h"

namespace zud {
namespace {

LanguageInfo& Info() { return *LanguageInfo::GetInstance(); }

// The expectation guards the tables against rows with bytes outside the alphabet. The record dies
// with the call and its language code may point at it, so only the status is returned.
ParsingStatus Parse(const std::string& tag, LanguageInfo::SynonymMode mode) {
  std::string normalized;
  EXPECT_FALSE(NormalizeAndTestLanguageTag(tag, &normalized)) << tag;
  LangCodeData record;
  return InternalParse(Info(), normalized, &record, mode);
}

// The rows cover case, "_" and ",", plus a blank, a dot and bytes above 0x7F, which must be
// flagged.
TEST(NormalizeTest, TranslatesTheTagAlphabet) {
  struct Case {
    const char* tag;
    const char* normalized;
    bool invalid;
  } cases[] = {
      {"EN_us", "en-us", false},       {"de@a=b,c=d", "de@a=b;c=d", false},
      {"", "", false},                 {"en US", "en us", true},
      {"en.US", "en.us", true},        {"fr\xC3\xA9", "fr\xC3\xA9", true},
      {"az-Cyrl-AZ", "az-cyrl-az", false},
  };
  for (const Case& c : cases) {
    std::string normalized;
    EXPECT_EQ(NormalizeAndTestLanguageTag(c.tag, &normalized), c.invalid) << c.tag;
    EXPECT_EQ(normalized.size(), std::string(c.tag).size());
    // For a rejected tag only the length is checked, not the text.
    if (!c.invalid) {
      EXPECT_EQ(normalized, c.normalized);
    }
  }
}

// In "en-u-ca-x-ca-y" the "x" ends the "-u" part, so "ca" has an empty value and "ca-y" is private
// text. "en-u-nu-thai-ca-buddhist" comes back with its keywords in key order, "ca" before "nu".
TEST(LanguageTagParserTest, CanonicalTags) {
  struct Case {
    const char* text;
    const char* tag;
  } cases[] = {
      {"en", "en"},
      {"EN_us", "en-US"},
      {"zh_hant_tw", "zh-Hant-TW"},
      {"de-1901", "de-1901"},
      {"ca-es-valencia", "ca-ES-VALENCIA"},
      {"en-US-POSIX", "en-US-POSIX"},
      {"sr-latn-rs", "sr-Latn-RS"},
      {"es-419", "es-419"},
      {"de@collation=phonebook;calendar=gregorian", "de-u-ca-gregory-co-phonebk"},
      {"zh@numbers=traditional", "zh-u-nu-traditio"},
      {"zh@collation=traditional", "zh-u-co-trad"},
      {"en@colnumeric=yes", "en-u-kn"},
      {"en@calendar=ethiopic_amete_alem;;", "en-u-ca-ethioaa"},
      {"ja@calendar=traditional", "ja-u-ca-traditional"},
      {"en-u-kn-true", "en-u-kn"},
      {"en-u-ca-islamic-civil", "en-u-ca-islamic-civil"},
      {"en-u-nu-thai-ca-buddhist", "en-u-ca-buddhist-nu-thai"},
      {"en-u-ca-x-ca-y", "en-u-ca-x-ca-y"},
      {"en-t-it-m0-ungegn", "en-t-it-m0-ungegn"},
      {"en-t-m0-ungegn", "en-t-m0-ungegn"},
      {"en-x-foo-u-bar", "en-x-foo-u-bar"},
      {"en-US-u-co-phonebk-x-priv", "en-US-u-co-phonebk-x-priv"},
      {"x-pseudo", "x-pseudo"},
      {"x-pseudo-u-nu-thai", "x-pseudo-u-nu-thai"},
      {"sh-RS", "sr-Latn-RS"},
      {"mo-RO", "ro-RO"},
  };
  // FromOther without a mode folds synonyms, which the "sh-RS" and "mo-RO" rows rely on.
  for (const Case& c : cases) EXPECT_EQ(Info().FromOther(c.text).ToString(), c.tag) << c.text;
}

// An empty parent means the root. "de-DE-1901" shows the two links parting: the parent drops just
// the variant, the base drops region and variant.
TEST(LanguageTagParserTest, ParentsAndBases) {
  struct Case {
    const char* tag;
    const char* parent;
    const char* base;  // nullptr: the code itself
  } cases[] = {
      {"en", "", nullptr},
      {"en-US", "en", "en"},
      {"en-US-POSIX", "en-US", "en"},
      {"sr-Latn", "sr", nullptr},
      {"sr-Latn-RS", "sr-Latn", "sr-Latn"},
      {"en-u-nu-thai", "", nullptr},
      {"de-DE-1901", "de-DE", "de"},
  };
  for (const Case& c : cases) {
    LangCode code = Info().FromOther(c.tag);
    // Stops at an unknown tag, whose record would make the checks below meaningless.
    ASSERT_NE(code, Info().Unknown()) << c.tag;
    EXPECT_EQ(code.data()->parent.ToString(), c.parent) << c.tag;
    if (c.base == nullptr) {
      EXPECT_EQ(code.data()->base, code) << c.tag;
    } else {
      EXPECT_EQ(code.data()->base.ToString(), c.base) << c.tag;
    }
  }
  // An extension changes the code but not its language, and a plain language is its own language.
  EXPECT_EQ(Info().FromOther("en-u-nu-thai").language(), Info().FromOther("en"));
  EXPECT_EQ(Info().FromOther("en").language(), Info().FromOther("en"));
}

TEST(LanguageTagParserTest, RecordFields) {
  const LangCodeData& t = *Info().FromOther("en-t-it-m0-ungegn").data();
  EXPECT_EQ(t.t_language, Info().FromOther("it"));
  ASSERT_EQ(t.t_fields.size(), 1u);
  EXPECT_EQ(t.t_fields.at("m0"), "ungegn");

  const LangCodeData& x = *Info().FromOther("en-x-foo-u-bar").data();
  EXPECT_EQ(x.private_use, "foo-u-bar");
  // The "u" lies inside private use, so no keyword may come of it.
  EXPECT_TRUE(x.u_keywords.empty());

  const LangCodeData& u = *Info().FromOther("en-u-ca-islamic-civil").data();
  EXPECT_EQ(u.u_keywords.at("ca"), "islamic-civil");

  // The script comes from the alias alone, as the text "sh" names none; no region comes with it.
  const LangCodeData& sr = *Info().FromOther("sh").data();
  EXPECT_TRUE(sr.has_script);
  EXPECT_EQ(sr.script, 25u);
  EXPECT_FALSE(sr.has_region);

  const LangCodeData& v = *Info().FromOther("ca-es-valencia").data();
  ASSERT_EQ(v.variants.size(), 1u);
  EXPECT_EQ(v.variants[0], "VALENCIA");
  EXPECT_EQ(v.region, RegionCode::FromBytes("ES", 2));
}

// Near twins show where a failure is noticed. "en-t-m0-a-b" leaves "m0" without a value and is
// ill-formed, while "en-t-m0-ungegn-a-b" gets past "-t" and fails on the singleton "a". "en-u" is
// an illegal subtag, not a bad extension, because the finder wants a hyphen after the singleton.
TEST(LanguageTagParserTest, Statuses) {
  struct Case {
    const char* tag;
    ParsingStatus status;
  } cases[] = {
      {"en-US", NO_ERROR},
      {"en@foo=bar", ILLFORMED_LANGUAGE_CODE},
      {"en@attribute=x", ILLFORMED_LANGUAGE_CODE},
      {"en@calendar", ILLFORMED_LANGUAGE_CODE},
      {"en@calendar=a=b", ILLFORMED_LANGUAGE_CODE},
      {"en@ca=gregory", ILLFORMED_LANGUAGE_CODE},  // short keys are not names of the table
      {"en-u-attr-kn", ILLFORMED_LANGUAGE_CODE},
      {"en-u-x-foo", ILLFORMED_LANGUAGE_CODE},
      {"en-u-ca-gregory-u-nu-thai", ILLFORMED_LANGUAGE_CODE},
      {"en-u-ca--nu", ILLFORMED_LANGUAGE_CODE},
      {"en-t-m0", ILLFORMED_LANGUAGE_CODE},
      {"en-t-m0-a-b", ILLFORMED_LANGUAGE_CODE},
      {"en-t-m0-ungegn-a-b", INVALID_LANGUAGE_CODE},
      {"en-t-x-foo", ILLFORMED_LANGUAGE_CODE},
      {"en-t-it-t-de", ILLFORMED_LANGUAGE_CODE},
      {"en-t-qq", INVALID_LANGUAGE_CODE},
      {"en-t-e", ILLFORMED_LANGUAGE_CODE},
      {"en-x-abcdefgh", NO_ERROR},
      {"en-x-abcdefghi", ILLFORMED_LANGUAGE_CODE},
      {"en-x-", ILLFORMED_LANGUAGE_CODE},
      {"en-a-foo", INVALID_LANGUAGE_CODE},
      {"-u-foo", INVALID_LANGUAGE_CODE},
      {"@calendar=gregorian", INVALID_LANGUAGE_CODE},
      {"en-x-foo@bar", INVALID_LANGUAGE_CODE},
      {"en-u-ca-x", INVALID_LANGUAGE_CODE},
      {"e", ILLFORMED_LANGUAGE_CODE},
      {"1a", ILLFORMED_LANGUAGE_CODE},
      {"qq", INVALID_LANGUAGE_CODE},
      {"en--us", ILLEGAL_SUBTAG_LENGTH},
      {"en-", ILLEGAL_SUBTAG_LENGTH},
      {"abcdefghi", ILLEGAL_SUBTAG_LENGTH},
      {"en-US-abcdefghi", ILLEGAL_SUBTAG_LENGTH},
      {"en-US-abcdefgh", INVALID_LANGUAGE_CODE},
      {"en-us=x", ILLEGAL_CHARACTERS},
      {"en-US-abc", ILLEGAL_SUBTAG},
      {"en-u", ILLEGAL_SUBTAG},
      {"zh-abc", INVALID_LANGUAGE_CODE},
      {"zh-yue", NO_ERROR},
      {"en-Abcd", INVALID_LANGUAGE_CODE},
      {"en-QZ", INVALID_LANGUAGE_CODE},
      {"en-999", INVALID_LANGUAGE_CODE},
      {"en-QO", NO_ERROR},
      {"en-XK", NO_ERROR},
      {"de-1902", INVALID_LANGUAGE_CODE},
      {"de-1901-1901", INVALID_LANGUAGE_CODE},  // a repeated variant
      {"en-US-posix-scouse", NO_ERROR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.tag, LanguageInfo::FOLD_SYNONYMS), c.status) << c.tag;
  }
}

// Only folding replaces "sh", so of the two records only the folded one gets a script.
TEST(LanguageTagParserTest, FoldingOnlyInFoldMode) {
  std::string normalized = "sh";
  LangCodeData folded, distinct;
  EXPECT_EQ(InternalParse(Info(), normalized, &folded, LanguageInfo::FOLD_SYNONYMS), NO_ERROR);
  EXPECT_EQ(InternalParse(Info(), normalized, &distinct, LanguageInfo::DISTINGUISH_SYNONYMS),
            NO_ERROR);
  EXPECT_TRUE(folded.has_script);
  EXPECT_FALSE(distinct.has_script);
  // With no alias applied, the bare language refers to its own record, here the local one.
  EXPECT_EQ(distinct.language.data(), &distinct);
}

}  // namespace
}  // namespace zud
