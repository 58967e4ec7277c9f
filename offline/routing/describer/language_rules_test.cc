/*
 * Checks the text edits, the road-name parser, the language score and the country lists, mostly
 * through tables of inputs with expected results. The edits work in place, so each loop copies its
 * input first and can still print the original when a check fails. The cost of ReplaceAll is
 * tested by counting character writes through special string traits, which makes the result
 * independent of machine speed.
 */
#include "offline/routing/describer/language_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/identifiers/language_info.h"

namespace zud {
namespace {

// Uses the same FromOther lookup as the rewriter's own locales, so the codes compare as they do in
// the code under test.
LangCode Code(const std::string& tag) { return LanguageInfo::GetInstance()->FromOther(tag); }

TEST(ApplyLanguageRulesTest, EditsByExactLanguage) {
  // The near misses matter as much as the hits: a letter outside the Hebrew prefix set, Dutch
  // words with no space between them, "JCTB" with a Latin letter behind it, and French text that
  // the Dutch rule would change.
  struct Case {
    const char* language;
    bool spoken;
    std::string text;
    std::string expected;
  } cases[] = {
      // Hebrew: the hyphen after a one-letter prefix goes, across tags; keyed on "iw" only.
      {"iw", false, "ב-<road>רחוב</road>", "ב<road>רחוב</road>"},
      {"iw", false, "פנה ל-רחוב הרצל", "פנה לרחוב הרצל"},
      {"iw", false, "פנה א-רחוב", "פנה א-רחוב"},
      {"he", false, "ב-<road>רחוב</road>", "ב-<road>רחוב</road>"},
      {"nl", false, "bij knooppunt Knooppunt Oudenrijn", "bij knooppunt Oudenrijn"},
      {"nl", false, "knooppunt <road>knooppunt Oudenrijn</road>", "knooppunt <road>Oudenrijn</road>"},
      {"nl", false, "knooppuntKnooppunt Oudenrijn", "knooppuntKnooppunt Oudenrijn"},
      {"nl", false, "knooppunt <road>Knooppunt Oudenrijn", "knooppunt <road>Oudenrijn"},
      // Japanese: spoken texts only.
      {"ja", false, "左折する", "左折する"},
      {"ja", true, "左折する", "左方向です"},
      {"ja", true, "<turn side='LEFT'>左折</turn>する", "<turn side='LEFT'>左方向</turn>です"},
      {"ja", true, "東名JCTを進む", "東名ジャンクションを進みます"},
      {"ja", true, "JCTB", "JCTB"},
      {"ja", true, "厚木IC", "厚木インターチェンジ"},
      {"fr", true, "knooppunt Knooppunt ", "knooppunt Knooppunt "},
  };
  for (const Case& c : cases) {
    // Extend is switched off, so a difference can only come from the built-in edits.
    LanguageRules rules(c.language, false);
    std::string text = c.text;
    ApplyLanguageRules(rules, &text, c.spoken);
    EXPECT_EQ(text, c.expected) << c.language << " " << c.text;
  }
}

TEST(ApplyLanguageRulesTest, ExtendRunsOnlyWhenAsked) {
  // Makes a call of the hook visible in the text. "de" has no built-in edits, so the exclamation
  // mark is the only possible change.
  class Appending : public LanguageRules {
   public:
    using LanguageRules::LanguageRules;
    void Extend(std::string* text) override { *text += "!"; }
  };
  for (bool extend : {false, true}) {
    Appending rules("de", extend);
    std::string text = "Los";
    ApplyLanguageRules(rules, &text, false);
    EXPECT_EQ(text, extend ? "Los!" : "Los");
  }
}

TEST(CountryWordingTest, GermanPrepositionsAndEnglishArticles) {
  // Schweiz, Iran and Malediven each exercise one of the three patterns, while USA, Niederlande
  // and Vereinigtes Königreich go through the literal table.
  const std::vector<std::pair<std::string, std::string>> german = {
      {"Willkommen in Schweiz", "Willkommen in der Schweiz"},
      {"Willkommen in USA", "Willkommen in den USA"},
      {"Willkommen in Niederlande", "Willkommen in den Niederlanden"},
      {"Willkommen in Iran", "Willkommen im Iran"},
      {"Willkommen in Malediven", "Willkommen auf den Malediven"},
      {"Willkommen in Vereinigtes Königreich", "Willkommen im Vereinigten Königreich"},
      // Not anchored at word starts.
      {"Berlin Iran", "Berlim Iran"},
      {"Willkommen in Frankreich", "Willkommen in Frankreich"},
  };
  for (const auto& [text, expected] : german) {
    std::string edited = text;
    ApplyGermanCountryPrepositions(&edited);
    EXPECT_EQ(edited, expected);
  }
  // "The Bahamas" and "The Gambia" are not in the country table and change only through the final
  // pattern. "Netherlands Antilles" starts with a listed name but is not equal to it, so it gets
  // no article.
  const std::vector<std::pair<std::string, std::string>> english = {
      {"The Bahamas", "the Bahamas"},       {"Solomon Islands", "the Solomon Islands"},
      {"Netherlands", "the Netherlands"},   {"The Gambia", "the Gambia"},
      {"France", "France"},                 {"Netherlands Antilles", "Netherlands Antilles"},
  };
  for (const auto& [text, expected] : english) {
    std::string edited = text;
    ApplyEnglishCountryArticle(&edited);
    EXPECT_EQ(edited, expected);
  }
}

// Counts the characters a string copies, moves or fills.
struct CountingTraits : std::char_traits<char> {
  // Shared by all strings with these traits, so a test must reset it right before the call it
  // measures.
  static inline size_t written = 0;
  // basic_string writes characters through its traits, so counting here and then delegating
  // measures the copying without changing the result.
  static char* copy(char* to, const char* from, size_t n) {
    written += n;
    return std::char_traits<char>::copy(to, from, n);
  }
  static char* move(char* to, const char* from, size_t n) {
    written += n;
    return std::char_traits<char>::move(to, from, n);
  }
  static char* assign(char* to, size_t n, char c) {
    written += n;
    return std::char_traits<char>::assign(to, n, c);
  }
  // Both assign overloads have to be declared, because declaring one in this struct hides the
  // inherited ones.
  static void assign(char& to, const char& from) {
    ++written;
    to = from;
  }
};
using CountedString = std::basic_string<char, CountingTraits>;

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutOverlap) {
  // "aaa" leaves its last letter because matches do not overlap. "a-a" with "a" to "aa" shows that
  // inserted text is not searched again; otherwise it would grow without end.
  struct Case {
    std::string text, from, to, expected;
  } cases[] = {
      {"aaaa", "aa", "b", "bb"},         {"aaa", "aa", "b", "ba"},
      {"a-a", "a", "aa", "aa-aa"},       {"xyz", "", "b", "xyz"},
      {"xyz", "q", "b", "xyz"},          {"in Schweiz", "Schweiz", "", "in "},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ReplaceAll(&text, c.from, c.to);
    EXPECT_EQ(text, c.expected) << c.text << " " << c.from << " " << c.to;
  }
}

// A long text with many occurrences: each character is copied a bounded number of times, where
// a replacement in place shifts the rest of the text at every occurrence (about 6e8
// characters here for a longer or a shorter replacement).
TEST(ReplaceAllTest, CopiesEachCharacterABoundedNumberOfTimes) {
  constexpr int kOccurrences = 20000;
  // Covers a replacement longer than the two characters searched for, a shorter one and plain
  // removal. The longer one outgrows the space ReplaceAll reserves, so reallocation is measured
  // too.
  for (const char* to : {"xyz", "x", ""}) {
    CountedString text, expected;
    for (int i = 0; i < kOccurrences; ++i) {
      text += "ab-";
      expected += to;
      expected += "-";
    }
    // Building the two strings above was counted as well, so the count starts afresh here.
    CountingTraits::written = 0;
    ReplaceAll(&text, "ab", to);
    // Compared inside EXPECT_TRUE so that a mismatch prints the replacement, not strings of up to
    // 80000 characters.
    EXPECT_TRUE(text == expected) << to;
    // text.size() is the length after the call and 3 * kOccurrences the length before it. For
    // "xyz" that allows 3 * (80000 + 60000) = 420000 writes, which grows linearly with the text.
    EXPECT_LE(CountingTraits::written, 3 * (text.size() + 3 * kOccurrences)) << to;
  }
}

TEST(SpokenRoadNumberRewriterTest, RewritesForEnglishAndPolishOnly) {
  // "7" is too short to split, and in "US-101 N" the hyphen serves as the word boundary the
  // pattern needs. "pl-PL" matches by language alone, while "Droga 7" stays because the pattern
  // does not accept that leading word.
  struct Case {
    const char* locale;
    std::string text;
    std::string expected;
  } cases[] = {
      {"en", "101", "1 o 1"},
      {"en", "1234", "12 34"},
      {"en", "Interstate-5", "I 5"},
      {"en-US", "280", "2 80"},
      {"en-CA", "Interstate 405", "I 4 o 5"},
      {"en-US", "US-101 N", "US-1 o 1 N"},
      {"en", "7", "7"},
      {"en-GB", "101", "101"},
      {"en-AU", "Interstate-5", "Interstate-5"},
      {"pl", "Trasa 7", "Trasa \"7\""},
      {"pl-PL", "12A", "\"12A\""},
      {"pl", "Droga 7", "Droga 7"},
      {"de", "101", "101"},
  };
  SpokenRoadNumberRewriter rewriter;
  for (const Case& c : cases) {
    std::string text = c.text;
    rewriter.Rewrite(Code(c.locale), &text);
    EXPECT_EQ(text, c.expected) << c.locale << " " << c.text;
  }
  // The base class hook must leave alone a text that the English rewriter would change.
  std::string unchanged = "101";
  NameRewriteHook().Rewrite(Code("en"), &unchanged);
  EXPECT_EQ(unchanged, "101");
}

TEST(ParseRoadNameAffixesTest, SplitsPrefixesCoreAndSuffixes) {
  using Words = std::vector<std::string>;
  // The apostrophe splits "O'Connell", and "O" is in the affix table, so it becomes a prefix. "Jr"
  // is not in the table and stays in the core, as does lower-case "st". A name made only of
  // separators yields no pieces.
  struct Case {
    const char* name;
    Words prefixes;
    std::string core;
    Words suffixes;
  } cases[] = {
      {"N Main St", {"N"}, "main", {"St"}},
      {"Main St", {}, "main", {"St"}},
      {"Rue de la Paix", {"Rue"}, "delapaix", {}},
      // The prefix scan takes every piece it can.
      {"N St", {"N", "St"}, "", {}},
      {"Martin Luther King Jr. Blvd", {}, "martinlutherkingjr", {"Blvd"}},
      {"O'Connell St. N", {"O"}, "connell", {"St", "N"}},
      {"main st", {}, "mainst", {}},
      {"", {}, "", {}},
      {" ,&-'.", {}, "", {}},
  };
  for (const Case& c : cases) {
    const ParsedRoadName parsed = ParseRoadNameAffixes(c.name);
    // The original spelling is kept even where the core drops separators and case.
    EXPECT_EQ(parsed.text, c.name);
    EXPECT_EQ(parsed.prefixes, c.prefixes) << c.name;
    EXPECT_EQ(parsed.core, c.core) << c.name;
    EXPECT_EQ(parsed.suffixes, c.suffixes) << c.name;
  }
}

TEST(ParseRoadNameAffixesTest, ComparesAffixListsAndOrders) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(CompareAffixLists({}, {}), kAffixesEqual);
  EXPECT_EQ(CompareAffixLists(Words{"N"}, Words{"N"}), kAffixesEqual);
  EXPECT_EQ(CompareAffixLists(Words{"N"}, {}), kAffixesOnlyFirst);
  EXPECT_EQ(CompareAffixLists({}, Words{"N"}), kAffixesOnlySecond);
  EXPECT_EQ(CompareAffixLists(Words{"N"}, Words{"S"}), kAffixesDiffer);
  const ParsedRoadName main = ParseRoadNameAffixes("Main St");
  const ParsedRoadName north = ParseRoadNameAffixes("N Main St");
  const ParsedRoadName oak = ParseRoadNameAffixes("Oak Ave");
  EXPECT_TRUE(ParsedRoadNameLess(main, north));  // no prefix sorts first
  EXPECT_FALSE(ParsedRoadNameLess(north, main));
  EXPECT_TRUE(ParsedRoadNameLess(north, oak));   // by core first
  // A name must not sort before its equal; sorting and ordered containers rely on that.
  EXPECT_FALSE(ParsedRoadNameLess(main, ParseRoadNameAffixes("Main St")));
}

TEST(SplitIntoSetTest, SkipsEmptyPiecesAndAdds) {
  std::set<std::string> set;
  SplitIntoSet(",US,,PR,VI,", &set);
  EXPECT_EQ(set, (std::set<std::string>{"PR", "US", "VI"}));
  // "US" is already present and "GB" is new, so this shows that the set is neither cleared nor
  // given duplicates.
  SplitIntoSet("US,GB", &set);
  EXPECT_EQ(set, (std::set<std::string>{"GB", "PR", "US", "VI"}));
  std::set<std::string> empty;
  SplitIntoSet("", &empty);
  EXPECT_TRUE(empty.empty());
}

TEST(LanguageMatchScoreTest, ScoresScriptLanguageAndRegion) {
  // Each score the function can return appears at least once. The zeros come from targets whose
  // script is neither the candidate's nor Latin.
  struct Case {
    const char* candidate;
    const char* target;
    int score;
  } cases[] = {
      {"en", "en", 20},     {"en-US", "en-US", 20}, {"en-US", "en", 13},
      {"en-US", "en-GB", 10}, {"en", "en-US", 12},  {"en", "en-GB", 11},
      {"fr", "en", 5},      {"en", "fr", 4},        {"zh-CN", "zh-TW", 3},
      {"ar", "en", 2},      {"ru", "fr", 1},        {"en", "ar", 0},
      {"iw", "ru", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageMatchScore(Code(c.candidate), Code(c.target)), c.score)
        << c.candidate << " / " << c.target;
  }
}

// The lists are compared in full, so a change to one of them needs the same change here.
TEST(CountryRulesTest, HoldsTheFixedLists) {
  const DescriberCountryRules& rules = GetDescriberCountryRules();
  EXPECT_EQ(rules.route_numbers_first, "US");
  EXPECT_TRUE(rules.empty_set.empty());
  EXPECT_EQ(rules.traffic_circle, "US,PR,VI");
  EXPECT_EQ(rules.toward_route_numbers, "IT");
  EXPECT_EQ(rules.bilingual_signs, "AE,BG,EG,FI,GR,IE,IL,JO,TH,TW");
  EXPECT_DOUBLE_EQ(rules.two_pi, 6.283185307179586);
  EXPECT_EQ(rules.junction_numbers, "GB,IE");
}

}  // namespace
}  // namespace zud
