/*
 * Turns tag texts into shared LangCode handles. A folded lookup searches with the text as given,
 * then with its normalised form; on a miss it parses, canonicalises and searches once more under
 * the record's own key before Intern stores it. The non-folded path consults the folded one first
 * and keeps a separate record only where folding changed the tag. Construction has a fixed order:
 * the root and und records, then the built-in tables that the parser reads, then the warm-up,
 * which already runs ordinary lookups.
 */
#include "i18n/identifiers/language_info.h"

#include <utility>

#include "base/logging.h"
#include "base/port/once.h"
#include "i18n/identifiers/language_tables_internal.h"
#include "i18n/identifiers/language_tag_parser.h"
#include "regex/quorl.h"
#include "strings/ascii_ctype.h"
#include "strings/stringpiece.h"

namespace zud {
namespace {

OnceWord instance_once{kOnceIdle};
LanguageInfo* instance = nullptr;

void BuildInstance() { instance = new LanguageInfo(language_tables::kWarmUpTags); }

std::string Lower(StringPiece text) {
  std::string s(text.data(), text.size());
  for (char& c : s) c = ascii_tolower(c);
  return s;
}

// Words of a list separated by "," and blanks.
template <typename Insert>
void ForEachWord(StringPiece text, Insert insert) {
  // Needs at least one word character, so each match shortens the text and the loop ends. A
  // character that fits neither a word nor the separators stops the loop, and the rest of the list
  // is not read.
  static const Quorl* const word = new Quorl("([\\w-]+),*\\s*");
  std::string item;
  while (!text.empty() && Quorl::Consume(&text, *word, &item)) insert(item);
}

// Pairs "key:value" separated by ", "; a later key replaces an earlier one.
void FillPairs(StringPiece text, std::unordered_map<std::string, std::string>* map) {
  std::string list(text.data(), text.size());
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(", ", start);
    // The last pair runs to the end of the list; start then becomes size + 2, which ends the loop.
    if (end == std::string::npos) end = list.size();
    std::string pair = list.substr(start, end - start);
    size_t colon = pair.find(':');
    // Splits at the first colon and leaves letter case alone: "mo:ro_MD" maps "mo" to "ro_MD", and
    // "yes:" maps "yes" to an empty value. A piece without a colon is skipped.
    if (colon != std::string::npos) (*map)[pair.substr(0, colon)] = pair.substr(colon + 1);
    start = end + 2;
  }
}

}  // namespace

bool IsKnownLanguageCode(StringPiece code) {
  size_t index;
  auto letter = [&code](size_t i) { return static_cast<size_t>(code[i] - 'a'); };
  for (char c : code) {
    if (c < 'a' || c > 'z') return false;
  }
  if (code.size() == 2) {
    // Two-letter codes take indexes 0 to 675: "en" is 26 * 4 + 13 = 117, which is bit 53 of word
    // 1.
    index = 26 * letter(0) + letter(1);
  } else if (code.size() == 3) {
    // Three-letter codes follow at 676 ("aaa") to 18251 ("zzz"), so they cannot collide with the
    // shorter ones: "eng" is 676 + 2704 + 338 + 6 = 3724.
    index = 676 + 676 * letter(0) + 26 * letter(1) + letter(2);
  } else {
    return false;
  }
  if (index >= kLanguageCodeBits) return false;
  return (kKnownLanguageCodeBits[index / 64] >> (index % 64)) & 1;
}

LanguageInfo* LanguageInfo::GetInstance() {
  // The whole constructor, warm-up included, runs inside OnceInit, so nothing it calls may come
  // back through GetInstance().
  OnceInit(&instance_once, BuildInstance);
  return instance;
}

LangCode LanguageInfo::GetLangCodeUnd() {
  static const LangCode code = GetInstance()->FromOther("und");
  return code;
}
LangCode LanguageInfo::GetLangCodePl() {
  static const LangCode code = GetInstance()->FromOther("pl");
  return code;
}
LangCode LanguageInfo::GetLangCodeEn() {
  static const LangCode code = GetInstance()->FromOther("en");
  return code;
}
LangCode LanguageInfo::GetLangCodeRoot() {
  static const LangCode code = GetInstance()->FromOther("");
  return code;
}

LanguageInfo::LanguageInfo(const char* warm_up_list)
    : region_converter_(RegionConverter::GetInstance()),
      script_converter_(GetScriptConverter()) {
  auto root = std::make_unique<LangCodeData>();
  // Root is its own language, base and parent, so following these links from a code ends at root
  // instead of at a null handle.
  root->language = root->base = root->parent = LangCode(root.get());
  auto und = std::make_unique<LangCodeData>();
  und->tag = "und";
  und->language = und->base = LangCode(und.get());
  und->parent = LangCode(root.get());
  root_ = root.get();
  und_ = und.get();
  {
    // Held for this block only, because the lookups made by WarmUp take the same mutex. Moving the
    // unique_ptrs leaves the records where they are, so the handles made above stay valid.
    MutexLock lock(&mutex_);
    records_.push_back(std::move(root));
    records_.push_back(std::move(und));
    for (CodeTable* table : {&folded_, &non_folded_}) {
      (*table)["root"] = LangCode(root_);
      (*table)["und"] = LangCode(und_);
    }
  }
  // Must come before WarmUp: parsing asks this object for its aliases, variants and extlangs.
  FillTables();
  for (CodeTable* table : {&strict_warm_, &non_strict_warm_}) {
    (*table)[""] = LangCode(root_);
    (*table)["und"] = LangCode(und_);
  }
  WarmUp(warm_up_list);
}

LanguageInfo::~LanguageInfo() = default;

void LanguageInfo::FillTables() {
  using namespace language_tables;
  ForEachWord(Lower(kPseudoLocales), [this](const std::string& w) { pseudo_locales_.insert(w); });
  ForEachWord(Lower(kVariants), [this](const std::string& w) { variants_.insert(w); });
  FillPairs(kLanguageAliases, &language_aliases_);
  FillPairs(kLegacyTags, &legacy_tags_);
  std::string extlangs = Lower(kExtlangs);
  size_t start = 0;
  while (start <= extlangs.size()) {
    size_t end = extlangs.find(';', start);
    if (end == std::string::npos) end = extlangs.size();
    std::string prefix;
    // The first word of a group is its prefix and the others are its subtags: "lv,ltg,lvs" gives
    // extlangs_["lv"] = {ltg, lvs}. The pieces point into extlangs, which has to outlive the loop.
    ForEachWord(StringPiece(extlangs.data() + start, end - start),
                [this, &prefix](const std::string& w) {
                  if (prefix.empty()) {
                    prefix = w;
                    extlangs_[prefix];
                  } else {
                    extlangs_[prefix].insert(w);
                  }
                });
    start = end + 1;
  }
  FillPairs(kKeywordAliases, &keyword_aliases_);
  // Shares one map with the keyword names, so a name present in both lists would take its value
  // from here.
  FillPairs(kTimeZoneKeywordAliases, &keyword_aliases_);
}

void LanguageInfo::WarmUp(const char* warm_up_list) {
  std::string list = warm_up_list;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    start = end + 1;
    LangCode strict = FromOther(item);
    // Stored under the listed spelling and under the canonical tag, so "en-us" and "en-US" both
    // hit without the lock. An item that fails to parse is remembered as und.
    strict_warm_[item] = strict;
    strict_warm_[strict.ToString()] = strict;
    LangCode non_strict = FromOtherNonStrict(item);
    non_strict_warm_[item] = non_strict;
    non_strict_warm_[non_strict.ToString()] = non_strict;
  }
}

bool LanguageInfo::IsExtlang(const std::string& prefix, const std::string& subtag) const {
  auto it = extlangs_.find(prefix);
  return it != extlangs_.end() && it->second.count(subtag) != 0;
}

// The pointer refers into the map, which is not modified after construction, so it lives as long
// as the registry.
const std::string* LanguageInfo::LegacyReplacement(const std::string& tag) const {
  auto it = legacy_tags_.find(tag);
  return it == legacy_tags_.end() ? nullptr : &it->second;
}

const std::string* LanguageInfo::LanguageAlias(const std::string& language) const {
  auto it = language_aliases_.find(language);
  return it == language_aliases_.end() ? nullptr : &it->second;
}

const std::string* LanguageInfo::KeywordAlias(const std::string& name) const {
  auto it = keyword_aliases_.find(name);
  return it == keyword_aliases_.end() ? nullptr : &it->second;
}

size_t LanguageInfo::FoldedKeyCountForTesting() const {
  MutexLock lock(&mutex_);
  return folded_.size();
}

const std::string& LanguageInfo::ToString(LangCode code) const { return code.ToString(); }

LangCode LanguageInfo::FromOther(const std::string& tag) { return FromOtherFolded(tag, true); }

CodeStatus LanguageInfo::GetStatus(const std::string& tag) {
  return GetStatus(tag, FOLD_SYNONYMS);
}

CodeStatus LanguageInfo::GetStatus(LangCode code) const {
  const LangCodeData& data = *code.data();
  // The region is tested before the language, so "en-XA" is PRIVATE_USE although "en" itself is
  // regular.
  if (data.has_region && region_converter_->GetStatus(data.region) == PRIVATE_USE) {
    return PRIVATE_USE;
  }
  const std::string& language = data.language.ToString();
  if (pseudo_locales_.count(language) != 0) return PRIVATE_USE;
  // Folding has normally replaced such a language already: "he" becomes "iw", which is no key, and
  // counts as REGULAR. With DISTINGUISH_SYNONYMS it stays "he" and counts as DEPRECATED.
  if (language_aliases_.count(language) != 0) return DEPRECATED;
  return REGULAR;
}

LangCode LanguageInfo::Unknown() const { return LangCode(und_); }

LangCode LanguageInfo::FromOther(const std::string& tag, SynonymMode mode) {
  return mode == DISTINGUISH_SYNONYMS ? FromOtherNonFolded(tag) : FromOtherFolded(tag, true);
}

LangCode LanguageInfo::FromOtherNonStrict(const std::string& tag) {
  return FromOtherFolded(tag, false);
}

CodeStatus LanguageInfo::GetStatus(const std::string& tag, SynonymMode mode) {
  std::string normalized;
  // NormalizeAndTestLanguageTag returns true when the text is bad.
  if (NormalizeAndTestLanguageTag(tag, &normalized)) return ILLFORMED;
  LangCode code = FromOther(tag, mode);
  if (code == Unknown() && tag != "und") {
    LangCodeData scratch;
    // The und code does not say why a lookup failed, so the text is parsed again for its status. A
    // valid tag refused by a full table ends up as UNKNOWN.
    switch (InternalParse(*this, normalized, &scratch, mode)) {
      case ILLFORMED_LANGUAGE_CODE:
      case ILLEGAL_SUBTAG_LENGTH:
      case ILLEGAL_CHARACTERS:
        return ILLFORMED;
      default:
        return UNKNOWN;
    }
  }
  return GetStatus(code);
}

std::string LanguageInfo::NormalizedString(LangCode language_code) const {
  std::string s;
  // The call that fills s sits inside the CHECK, so the macro has to evaluate its argument in
  // every build.
  CHECK(!NormalizeAndTestLanguageTag(language_code.ToString(), &s));
  return s;
}

// The caller holds mutex_. A miss gives a null handle, which is distinct from the und code.
LangCode LanguageInfo::FindLocked(const CodeTable& table, const std::string& key) const {
  auto it = table.find(key);
  return it == table.end() ? LangCode() : it->second;
}

LangCode LanguageInfo::LookUp(const std::string& key, bool strict) const {
  // The modes need separate warm tables because one text can differ between them:
  // "en-US-abcdefghi" is und when strict and "en-US" when not.
  const CodeTable& warm = strict ? strict_warm_ : non_strict_warm_;
  auto it = warm.find(key);
  if (it != warm.end()) return it->second;
  MutexLock lock(&mutex_);
  return FindLocked(folded_, key);
}

LangCode LanguageInfo::Intern(CodeTable* table, const std::string& key,
                              std::unique_ptr<LangCodeData> record) {
  MutexLock lock(&mutex_);
  // Tested before the search, so a full table refuses even a key it holds; callers look their key
  // up first. One record can add two keys ("en-us" and "en-US"), so the size may end one above the
  // limit.
  if (table->size() >= kMaxCodeTableKeys) return Unknown();
  // Another thread may have stored the same tag while this one was parsing without the lock; its
  // code wins, which keeps one handle per tag.
  LangCode existing = FindLocked(*table, key);
  if (existing.is_null()) existing = FindLocked(*table, record->tag);
  if (!existing.is_null()) return existing;
  LangCode code(record.get());
  (*table)[key] = code;
  (*table)[record->tag] = code;
  records_.push_back(std::move(record));
  return code;
}

LangCode LanguageInfo::FromOtherFolded(const std::string& tag, bool strict) {
  if (tag.empty()) return root();
  if (tag.size() > kMaxTagLength) return Unknown();
  LangCode hit = LookUp(tag, strict);
  if (!hit.is_null()) return hit;
  std::string normalized;
  if (NormalizeAndTestLanguageTag(tag, &normalized)) return Unknown();
  if (normalized != tag) {
    hit = LookUp(normalized, strict);
    if (!hit.is_null()) return hit;
  }
  auto record = std::make_unique<LangCodeData>();
  ParsingStatus status = InternalParse(*this, normalized, record.get(), FOLD_SYNONYMS);
  // Non-strict mode accepts a failed parse as long as the language was recognised.
  if (status != NO_ERROR && (strict || record->language.is_null())) return Unknown();
  CalculateCanonicalized(*this, normalized, record.get());
  // The key comes from the record's tag, not from the text. A non-strict "en-US-abcdefghi" is thus
  // filed as "en-us", and a strict lookup of the long text cannot hit it in folded_.
  std::string key = NormalizedString(LangCode(record.get()));
  if (key != normalized) {
    // "he" arrives here with key "iw". Searching first also finds existing codes when the table is
    // full, where Intern would refuse them.
    hit = LookUp(key, strict);
    if (!hit.is_null()) return hit;
  }
  return Intern(&folded_, key, std::move(record));
}

LangCode LanguageInfo::FromOtherNonFolded(const std::string& tag) {
  if (tag.empty()) return root();
  if (tag.size() > kMaxTagLength) return Unknown();
  {
    MutexLock lock(&mutex_);
    LangCode hit = FindLocked(non_folded_, tag);
    if (!hit.is_null()) return hit;
  }
  std::string normalized;
  if (NormalizeAndTestLanguageTag(tag, &normalized)) return Unknown();
  if (normalized != tag) {
    MutexLock lock(&mutex_);
    LangCode hit = FindLocked(non_folded_, normalized);
    if (!hit.is_null()) return hit;
  }
  LangCode folded = FromOtherFolded(normalized, true);
  // If folding left the text unchanged, or it is a legacy tag, both modes share one handle. "he"
  // folds to "iw", so it goes on to a record of its own.
  if (NormalizedString(folded) == normalized || legacy_tags_.count(normalized) != 0) {
    return folded;
  }
  auto record = std::make_unique<LangCodeData>();
  if (InternalParse(*this, normalized, record.get(), DISTINGUISH_SYNONYMS) != NO_ERROR) {
    return Unknown();
  }
  CalculateCanonicalized(*this, normalized, record.get());
  // Filed under the unfolded text, in a table that folded lookups do not read.
  return Intern(&non_folded_, normalized, std::move(record));
}

}  // namespace zud
