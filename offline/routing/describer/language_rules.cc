/*
 * Edits sentences and names in place with literal tables and regular expressions chosen by
 * language, splits road names into affix words and a core, and scores how well two languages fit.
 * The replacements of one function run in a fixed sequence, so a later one works on the output of
 * an earlier one. Road names take a separate path: parsing yields the word lists and the core that
 * the list comparison and the ordering then read. The fixed country lists at the end feed one
 * shared rules object.
 */
#include "offline/routing/describer/language_rules.h"

#include <algorithm>
#include <map>

#include "i18n/identifiers/language_code_converter.h"
#include "i18n/identifiers/language_info.h"
#include "i18n/identifiers/script_currency_converters.h"

namespace zud {
namespace {

constexpr uint32_t kScriptLatin = 25;

// The hyphen lies outside both groups, so writing back groups 1 and 2 drops it and keeps any tags
// in between. The letter must follow the text start or a space, which leaves a hyphen after a
// longer word alone.
LazyPattern hebrew_prefix_hyphen = {"((?:^| )[בלמ])-((?:<[^>]*>)*[א-ת])", 0, nullptr, {kOnceIdle}};
// Only group 1 is written back, so the second word and its space go while tags between the two
// stay. The first word must be lower case; the second may be capitalized.
LazyPattern dutch_double_junction = {"(knooppunt (?:<[^>]*>)*)[Kk]nooppunt ", 0, nullptr,
                                     {kOnceIdle}};
// The characters on both sides must not be Latin letters, ASCII or full-width, so "JCTB" stays as
// it is. They are part of the match, hence the replacement puts groups 1 and 3 back.
LazyPattern japanese_junction = {
    "(^|[^A-Za-zＡ-Ｚａ-ｚ])(JCT|ＪＣＴ．?)($|[^A-Za-zＡ-Ｚａ-ｚ])", 0, nullptr, {kOnceIdle}};
LazyPattern japanese_interchange = {
    "(^|[^A-Za-zＡ-Ｚａ-ｚ])(IC|Ｉ．?Ｃ．?)($|[^A-Za-zＡ-Ｚａ-ｚ])", 0, nullptr, {kOnceIdle}};

LazyPattern german_feminine = {
    "in (Elfenbeinküste|Republik Kongo|Mongolei|Schweiz|Slowakei|Türkei|Ukraine|Vatikanstadt|"
    "Westsahara)",
    0, nullptr, {kOnceIdle}};
LazyPattern german_masculine = {"in (Iran|Irak|Jemen|Kosovo|Libanon|Sudan|Südsudan|Tschad)", 0,
                                nullptr, {kOnceIdle}};
LazyPattern german_islands = {"in (Bahamas|Malediven|Philippinen)", 0, nullptr, {kOnceIdle}};
LazyPattern english_article = {"^(The|the) (.*)$", 0, nullptr, {kOnceIdle}};

LazyPattern interstate = {"Interstate[ -](\\d)", 0, nullptr, {kOnceIdle}};
// Takes three or four digits with a zero before the last one: "405" gives 4 and 5, "1203" gives 12
// and 3. "280" does not match because a digit from 1 to 9 must follow the zero.
LazyPattern number_with_zero = {"\\b([0-9]{1,2})0([1-9][A-Z]?)\\b", 0, nullptr, {kOnceIdle}};
// The last two digits must start with 1 to 9: "1234" gives 12 and 34. "100" matches neither this
// pattern nor the one above and stays whole, as do numbers of five digits.
LazyPattern number_groups = {"\\b([0-9]{1,2})([1-9][0-9][A-Z]?)\\b", 0, nullptr, {kOnceIdle}};
LazyPattern polish_number = {"^([Tt]rasa |[Zz]jazd )?([0-9]+[A-Za-z]?)$", 0, nullptr,
                             {kOnceIdle}};

struct Literal {
  const char* from;
  const char* to;
};

// The tagged turns need entries of their own: the closing tag splits the phrase, so the plain
// entry does not find it.
constexpr Literal kJapaneseSpoken[] = {
    {"進む", "進みます"},
    {"入る", "はいります"},
    {"向かう", "向かいます"},
    {"曲がる", "曲がります"},
    {"折れる", "折れます"},
    {"出る", "出ます"},
    {"左折する", "左方向です"},
    {"右折する", "右方向です"},
    {"<turn side='LEFT'>左折</turn>する", "<turn side='LEFT'>左方向</turn>です"},
    {"<turn side='RIGHT'>右折</turn>する", "<turn side='RIGHT'>右方向</turn>です"},
    {"通過する", "通過します"},
    {"歩く", "歩きます"},
    {"乗る", "乗ります"},
    {"従う", "従います"},
    {"行く", "行きます"},
    {"上る", "上ります"},
    {"直進する", "直進します"},
    {"下りる", "下ります"},
    {"下る", "下ります"},
    {"渡る", "渡ります"},
    {"ターン</turn>する", "ターン</turn>します"},
};

// Whole phrases are listed because the adjective or noun ending changes along with the
// preposition, which the patterns above cannot do.
constexpr Literal kGermanCountries[] = {
    {"in Dominikanische Republik", "in der Dominikanischen Republik"},
    {"in Demokratische Republik Kongo", "in der Demokratischen Republik Kongo"},
    {"in Niederlande", "in den Niederlanden"},
    {"in Tschechische Republik", "in der Tschechischen Republik"},
    {"in Vereinigte Arabische Emirate", "in den Vereinigten Arabischen Emiraten"},
    {"in Vereinigte Staaten", "in den Vereinigten Staaten"},
    {"in USA", "in den USA"},
    {"in Vereinigtes Königreich", "im Vereinigten Königreich"},
    {"in Zentralafrikanische Republik", "in der Zentralafrikanischen Republik"},
};

constexpr const char* kEnglishArticleCountries[] = {
    "United States of America", "United Kingdom", "Central African Republic",
    "Democratic Republic of the Congo", "Dominican Republic", "Maldives", "Netherlands",
    "Philippines", "Seychelles", "Solomon Islands",
};

// Affix words: bit 1 may lead a name, bit 2 may end it.
const std::map<std::string, int, std::less<>>& RoadNameAffixes() {
  // Allocated once and not deleted, so the table stays usable while other static objects are
  // destroyed. The transparent std::less<> lets a string_view be looked up without building a
  // string.
  static const auto* const table = new std::map<std::string, int, std::less<>>{
      {"Rd", 3}, {"Ave", 3}, {"Blvd", 3}, {"Hwy", 3}, {"Hy", 3}, {"Pl", 3}, {"NE", 3},
      {"SE", 3}, {"NO", 3},  {"St", 2},   {"Way", 2}, {"Dr", 2}, {"N", 3},  {"S", 3},
      {"E", 3},  {"W", 3},   {"SW", 3},   {"SO", 3},  {"Rua", 1}, {"Rue", 1}, {"All", 1},
      {"Bd", 1}, {"Av", 1},  {"Via", 1},  {"NW", 3},  {"O", 3}};
  return *table;
}

// Returns 0 for a word that is no affix. The match is case-sensitive: "St" is found, "st" is not.
int AffixBits(std::string_view word) {
  const auto& table = RoadNameAffixes();
  auto it = table.find(word);
  return it == table.end() ? 0 : it->second;
}

struct SpokenLocales {
  LangCode en, en_us, en_ca, pl;
};

const SpokenLocales& GetSpokenLocales() {
  static const SpokenLocales locales = [] {
    LanguageInfo* info = LanguageInfo::GetInstance();
    return SpokenLocales{info->FromOther("en"), info->FromOther("en-US"),
                         info->FromOther("en-CA"), info->FromOther("pl")};
  }();
  return locales;
}

// Returns 0 for a null or undetermined code. LanguageMatchScore reads a candidate script of 0 as
// unknown and then goes on to compare languages.
uint32_t ScriptOf(LangCode code) {
  if (code.is_null() || code == LanguageInfo::GetLangCodeUnd()) return 0;
  return LanguageCodeConverter().GetScript(code);
}

}  // namespace

void ApplyLanguageRules(LanguageRules& rules, std::string* text, bool spoken) {
  const std::string& language = rules.language();
  if (language == "iw") {
    Quorl::GlobalReplace(text, *hebrew_prefix_hyphen.LazyInitGet(), "\\1\\2");
  } else if (language == "ja") {
    if (spoken) {
      for (const Literal& rule : kJapaneseSpoken) ReplaceAll(text, rule.from, rule.to);
      Quorl::GlobalReplace(text, *japanese_junction.LazyInitGet(), "\\1ジャンクション\\3");
      Quorl::GlobalReplace(text, *japanese_interchange.LazyInitGet(), "\\1インターチェンジ\\3");
    }
  } else if (language == "nl") {
    Quorl::GlobalReplace(text, *dutch_double_junction.LazyInitGet(), "\\1");
  }
  // Runs after the built-in edits and also for languages without a branch above, so Extend sees
  // the text already edited.
  if (rules.extend()) rules.Extend(text);
}

// A rewritten phrase no longer contains what its rule looks for ("in der Schweiz" has no "in
// Schweiz"), so a second run adds no second article.
void ApplyGermanCountryPrepositions(std::string* text) {
  Quorl::GlobalReplace(text, *german_feminine.LazyInitGet(), "in der \\1");
  Quorl::GlobalReplace(text, *german_masculine.LazyInitGet(), "im \\1");
  Quorl::GlobalReplace(text, *german_islands.LazyInitGet(), "auf den \\1");
  for (const Literal& rule : kGermanCountries) ReplaceAll(text, rule.from, rule.to);
}

// The whole text must equal a listed name. The capitalized article inserted here is lowered by the
// final Replace, which also handles names that arrive with one: "Netherlands" becomes "The
// Netherlands", then "the Netherlands".
void ApplyEnglishCountryArticle(std::string* text) {
  for (const char* country : kEnglishArticleCountries) {
    if (*text == country) {
      text->insert(0, "The ");
      break;
    }
  }
  Quorl::Replace(text, *english_article.LazyInitGet(), "the \\2");
}

void NameRewriteHook::Rewrite(LangCode /*locale*/, std::string* /*text*/) {}

void SpokenRoadNumberRewriter::Rewrite(LangCode locale, std::string* text) {
  const SpokenLocales& locales = GetSpokenLocales();
  // Full codes are compared, so en-GB is left alone. "Interstate 405" becomes "I 405", then "I 4 o
  // 5"; the last pattern needs at least three digits in a row and cannot split those pieces again.
  if (locale == locales.en || locale == locales.en_us || locale == locales.en_ca) {
    Quorl::GlobalReplace(text, *interstate.LazyInitGet(), "I \\1");
    Quorl::GlobalReplace(text, *number_with_zero.LazyInitGet(), "\\1 o \\2");
    Quorl::GlobalReplace(text, *number_groups.LazyInitGet(), "\\1 \\2");
  } else if (!locale.is_null() &&
             (locale == locales.pl || locale.language() == locales.pl.language())) {
    // The language comparison above also lets pl-PL in. One Replace is enough because the pattern
    // spans the whole text.
    Quorl::Replace(text, *polish_number.LazyInitGet(), "\\1\"\\2\"");
  }
}

void SplitIntoSet(std::string_view list, std::set<std::string>* set) {
  size_t start = 0;
  // With <=, a list ending in a comma gets one more round on an empty piece, which is skipped. The
  // last piece sets end to size(), so start becomes size() + 1 and the loop stops.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) set->emplace(list.substr(start, end - start));
    start = end + 1;
  }
}

ParsedRoadName ParseRoadNameAffixes(std::string_view name) {
  ParsedRoadName parsed;
  parsed.text = std::string(name);
  // These views point into the caller's name, so the words are copied into the result before
  // returning.
  std::vector<std::string_view> pieces;
  constexpr std::string_view kSeparators = " ,&-'.";
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) pieces.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  // The prefix scan takes every leading affix word it can ("N St" is two prefixes and no core);
  // the suffix scan takes trailing words that may end a name, never reaching into the prefixes.
  size_t first = 0;
  while (first < pieces.size() && AffixBits(pieces[first]) != 0) ++first;
  // A trailing word needs bit 2: in "Main Rue" the last word has only bit 1, so it stays and the
  // core becomes "mainrue".
  size_t last = pieces.size();
  while (last > first && (AffixBits(pieces[last - 1]) & 2) != 0) --last;
  for (size_t i = 0; i < first; ++i) parsed.prefixes.emplace_back(pieces[i]);
  for (size_t i = last; i < pieces.size(); ++i) parsed.suffixes.emplace_back(pieces[i]);
  for (size_t i = first; i < last; ++i) {
    for (char c : pieces[i]) {
      // Bytes outside A-Z are copied unchanged, which keeps UTF-8 sequences intact.
      parsed.core.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  return parsed;
}

int CompareAffixLists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Equality comes first so that two empty lists count as equal. Lists that only overlap, such as
  // {N} and {N, E}, count as different.
  if (a == b) return kAffixesEqual;
  if (b.empty()) return kAffixesOnlyFirst;
  if (a.empty()) return kAffixesOnlySecond;
  return kAffixesDiffer;
}

// The text field takes no part, so "Main St" and "Main St." are equivalent in this order.
bool ParsedRoadNameLess(const ParsedRoadName& a, const ParsedRoadName& b) {
  if (a.core != b.core) return a.core < b.core;
  if (a.prefixes != b.prefixes) return a.prefixes < b.prefixes;
  return a.suffixes < b.suffixes;
}

int LanguageMatchScore(LangCode candidate, LangCode target) {
  if (candidate.is_null() || target.is_null()) return 0;
  const uint32_t candidate_script = ScriptOf(candidate);
  const uint32_t target_script = ScriptOf(target);
  const LangCode english = LanguageInfo::GetLangCodeEn();
  const bool target_english = target.language() == english;
  // Reached with a known candidate script. A target of unknown script counts as different here and
  // scores 2 if it is English, otherwise 0.
  if (candidate_script != 0 && candidate_script != target_script) {
    const bool han_pair =
        (candidate_script == kScriptHans && target_script == kScriptHant) ||
        (candidate_script == kScriptHant && target_script == kScriptHans);
    if (han_pair) return 3;
    if (target_english) return 2;
    return target_script == kScriptLatin ? 1 : 0;
  }
  if (candidate.language() != target.language()) return target_english ? 5 : 4;
  // Two codes without a region also match here, so "en" with "en" scores 20.
  if (candidate.region() == target.region()) return 20;
  if (target.region() == RegionCode::Unknown()) return 13;
  if (candidate.region() != RegionCode::Unknown()) return 10;
  // Here the target has a region and the candidate has none, so the candidate's likely region
  // decides: "en" implies US, giving 12 for en-US and 11 for en-GB.
  const LangCode likely = LanguageCodeConverter().AddLikelySubtags(candidate);
  const RegionCode likely_region = likely.is_null() ? RegionCode::Unknown() : likely.region();
  return likely_region == target.region() ? 12 : 11;
}

// The extern declarations in the header give these const arrays external linkage; without them
// each would be local to its source file.
const char kRouteNumbersFirstCountries[] = "US";
const char kTrafficCircleCountries[] = "US,PR,VI";
const char kTowardRouteNumberCountries[] = "IT";
const char kBilingualSignCountries[] = "AE,BG,EG,FI,GR,IE,IL,JO,TH,TW";
const char kJunctionNumberCountries[] = "GB,IE";

const DescriberCountryRules& GetDescriberCountryRules() {
  // Destroyed at exit like the other load-time objects.
  static const DescriberCountryRules rules{
      kRouteNumbersFirstCountries, {},      kTrafficCircleCountries, kTowardRouteNumberCountries,
      kBilingualSignCountries,     6.283185307179586, kJunctionNumberCountries};
  return rules;
}

}  // namespace zud
