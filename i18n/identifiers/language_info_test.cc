/*
 * Checks the registry through its public lookups, the built-in tables through their entry counts
 * and sample entries, and the language bitmap by trying every two- and three-letter code. Most
 * tests share the process-wide registry, so codes interned by one remain for the next, and they
 * compare handles or tags rather than table sizes. The tests that need an unwarmed or a full table
 * build a registry of their own with an empty warm-up list.
 */
#include "i18n/identifiers/language_info.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "i18n/identifiers/language_tables_internal.h"

namespace zud {
namespace {

LanguageInfo& Info() { return *LanguageInfo::GetInstance(); }

// The texts take different routes to their tags: "en-gb-oed" is replaced as a legacy tag by
// "en-gb", "mo" goes through the alias "ro_MD", and "ar-arb" is an extlang whose own alias leads
// back to "ar". Both "root" and the empty text give the root code, whose tag is empty.
TEST(LanguageInfoTest, LookupsGiveCanonicalTags) {
  struct Case {
    const char* text;
    const char* tag;
  } cases[] = {
      {"en", "en"},          {"en_US", "en-US"},   {"EN-us", "en-US"},     {"en-US", "en-US"},
      {"sh", "sr-Latn"},     {"mo", "ro-MD"},      {"in", "id"},           {"he", "iw"},
      {"nb", "no"},          {"zh-min-nan", "nan"}, {"i-hak", "hak"},      {"i-klingon", "tlh"},
      {"x-klingon", "tlh"},  {"xx-pseudo", "x-pseudo"}, {"art-lojban", "jbo"},
      {"en-gb-oed", "en-GB"}, {"zh_hant_tw", "zh-Hant-TW"}, {"und", "und"}, {"UND", "und"},
      {"root", ""},          {"", ""},             {"en US", "und"},       {"English", "und"},
      {"q=0.5", "und"},      {"*", "und"},         {"zh-yue", "yue"},      {"ar-arb", "ar"},
      {"en-US-abcdefghi", "und"},
  };
  for (const Case& c : cases) EXPECT_EQ(Info().FromOther(c.text).ToString(), c.tag) << c.text;
}

TEST(LanguageInfoTest, TextsPastTheLengthLimitAreUnknown) {
  // The prefix has 8 characters, so 256 - 8 = 248 more make the text exactly as long as the limit
  // allows.
  std::string longest = "en-u-ca-" + std::string(LanguageInfo::kMaxTagLength - 8, 'a');
  for (size_t i = 16; i + 8 < longest.size(); i += 9) longest[i] = '-';
  ASSERT_EQ(longest.size(), LanguageInfo::kMaxTagLength);
  EXPECT_NE(Info().FromOther(longest), Info().Unknown());
  // At 257 characters the strict, the non-folded and the non-strict lookup each refuse the text
  // before parsing it.
  EXPECT_EQ(Info().FromOther(longest + "a"), Info().Unknown());
  EXPECT_EQ(Info().FromOther(longest + "a", LanguageInfo::DISTINGUISH_SYNONYMS), Info().Unknown());
  EXPECT_EQ(Info().FromOtherNonStrict(longest + "a"), Info().Unknown());
}

// Equal tags are not enough here: the comparisons are between handles, which callers may rely on
// instead of comparing texts.
TEST(LanguageInfoTest, SpellingsOfOneTagShareOneCode) {
  LangCode code = Info().FromOther("en-US");
  EXPECT_EQ(Info().FromOther("en_US"), code);
  EXPECT_EQ(Info().FromOther("EN-us"), code);
  EXPECT_EQ(Info().FromOther("en_us"), code);
  EXPECT_EQ(Info().FromOther("root"), Info().FromOther(""));
  EXPECT_EQ(Info().FromOther("UND"), Info().Unknown());
  EXPECT_EQ(LanguageInfo::GetLangCodeUnd(), Info().Unknown());
  EXPECT_EQ(LanguageInfo::GetLangCodeEn(), Info().FromOther("en"));
  EXPECT_EQ(LanguageInfo::GetLangCodePl().ToString(), "pl");
  EXPECT_EQ(LanguageInfo::GetLangCodeRoot(), Info().root());
  // The language part of a code is itself the registry's code for that language, not a private
  // copy.
  EXPECT_EQ(code.language(), Info().FromOther("en"));
  EXPECT_EQ(Info().ToString(code), "en-US");
}

// The failing part is dropped and the result is the very handle of the shorter tag. The strict
// lookup gives und for the first of these texts.
TEST(LanguageInfoTest, NonStrictKeepsWhatParsedBeforeTheError) {
  EXPECT_EQ(Info().FromOtherNonStrict("en-US-abcdefghi"), Info().FromOther("en-US"));
  EXPECT_EQ(Info().FromOtherNonStrict("de-DE-u-attr"), Info().FromOther("de-DE"));
  // The language itself failed: nothing to keep.
  EXPECT_EQ(Info().FromOtherNonStrict("qq-US"), Info().Unknown());
  EXPECT_EQ(Info().FromOtherNonStrict("e"), Info().Unknown());
}

// "he" folds to "iw", so the two modes must give different handles, and "HE" has to find the
// non-folded record through its normalised form.
TEST(LanguageInfoTest, DistinguishSynonymsKeepsAliasedLanguages) {
  LangCode he = Info().FromOther("he", LanguageInfo::DISTINGUISH_SYNONYMS);
  EXPECT_EQ(he.ToString(), "he");
  EXPECT_NE(he, Info().FromOther("he"));
  EXPECT_EQ(Info().FromOther("HE", LanguageInfo::DISTINGUISH_SYNONYMS), he);
  EXPECT_EQ(Info().FromOther("he-IL", LanguageInfo::DISTINGUISH_SYNONYMS).ToString(), "he-IL");
  // Tags without aliases and legacy tags give the folded code.
  EXPECT_EQ(Info().FromOther("en-US", LanguageInfo::DISTINGUISH_SYNONYMS),
            Info().FromOther("en-US"));
  EXPECT_EQ(Info().FromOther("i-hak", LanguageInfo::DISTINGUISH_SYNONYMS).ToString(), "hak");
  EXPECT_EQ(Info().FromOther("en-US-abc", LanguageInfo::DISTINGUISH_SYNONYMS), Info().Unknown());
}

// ILLFORMED and UNKNOWN are told apart by the kind of parse error: "en-US-abcdefghi" has a subtag
// that is too long, while "en-US-abc" is well formed but means nothing to the tables. "en US"
// already fails normalisation. "he" is DEPRECATED only when synonyms are kept apart.
TEST(LanguageInfoTest, GetStatus) {
  struct Case {
    const char* tag;
    LanguageInfo::SynonymMode mode;
    CodeStatus status;
  } cases[] = {
      {"xx", LanguageInfo::FOLD_SYNONYMS, UNKNOWN},
      {"e", LanguageInfo::FOLD_SYNONYMS, ILLFORMED},
      {"en--us", LanguageInfo::FOLD_SYNONYMS, ILLFORMED},
      {"en-US-abcdefghi", LanguageInfo::FOLD_SYNONYMS, ILLFORMED},
      {"en-a-foo", LanguageInfo::FOLD_SYNONYMS, UNKNOWN},
      {"en-US-abc", LanguageInfo::FOLD_SYNONYMS, UNKNOWN},
      {"en US", LanguageInfo::FOLD_SYNONYMS, ILLFORMED},
      {"en-XA", LanguageInfo::FOLD_SYNONYMS, PRIVATE_USE},
      {"x-pseudo", LanguageInfo::FOLD_SYNONYMS, PRIVATE_USE},
      {"en-SU", LanguageInfo::FOLD_SYNONYMS, REGULAR},
      {"he", LanguageInfo::FOLD_SYNONYMS, REGULAR},
      {"he", LanguageInfo::DISTINGUISH_SYNONYMS, DEPRECATED},
      {"und", LanguageInfo::FOLD_SYNONYMS, REGULAR},
      {"", LanguageInfo::FOLD_SYNONYMS, REGULAR},
      {"en-US", LanguageInfo::FOLD_SYNONYMS, REGULAR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Info().GetStatus(c.tag, c.mode), c.status) << c.tag << " mode " << c.mode;
  }
  EXPECT_EQ(Info().GetStatus("xx"), UNKNOWN);
  EXPECT_EQ(Info().GetStatus(Info().FromOther("en-XA")), PRIVATE_USE);
}

TEST(LanguageInfoTest, DebugStringShowsHandleAndTag) {
  LangCode code = Info().FromOther("fr");
  // MatchesRegex has to match the whole string, so extra text around the handle and tag would fail
  // too.
  EXPECT_THAT(code.DebugString(), testing::MatchesRegex("\\{LangCode 0x[0-9a-f]+ \"fr\"\\}"));
}

// Upper-case input is not folded by this function, hence "EN" is unknown; lengths other than two
// and three are refused.
TEST(LanguageInfoTest, KnownLanguageCodeBitmap) {
  struct Case {
    const char* code;
    bool known;
  } cases[] = {
      {"en", true},  {"sh", true},   {"iw", true},  {"mo", true},   {"zu", true},
      {"qq", false}, {"xx", false},  {"e", false},  {"", false},    {"eng", true},
      {"qaa", true}, {"qtz", true},  {"qua", true}, {"und", true},  {"mul", true},
      {"zxx", true}, {"mis", true},  {"zzz", false}, {"EN", false}, {"engl", false},
      {"e1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsKnownLanguageCode(c.code), c.known) << c.code;
  int two = 0, three = 0;
  // Tries all 676 two-letter and 17576 three-letter codes, so the totals also catch a changed bit
  // that the samples above miss.
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b) {
      two += IsKnownLanguageCode(std::string{a, b});
      for (char c = 'a'; c <= 'z'; ++c) three += IsKnownLanguageCode(std::string{a, b, c});
    }
  }
  EXPECT_EQ(two, 190);
  EXPECT_EQ(three, 8516);  // ISO 639-2 and 639-3 as Debian's iso-codes 4.15 lists them
}

TEST(LanguageInfoTest, WarmUpListStartsWithTheCommonTags) {
  std::string list = language_tables::kWarmUpTags;
  // rfind with position 0 can match only at the start, which makes this a prefix test that does
  // not scan the list.
  EXPECT_EQ(list.rfind("en,en-US,en-us,fr,es,zh-CN,de,ja,ko,ru,ko-KR,it,pl,tr,en-GB,pt-BR,", 0),
            0u);
  // Entries are commas plus one, which holds as long as the list has no trailing comma.
  EXPECT_EQ(std::count(list.begin(), list.end(), ',') + 1, 593);
}

// Entries of a built-in list text, split at any of `separators`.
int CountItems(const std::string& text, const std::string& separators) {
  int count = 0;
  size_t start = 0;
  while (start <= text.size()) {
    // Each character of the set separates on its own. With ", " the empty piece between comma and
    // blank is skipped by the length test below; with "," alone the blank stays at the front of
    // the item and does not alter the count.
    size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) ++count;
    start = end + 1;
  }
  return count;
}

TEST(LanguageInfoTest, BuiltInTableSizes) {
  using namespace language_tables;
  EXPECT_EQ(CountItems(kPseudoLocales, ", "), 6);
  EXPECT_EQ(CountItems(kLegacyTags, ","), 32);
  EXPECT_EQ(CountItems(kLanguageAliases, ","), 74);
  EXPECT_EQ(CountItems(kVariants, ", "), 84);
  EXPECT_EQ(CountItems(kExtlangs, ";"), 8);
  // Splitting at both characters counts the 8 prefixes as items along with the 230 subtags.
  EXPECT_EQ(CountItems(kExtlangs, ",;"), 8 + 230);
  EXPECT_EQ(CountItems(kKeywordAliases, ","), 74);
  // CLDR 41 lists 553 IANA ids with "/" (older CLDR data had 540).
  EXPECT_EQ(CountItems(kTimeZoneKeywordAliases, ","), 553);
}

// Names from the time zone list and from the keyword list are found in the same map. "yes" has an
// entry whose value is empty, which differs from the null pointer returned for "ca", a short form
// without an entry.
TEST(LanguageInfoTest, KeywordAliases) {
  struct Case {
    const char* name;
    const char* alias;
  } cases[] = {
      {"america/new_york", "usnyc"}, {"etc/gmt+5", "utcw05"}, {"collation", "co"},
      {"yes", ""},                   {"zulu", "utc"},         {"calendar", "ca"},
  };
  for (const Case& c : cases) {
    const std::string* alias = Info().KeywordAlias(c.name);
    ASSERT_NE(alias, nullptr) << c.name;
    EXPECT_EQ(*alias, c.alias);
  }
  EXPECT_EQ(Info().KeywordAlias("ca"), nullptr);
  EXPECT_TRUE(Info().IsExtlang("zh", "yue"));
  EXPECT_TRUE(Info().IsExtlang("sgn", "zsl"));
  EXPECT_FALSE(Info().IsExtlang("en", "yue"));
  EXPECT_TRUE(Info().IsVariant("wadegile"));
  EXPECT_TRUE(Info().IsPseudoLocale("x-klingon"));
  ASSERT_NE(Info().LegacyReplacement("xx-piglatin"), nullptr);
  EXPECT_EQ(*Info().LegacyReplacement("xx-piglatin"), "x-piglatin");
}

TEST(LanguageInfoTest, FullCodeTableRefusesNewTagsOnly) {
  // A separate registry, since filling the process-wide one would make new tags unknown in other
  // tests.
  LanguageInfo info("");
  LangCode en = info.FromOther("en");
  const char letters[] = "abcdefghijklmnopqrstuvwxyz";
  std::string last;
  // The size is checked once per language, so the inner loop may run on after the table is full;
  // the refused tags give und and leave last at the final accepted one.
  for (int l = 0; l < 26 * 26 && info.FoldedKeyCountForTesting() < LanguageInfo::kMaxCodeTableKeys;
       ++l) {
    for (int r = 0; r < 26 * 26; ++r) {
      std::string tag = {letters[l / 26], letters[l % 26], '-', letters[r / 26], letters[r % 26]};
      if (info.FromOther(tag) != info.Unknown()) last = tag;
    }
  }
  ASSERT_GE(info.FoldedKeyCountForTesting(), LanguageInfo::kMaxCodeTableKeys);
  // Tags are tried in alphabetical order, so this shows that "zu-ZA" was never tried and is still
  // new to the full table.
  ASSERT_LT(last, "z");
  EXPECT_EQ(info.FromOther("zu-ZA"), info.Unknown());
  // Known tags keep working because the lookup finds them before Intern tests the limit.
  EXPECT_EQ(info.FromOther("en"), en);
  EXPECT_EQ(info.FromOther(last).ToString().size(), 5u);
  // At 19999 keys one more record is accepted and may add two, giving 20001.
  EXPECT_LE(info.FoldedKeyCountForTesting(), LanguageInfo::kMaxCodeTableKeys + 1);
}

TEST(LanguageInfoTest, ConcurrentFirstLookupsInternOnce) {
  // With nothing warmed, the threads can meet in parsing and Intern, where only one record per tag
  // may survive.
  LanguageInfo info("");
  const std::vector<std::string> tags = {"de-AT",         "sr-Latn-RS", "zh_hant_tw",
                                         "en-US-POSIX",   "ca-ES-VALENCIA",
                                         "de@collation=phonebook", "en-t-it-m0-ungegn"};
  constexpr int kThreads = 8;
  // Sized before the threads start, so each thread appends to its own inner vector and the outer
  // one never reallocates.
  std::vector<std::vector<LangCode>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&info, &tags, &results, t] {
      for (const std::string& tag : tags) results[t].push_back(info.FromOther(tag));
    });
  }
  // The threads hold references to the locals above, so they must finish before the results are
  // read.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < tags.size(); ++i) {
    EXPECT_NE(results[0][i], info.Unknown()) << tags[i];
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(results[t][i], results[0][i]) << tags[i];
    EXPECT_EQ(info.FromOther(tags[i]), results[0][i]);
  }
}

}  // namespace
}  // namespace zud
