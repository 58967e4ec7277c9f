// Language rules and road-name rewriting: the per-language edits of assembled sentences
// (Hebrew prefixes, Dutch junction names, spoken Japanese verb forms, German country
// prepositions, English country articles), the spoken road-number rewrite, the affix parser
// that gives road names their comparable core, the language match score of the name
// selection, and the describer's fixed country lists.
//
// Every pattern is compiled once, on first use, race-free; the affix table, the looked-up
// language codes and the country sets likewise. Everything else is stateless: safe from any
// thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_LANGUAGE_RULES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_LANGUAGE_RULES_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "i18n/identifiers/lang_code.h"
#include "regex/quorl.h"

namespace zud {

// A pattern text and its options preset, compiled on first use (see LazyQuorl).
using LazyPattern = LazyQuorl;

// The edits of one response language. Extend is a hook for further rules; the built-in object
// has none.
class LanguageRules {
 public:
  LanguageRules(std::string language, bool extend)
      : language_(std::move(language)), extend_(extend) {}
  virtual ~LanguageRules() = default;
  virtual void Reserved() {}
  virtual void Extend(std::string* /*text*/) {}

  const std::string& language() const { return language_; }
  bool extend() const { return extend_; }

 private:
  std::string language_;
  bool extend_;
};

// Edits *text by the rules of rules.language() (compared exactly): "iw" drops the hyphen after a
// one-letter prefix, "ja" (only when `spoken`) the spoken verb forms and junction words, "nl" a
// doubled "knooppunt"; then Extend when the rules ask for it.
void ApplyLanguageRules(LanguageRules& rules, std::string* text, bool spoken);

// Replaces the occurrences of `from` in *text by `to`, found left to right without overlap;
// nothing for an empty `from`. One pass into a new string, so each character is copied about
// once however many occurrences there are (a replacement in place would shift the rest of the
// text every time). A template over the character traits so that the copying can be counted.
template <typename Traits>
void ReplaceAll(std::basic_string<char, Traits>* text,
                std::type_identity_t<std::basic_string_view<char, Traits>> from,
                std::type_identity_t<std::basic_string_view<char, Traits>> to) {
  using String = std::basic_string<char, Traits>;
  if (from.empty()) return;
  size_t at = text->find(from);
  if (at == String::npos) return;
  String out;
  out.reserve(text->size());
  size_t start = 0;
  for (; at != String::npos; at = text->find(from, start)) {
    out.append(*text, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(*text, start);
  *text = std::move(out);
}

// "in Schweiz" -> "in der Schweiz", "in USA" -> "in den USA", ... (not anchored at word starts).
void ApplyGermanCountryPrepositions(std::string* text);
// "Netherlands" -> "the Netherlands", "The Gambia" -> "the Gambia"; other names unchanged.
void ApplyEnglishCountryArticle(std::string* text);

// Rewrites the text of a name-list item in place; the default does nothing.
class NameRewriteHook {
 public:
  virtual ~NameRewriteHook() = default;
  virtual void Rewrite(LangCode locale, std::string* text);
};

// Road numbers as they are spoken: in en, en-US and en-CA "Interstate 405" -> "I 4 o 5",
// "280" -> "2 80"; in Polish the number gets double quotes; nothing elsewhere.
class SpokenRoadNumberRewriter : public NameRewriteHook {
 public:
  void Rewrite(LangCode locale, std::string* text) override;
};

// Splits `list` at commas, skipping empty pieces, into *set (adding to what it holds).
void SplitIntoSet(std::string_view list, std::set<std::string>* set);

// A road name split into its leading and trailing affix words and its core: the middle words
// joined without separators, ASCII letters lower-cased ("N Main St": N / main / St).
struct ParsedRoadName {
  std::string text;
  std::vector<std::string> prefixes;
  std::vector<std::string> suffixes;
  std::string core;
};

ParsedRoadName ParseRoadNameAffixes(std::string_view name);

// Relations of two affix lists.
constexpr int kAffixesEqual = 33;
constexpr int kAffixesOnlyFirst = 34;
constexpr int kAffixesOnlySecond = 35;
constexpr int kAffixesDiffer = 36;
int CompareAffixLists(const std::vector<std::string>& a, const std::vector<std::string>& b);

// By core, then prefix words, then suffix words (byte-wise, lexicographic).
bool ParsedRoadNameLess(const ParsedRoadName& a, const ParsedRoadName& b);

// How well a name of language `target` suits a response in `candidate`: 20 the same language
// and region down to 0 for another script that is not Latin.
int LanguageMatchScore(LangCode candidate, LangCode target);

// The describer's fixed country lists.
extern const char kRouteNumbersFirstCountries[];   // "US"
extern const char kTrafficCircleCountries[];       // "US,PR,VI"
extern const char kTowardRouteNumberCountries[];   // "IT"
extern const char kBilingualSignCountries[];       // "AE,BG,EG,FI,GR,IE,IL,JO,TH,TW"
extern const char kJunctionNumberCountries[];      // "GB,IE"

// The country-rule values that the library builds at load: the lists above, an empty set and 2π.
struct DescriberCountryRules {
  std::string route_numbers_first;
  std::set<std::string> empty_set;
  std::string traffic_circle;
  std::string toward_route_numbers;
  std::string bilingual_signs;
  double two_pi;
  std::string junction_numbers;
};
const DescriberCountryRules& GetDescriberCountryRules();

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_LANGUAGE_RULES_H_
