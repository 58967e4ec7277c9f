/*
 * Turns a corvid.PDataName into a parsed name with a priority, relates names by their cores and
 * affix words, and owns them in a cache. Lookup by core relies on the set order keeping names with
 * equal cores side by side. The two filters at the end judge a name by its languages.
 */
#include "offline/routing/describer/road_name.h"

#include <utility>

#include "i18n/identifiers/language_info.h"

namespace zud {
namespace {

struct IsraelCodes {
  LangCode arabic, hebrew, hebrew_latin;
};

const IsraelCodes& GetIsraelCodes() {
  static const IsraelCodes codes = [] {
    LanguageInfo* info = LanguageInfo::GetInstance();
    return IsraelCodes{info->FromOther("ar"), info->FromOther("iw"), info->FromOther("iw-latn")};
  }();
  return codes;
}

// A null code matches no language. Other codes also match through their language(), so variants of
// Arabic or Hebrew count too.
bool IsLanguage(LangCode code, LangCode language) {
  return !code.is_null() && (code == language || code.language() == language);
}

}  // namespace

RoadName::RoadName(const corvid::PDataName& data, std::string country)
    : parsed_(ParseRoadNameAffixes(data.text())),
      alternative_text_(data.field_6()),
      spoken_text_(data.field_14()),
      further_text_(data.field_4_size() > 0 ? data.field_4(0) : std::string()),
      flags_(data.name_flags()),
      language_(data.language()),
      fixup_tag_(data.field_13()),
      country_(std::move(country)) {
  // An empty text overrides the flags, and the top flag overrides the low one: flags 1 and 2
  // together give priority 3, but 0 when the text is empty.
  if (parsed_.text.empty()) {
    priority_ = 0;
  } else if ((flags_ & kNameFlagTopPriority) != 0) {
    priority_ = 3;
  } else if ((flags_ & kNameFlagLowPriority) != 0) {
    priority_ = 1;
  } else {
    priority_ = 2;
  }
}

RoadName::RoadName(const RoadName& base, std::vector<LangCode> further_languages)
    : RoadName(base) {
  // This replaces the list copied from `base`, so the caller must include the languages `base`
  // already stood for.
  further_languages_ = std::move(further_languages);
}

LangCode RoadName::language_code() const {
  return LanguageInfo::GetInstance()->FromOther(language_);
}

const RoadName* FindParsedRoadNameByCore(const NameSet& names, const RoadName& name) {
  auto it = names.lower_bound(std::string_view(name.core()));
  // lower_bound may stop at a later core when the wanted one is absent, hence the equality test.
  if (it == names.end() || (*it)->core() != name.core()) return nullptr;
  return *it;
}

int CompareRoadNames(const RoadName& a, const RoadName& b) {
  if (&a == &b) return kNameSame;
  if (a.core() != b.core()) return a.core() < b.core() ? kNameCoreBefore : kNameCoreAfter;
  const int p = CompareAffixLists(a.parsed().prefixes, b.parsed().prefixes);
  const int s = CompareAffixLists(a.parsed().suffixes, b.parsed().suffixes);
  if (p == kAffixesEqual) return s;
  if (s == kAffixesEqual) return p;
  // An extra prefix in a and an extra suffix in b point opposite ways, so neither name has simply
  // more words. The list results are returned as they are and must therefore use the numbers of
  // the name relations.
  if (p != s) return kNameOtherAffixes;
  return p;
}

int32_t TopPriority(const NameSet& names) {
  int32_t top = 0;
  for (const RoadName* name : names) {
    if (!name->hidden() && name->priority() > top) top = name->priority();
  }
  return top;
}

const RoadName* NameCache::Find(uint64_t road_key) const {
  auto it = by_key_.find(road_key);
  return it == by_key_.end() ? nullptr : it->second.get();
}

const RoadName* NameCache::GetOrCreate(const corvid::PDataName& data, const std::string& country,
                                       uint64_t road_key) {
  // A new key gets an empty slot here, filled on the next line. For a known key `data` and
  // `country` are ignored and the first name stays.
  std::unique_ptr<RoadName>& slot = by_key_[road_key];
  if (slot == nullptr) slot = std::make_unique<RoadName>(data, country);
  return slot.get();
}

const RoadName* NameCache::Keep(std::unique_ptr<RoadName> name) {
  kept_.push_back(std::move(name));
  return kept_.back().get();
}

const RoadName* NameCache::LanguageCopy(const RoadName& base, std::vector<LangCode> languages) {
  std::vector<std::unique_ptr<RoadName>>& copies = copies_[&base];
  for (const std::unique_ptr<RoadName>& copy : copies) {
    // The order of the list counts: the same languages in another order make another copy.
    if (copy->further_languages() == languages) return copy.get();
  }
  // The size has to be added before the list is moved from.
  language_entries_ += languages.size();
  copies.push_back(std::make_unique<RoadName>(base, std::move(languages)));
  return copies.back().get();
}

bool IsNameShownInIsrael::Test(const RoadName& name) const {
  const IsraelCodes& codes = GetIsraelCodes();
  const LangCode code = name.language_code();
  const bool reader_hebrew = IsLanguage(language_, codes.hebrew);
  const bool reader_arabic = IsLanguage(language_, codes.arabic);
  if (!reader_hebrew && !reader_arabic) return !IsLanguage(code, codes.arabic);
  // Only Hebrew and Arabic readers get here. The last test rejects just Arabic for a Hebrew
  // reader, so Hebrew in Latin letters needs its own refusal.
  if (code == codes.hebrew_latin) return false;
  return !IsLanguage(code, reader_hebrew ? codes.arabic : codes.hebrew);
}

bool IsNameOfUndeterminedLanguage::Test(const RoadName& name) const {
  const std::string& language = name.language();
  return (language.empty() || language.compare(0, 3, "und") == 0) &&
         name.further_languages().empty();
}

}  // namespace zud
