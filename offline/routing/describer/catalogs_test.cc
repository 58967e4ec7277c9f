// Checks every shipped catalog, read back through the library's resource table, against the
// English wording: the same ids (less those that stay English everywhere), texts that ICU's
// MessageFormat accepts, the same arguments and markup, plural patterns that cover every
// count from 1 to 100 in the catalog's language, and no Latin letter in the wording of a
// Cyrillic or Greek catalog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/messagepattern.h>
#include <unicode/msgfmt.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "offline/routing/describer/localizer.h"

namespace zud {
namespace {

constexpr char kPrefix[] = "offline/routing/localization/";
constexpr char kSuffix[] = "/messages.offline_catalog";

bool IsEnglishOnly(int32_t id) {
  return id > kEnglishOnlyMessageIdsAbove ||
         std::find(std::begin(kEnglishOnlyMessageIds), std::end(kEnglishOnlyMessageIds), id) !=
             std::end(kEnglishOnlyMessageIds);
}

// "en_GB" -> en-GB, "pt-BR_ALL" -> pt-BR.
icu::Locale IcuLocale(const std::string& locale) {
  size_t cut = locale.rfind('_');
  std::string tag = locale.substr(0, cut);
  if (locale.substr(cut + 1) != "ALL") tag += "-" + locale.substr(cut + 1);
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale result = icu::Locale::forLanguageTag(tag, status);
  EXPECT_TRUE(U_SUCCESS(status)) << tag;
  return result;
}

// The "%N$s" placeholders of a text; "" stands for any other '%' directive.
std::multiset<std::string> Placeholders(const std::string& text) {
  std::multiset<std::string> found;
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    size_t digits_end = at + 1;
    while (digits_end < text.size() && std::isdigit(static_cast<unsigned char>(text[digits_end]))) {
      ++digits_end;
    }
    bool placeholder = digits_end > at + 1 && text[at + 1] != '0' &&
                       text.compare(digits_end, 2, "$s") == 0;
    found.insert(placeholder ? text.substr(at, digits_end + 2 - at) : "");
  }
  return found;
}

// Element names (with a '/' for closing tags) and name=value of each attribute of a text's
// markup.
std::multiset<std::string> Markup(const std::string& text) {
  std::multiset<std::string> found;
  for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
    size_t close = text.find('>', open);
    if (close == std::string::npos) break;
    std::string tag = text.substr(open + 1, close - open - 1);
    if (!tag.empty() && tag.back() == '/') tag.pop_back();
    size_t name_end = tag.find(' ');
    found.insert(tag.substr(0, name_end));
    for (size_t eq = tag.find("='"); eq != std::string::npos; eq = tag.find("='", eq + 2)) {
      size_t name_start = tag.rfind(' ', eq) + 1;
      size_t value_end = tag.find('\'', eq + 2);
      if (value_end == std::string::npos) break;
      found.insert(tag.substr(name_start, eq - name_start) + "=" +
                   tag.substr(eq + 2, value_end - eq - 2));
      eq = value_end - 1;
    }
  }
  return found;
}

// The literal text of an ICU pattern: what it shows outside argument syntax, the branches of
// plural arguments included but for the "=0" branch, which no count reaches
// ("{n, plural, =0{none} one{# mile} other{# miles}}" -> " mile miles").
std::string LiteralText(const std::string& text) {
  icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  icu::MessagePattern parsed(pattern, nullptr, status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString literal;
  // Appends the literal runs of the message whose MSG_START part is `start`.
  auto message = [&](auto& self, int start) -> void {
    const int limit = parsed.getLimitPartIndex(start);
    int32_t cursor = parsed.getPart(start).getLimit();
    for (int i = start + 1; i <= limit; ++i) {
      const icu::MessagePattern::Part& part = parsed.getPart(i);
      literal.append(pattern, cursor, part.getIndex() - cursor).append(u' ');
      if (part.getType() == UMSGPAT_PART_TYPE_ARG_START) {
        const int arg_limit = parsed.getLimitPartIndex(i);
        icu::UnicodeString selector;
        for (int j = i + 1; j < arg_limit; ++j) {
          const icu::MessagePattern::Part& inner = parsed.getPart(j);
          if (inner.getType() == UMSGPAT_PART_TYPE_ARG_SELECTOR) {
            selector = parsed.getSubstring(inner);
          } else if (inner.getType() == UMSGPAT_PART_TYPE_MSG_START) {
            if (selector != u"=0") self(self, j);  // never shown: counts start at 1
            j = parsed.getLimitPartIndex(j);
          }
        }
        i = arg_limit;
      }
      cursor = parsed.getPart(i).getLimit();
    }
  };
  message(message, 0);
  std::string out;
  literal.toUTF8String(out);
  return out;
}

// The ASCII letters of a text outside its markup and its "%N$s" placeholders.
std::string LatinLetters(const std::string& text) {
  std::string letters;
  bool in_tag = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') in_tag = true;
    if (in_tag) {
      in_tag = c != '>';
      continue;
    }
    if (c == '%') {
      while (i + 1 < text.size() && text[i + 1] != 's') ++i;
      ++i;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
  }
  return letters;
}

// True for a catalog written in Cyrillic or Greek: scripts whose words, unit abbreviations
// included, take no Latin letter, and where a Latin look-alike hides in plain sight.
bool WritesCyrillicOrGreek(const icu::Locale& locale) {
  icu::Locale likely = locale;
  UErrorCode status = U_ZERO_ERROR;
  likely.addLikelySubtags(status);
  const std::string script = likely.getScript();
  return U_SUCCESS(status) && (script == "Cyrl" || script == "Grek");
}

struct IcuPattern {
  bool ok = false;
  std::set<std::string> argument_names;
  // The selectors of each plural argument.
  std::vector<std::set<std::string>> plurals;
};

IcuPattern ParseIcu(const std::string& text, const icu::Locale& locale) {
  IcuPattern result;
  icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return result;
  icu::MessagePattern parsed(pattern, nullptr, status);
  if (U_FAILURE(status)) return result;
  result.ok = true;
  for (int i = 0; i < parsed.countParts(); ++i) {
    const icu::MessagePattern::Part& part = parsed.getPart(i);
    UMessagePatternPartType type = part.getType();
    if (type == UMSGPAT_PART_TYPE_ARG_NAME || type == UMSGPAT_PART_TYPE_ARG_NUMBER) {
      std::string name;
      parsed.getSubstring(part).toUTF8String(name);
      result.argument_names.insert(name);
    }
    if (type == UMSGPAT_PART_TYPE_ARG_START && part.getArgType() == UMSGPAT_ARG_TYPE_PLURAL) {
      std::set<std::string> selectors;
      int limit = parsed.getLimitPartIndex(i);
      for (int j = i + 1; j < limit; ++j) {
        const icu::MessagePattern::Part& inner = parsed.getPart(j);
        if (inner.getType() == UMSGPAT_PART_TYPE_MSG_START) {
          j = parsed.getLimitPartIndex(j);  // a branch's own message and its nested arguments
        } else if (inner.getType() == UMSGPAT_PART_TYPE_ARG_SELECTOR) {
          std::string selector;
          parsed.getSubstring(inner).toUTF8String(selector);
          selectors.insert(selector);
        }
      }
      result.plurals.push_back(selectors);
    }
  }
  return result;
}

// The counts 1 to 100 that a plural argument with `selectors` has no branch for.
std::vector<int> UncoveredCounts(const std::set<std::string>& selectors,
                                 const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
  EXPECT_TRUE(U_SUCCESS(status));
  std::vector<int> uncovered;
  for (int n = 1; n <= 100; ++n) {
    std::string category;
    rules->select(n).toUTF8String(category);
    if (!selectors.count(category) && !selectors.count("=" + std::to_string(n))) {
      uncovered.push_back(n);
    }
  }
  return uncovered;
}

TEST(CatalogCheckTest, PluralCoverageIsJudgedByTheLanguagesCategories) {
  const std::string pattern = "{count, plural, =1{one road} one{# road} other{# roads}}";
  IcuPattern parsed = ParseIcu(pattern, icu::Locale("ru"));
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.plurals.size(), 1u);
  EXPECT_EQ(parsed.argument_names, std::set<std::string>{"count"});
  EXPECT_THAT(UncoveredCounts(parsed.plurals[0], icu::Locale("en")), testing::IsEmpty());
  std::vector<int> russian = UncoveredCounts(parsed.plurals[0], icu::Locale("ru"));
  EXPECT_THAT(russian, testing::Contains(2)) << "few";
  EXPECT_THAT(russian, testing::Contains(5)) << "many";
  EXPECT_FALSE(ParseIcu("{count, plural, one{x}", icu::Locale("en")).ok);
  EXPECT_EQ(Placeholders("a %1$s b %2$s %d"), (std::multiset<std::string>{"%1$s", "%2$s", ""}));
  EXPECT_EQ(Markup("<exit number='FIRST'>1st</exit>"),
            (std::multiset<std::string>{"exit", "number=FIRST", "/exit"}));
}

// Markup, placeholders, argument syntax and the unreachable "=0" branch are no wording.
TEST(CatalogCheckTest, LatinLettersAreLookedForInTheShownWordingOnly) {
  EXPECT_EQ(LatinLetters(LiteralText("{n, plural, =0{no} one{# <b>км</b> %1$s} other{# mi}}")),
            "mi");
  EXPECT_EQ(LatinLetters(LiteralText("<exit number='FIRST'>1-й</exit> %2$s")), "");
  EXPECT_TRUE(WritesCyrillicOrGreek(IcuLocale("el_ALL")));
  EXPECT_TRUE(WritesCyrillicOrGreek(IcuLocale("sr_ALL")));
  EXPECT_FALSE(WritesCyrillicOrGreek(IcuLocale("sr_ME")));
}

TEST(CatalogCheckTest, EveryShippedCatalogMatchesTheEnglishWording) {
  std::span<const EmbeddedResource> table = BuiltInResources();
  ASSERT_FALSE(table.empty());
  EmbeddedResourceReader reader;
  size_t expected_ids = 0;
  for (const MessageWording& message : kEnglishMessages) {
    if (!IsEnglishOnly(message.id)) ++expected_ids;
  }
  for (size_t i = 0; i < table.size(); ++i) {
    std::string name = table[i].name;
    if (i > 0) {
      EXPECT_LT(std::string(table[i - 1].name), name) << "the table is sorted";
    }
    ASSERT_TRUE(name.starts_with(kPrefix) && name.ends_with(kSuffix)) << name;
    std::string locale = name.substr(sizeof(kPrefix) - 1,
                                     name.size() - sizeof(kPrefix) - sizeof(kSuffix) + 2);
    icu::Locale icu_locale = IcuLocale(locale);
    MessageCatalog catalog;
    ASSERT_TRUE(LoadMessageCatalog(name, reader, &catalog).ok()) << name;
    EXPECT_EQ(catalog.size(), expected_ids) << locale << ": no id beyond the English ones";
    for (const MessageWording& message : kEnglishMessages) {
      const char* text = catalog.Find(message.id);
      if (IsEnglishOnly(message.id)) {
        EXPECT_EQ(text, nullptr) << locale << " " << message.id;
        continue;
      }
      ASSERT_NE(text, nullptr) << locale << " lacks " << message.id;
      std::string where = locale + " " + std::to_string(message.id);
      IcuPattern translated = ParseIcu(text, icu_locale);
      IcuPattern english = ParseIcu(message.english, icu::Locale("en"));
      ASSERT_TRUE(translated.ok) << where << ": ICU does not parse " << text;
      EXPECT_EQ(translated.argument_names, english.argument_names) << where;
      EXPECT_EQ(Placeholders(text), Placeholders(message.english)) << where;
      EXPECT_FALSE(Placeholders(text).count("")) << where << ": a stray % directive";
      EXPECT_EQ(Markup(text), Markup(message.english)) << where;
      if (WritesCyrillicOrGreek(icu_locale)) {
        EXPECT_EQ(LatinLetters(LiteralText(text)), "") << where << ": Latin letters in " << text;
      }
      for (const std::set<std::string>& selectors : translated.plurals) {
        EXPECT_THAT(UncoveredCounts(selectors, icu_locale), testing::IsEmpty()) << where;
      }
    }
  }
}

TEST(CatalogCheckTest, TheExpectedCatalogsAreBuiltIn) {
  std::map<std::string, const unsigned char*> stored;
  for (const EmbeddedResource& resource : BuiltInResources()) {
    stored[resource.name] = resource.data;
  }
  auto has = [&](const char* locale) {
    return stored.count(std::string(kPrefix) + locale + kSuffix) > 0;
  };
  for (const char* locale : {"en_AU", "en_GB", "en_IN", "de_ALL", "es_ALL", "fr_ALL", "it_ALL",
                             "ja_ALL", "nl_ALL", "pl_ALL", "pt-BR_ALL", "pt-PT_ALL", "pt_ALL",
                             "zh-CN_ALL", "zh-TW_ALL", "zh_ALL"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  // Bulgarian, Croatian, Serbian (Cyrillic, and Latin for Montenegro), Slovak, Slovenian,
  // Danish, Norwegian Bokmål and Nynorsk, Finnish, Greek, Lithuanian, Latvian, Estonian, Catalan.
  for (const char* locale : {"bg_ALL", "hr_ALL", "sr_ALL", "sr_ME", "sk_ALL", "sl_ALL", "da_ALL",
                             "no_ALL", "nn_ALL", "fi_ALL", "el_ALL", "lt_ALL", "lv_ALL", "et_ALL",
                             "ca_ALL"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  for (const char* locale : {"ru_ALL", "uk_ALL", "cs_ALL", "sv_ALL", "ro_ALL", "hu_ALL", "tr_ALL",
                             "id_ALL", "vi_ALL", "ko_ALL", "th_ALL", "hi_ALL", "ar_ALL", "he_ALL",
                             "iw_ALL", "fa_ALL"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  // Moldovan (Latin script), Belarusian, Zulu, Amharic, Khmer, Lao, Romansh.
  for (const char* locale : {"mo_ALL", "be_ALL", "zu_ALL", "am_ALL", "km_ALL", "lo_ALL", "rm_ALL"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  // English comes from the wording passed in.
  for (const char* locale : {"en_ALL", "en_US"}) {
    EXPECT_FALSE(has(locale)) << locale;
  }
  // Latin American Spanish, Canadian French, South and Southeast Asian languages, Swahili.
  for (const char* locale : {"es_419", "es_AR", "es_CL", "es_MX", "es_US", "fr_CA", "bn_ALL",
                             "ms_ALL", "sw_ALL", "fil_ALL", "tl_ALL", "ta_ALL", "te_ALL", "kn_ALL",
                             "ml_ALL", "mr_ALL", "gu_ALL", "ne_ALL", "ur_ALL", "si_ALL",
                             "or_ALL"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  // Regional English of its own usage.
  for (const char* locale : {"en_GB", "en_AU", "en_IN"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  // Stored though no request selects it: "zh-HK" reads zh-TW_ALL.
  for (const char* locale : {"zh-HK_ALL"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  // Afrikaans, Galician, Basque, Icelandic, Bosnian.
  for (const char* locale : {"af_ALL", "gl_ALL", "eu_ALL", "is_ALL", "bs_ALL"}) {
    EXPECT_TRUE(has(locale)) << locale;
  }
  // Locales of identical content share one stored member.
  auto data = [&](const char* locale) { return stored[std::string(kPrefix) + locale + kSuffix]; };
  EXPECT_EQ(data("pt_ALL"), data("pt-PT_ALL"));
  EXPECT_EQ(data("zh_ALL"), data("zh-CN_ALL"));
  EXPECT_NE(data("pt-BR_ALL"), data("pt-PT_ALL"));
  EXPECT_NE(data("zh-TW_ALL"), data("zh-CN_ALL"));
  for (const char* locale : {"es_AR", "es_CL", "es_MX", "es_US"}) {
    EXPECT_EQ(data(locale), data("es_419")) << locale;
  }
  EXPECT_NE(data("es_419"), data("es_ALL"));
  EXPECT_NE(data("fr_CA"), data("fr_ALL"));
  EXPECT_EQ(data("tl_ALL"), data("fil_ALL"));
  EXPECT_EQ(data("iw_ALL"), data("he_ALL"));
  EXPECT_NE(data("sr_ME"), data("sr_ALL")) << "Latin script for Montenegro, Cyrillic otherwise";
  EXPECT_NE(data("nn_ALL"), data("no_ALL"));
  EXPECT_NE(data("en_GB"), data("en_AU"));
  EXPECT_NE(data("en_AU"), data("en_IN"));
  EXPECT_NE(data("zh-HK_ALL"), data("zh-TW_ALL"));
}

}  // namespace
}  // namespace zud
