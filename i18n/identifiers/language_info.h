// LanguageInfo: the process-wide registry of language tags. It turns tag texts (BCP 47 tags
// written with "-" or "_", in any letter case, optionally with ICU "@" keywords) into interned
// LangCode handles and owns the built-in tables that parsing and canonicalisation consult.
//
// Lookups never fail with an error: every text that cannot produce a code yields the "und"
// code (Unknown()), which callers compare against.
//
// Thread-safety: any thread may call the lookups. One mutex guards the two code tables; it is
// held only for a search or the final search-and-insert, never while parsing. The warm tables
// and the built-in tables do not change after construction and are read without locking.
#ifndef ZUD_I18N_IDENTIFIERS_LANGUAGE_INFO_H_
#define ZUD_I18N_IDENTIFIERS_LANGUAGE_INFO_H_

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "i18n/identifiers/code_status.h"
#include "i18n/identifiers/lang_code.h"
#include "i18n/identifiers/region_converter.h"
#include "i18n/identifiers/script_currency_converters.h"

namespace zud {

class LanguageInfo {
 public:
  enum SynonymMode {
    FOLD_SYNONYMS = 0,         // language aliases are applied
    DISTINGUISH_SYNONYMS = 1,  // language aliases are not applied
  };

  // Each code table stops taking new keys at this size.
  static constexpr size_t kMaxCodeTableKeys = 20000;
  // Longer texts yield Unknown(): with the key limit this bounds the memory that request texts
  // can take, and it bounds the work of one lookup.
  static constexpr size_t kMaxTagLength = 256;

  // The process-wide registry, created on first use and never destroyed.
  static LanguageInfo* GetInstance();

  // Codes of the process-wide registry, each looked up once.
  static LangCode GetLangCodeUnd();
  static LangCode GetLangCodePl();
  static LangCode GetLangCodeEn();
  // The root code (tag ""), a code without extensions.
  static LangCode GetLangCodeRoot();

  // A registry of its own, warmed with the comma-separated tag texts of `warm_up_list`. The
  // process uses GetInstance(); separate registries serve tests and benchmarks. Handles from a
  // registry live as long as the registry.
  explicit LanguageInfo(const char* warm_up_list);
  LanguageInfo(const LanguageInfo&) = delete;
  LanguageInfo& operator=(const LanguageInfo&) = delete;

  // The tag text of `code`.
  virtual const std::string& ToString(LangCode code) const;
  // Folded, strict lookup: aliases applied, any parse error yields Unknown().
  virtual LangCode FromOther(const std::string& tag);
  // GetStatus(tag, FOLD_SYNONYMS).
  virtual CodeStatus GetStatus(const std::string& tag);
  // PRIVATE_USE for a private-use region or a pseudo-locale language, DEPRECATED for a language
  // that is a key of the alias table, else REGULAR.
  virtual CodeStatus GetStatus(LangCode code) const;
  // The und code.
  virtual LangCode Unknown() const;
  virtual ~LanguageInfo();
  // The non-folded lookup for DISTINGUISH_SYNONYMS, the folded strict lookup for FOLD_SYNONYMS.
  virtual LangCode FromOther(const std::string& tag, SynonymMode mode);
  // Folded, non-strict lookup: a parse that fails after the language is known keeps what it
  // had parsed ("en-US-abcdefghi" gives "en-US").
  virtual LangCode FromOtherNonStrict(const std::string& tag);
  // ILLFORMED for characters outside the tag alphabet or a malformed tag, UNKNOWN for a
  // well-formed tag that yields no code, else GetStatus of its code.
  virtual CodeStatus GetStatus(const std::string& tag, SynonymMode mode);

  // The normalised form (lower case, "-") of the code's tag. Fatal if the tag does not
  // normalise, which no stored code can cause.
  std::string NormalizedString(LangCode language_code) const;

  LangCode root() const { return LangCode(root_); }

  // Tables for the tag parser. Texts are normalised (lower case, "-").
  bool IsPseudoLocale(const std::string& tag) const { return pseudo_locales_.count(tag) != 0; }
  bool IsVariant(const std::string& subtag) const { return variants_.count(subtag) != 0; }
  bool IsExtlang(const std::string& prefix, const std::string& subtag) const;
  // Replacements, or null when the text has none.
  const std::string* LegacyReplacement(const std::string& tag) const;
  const std::string* LanguageAlias(const std::string& language) const;
  const std::string* KeywordAlias(const std::string& name) const;
  const RegionConverter* region_converter() const { return region_converter_; }
  const ScriptConverter* script_converter() const { return script_converter_; }

  // Number of keys in the folded code table (for tests of the key limit).
  size_t FoldedKeyCountForTesting() const;

 private:
  using CodeTable = std::unordered_map<std::string, LangCode>;

  LangCode FromOtherFolded(const std::string& tag, bool strict);
  LangCode FromOtherNonFolded(const std::string& tag);
  // The warm table of the mode, then the folded code table; null on a miss.
  LangCode LookUp(const std::string& key, bool strict) const;
  LangCode FindLocked(const CodeTable& table, const std::string& key) const;
  // Stores `record` under `key` and its tag unless the table is full (Unknown()) or already
  // holds one of them (that code); `record` is then discarded.
  LangCode Intern(CodeTable* table, const std::string& key, std::unique_ptr<LangCodeData> record);
  void FillTables();
  void WarmUp(const char* warm_up_list);

  std::unordered_set<std::string> pseudo_locales_;
  std::unordered_map<std::string, std::string> legacy_tags_;
  std::unordered_map<std::string, std::string> language_aliases_;
  std::unordered_set<std::string> variants_;
  std::unordered_map<std::string, std::unordered_set<std::string>> extlangs_;
  std::unordered_map<std::string, std::string> keyword_aliases_;
  const RegionConverter* region_converter_;
  const ScriptConverter* script_converter_;
  CodeTable folded_ ZUD_GUARDED_BY(mutex_);
  CodeTable non_folded_ ZUD_GUARDED_BY(mutex_);
  CodeTable strict_warm_;
  CodeTable non_strict_warm_;
  LangCodeData* root_;
  LangCodeData* und_;
  mutable Mutex mutex_;
  // Every record handed out, freed with the registry (the process-wide one is never freed).
  std::vector<std::unique_ptr<LangCodeData>> records_ ZUD_GUARDED_BY(mutex_);
};

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_LANGUAGE_INFO_H_
