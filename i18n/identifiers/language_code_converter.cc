/*
 * Fills in the likely script and region of a language code, or drops those that can be worked out
 * again. A request goes to the memo, which runs Compute on a miss. Maximize splits the code into
 * subtag texts, and AddLikelySubtags tries table keys from the most specific to the bare language
 * and composes a new tag. Minimize then tries shorter tags until one maximises to the same text.
 * The context and the memo are built together on first use, and LanguageInfo turns each finished
 * tag back into a code.
 */
#include "i18n/identifiers/language_code_converter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/logging.h"
#include "base/port/mutex.h"
#include "base/port/once.h"
#include "base/thread_annotations.h"
#include "i18n/identifiers/language_info.h"
#include "i18n/identifiers/language_tag_parser.h"
#include "i18n/identifiers/likely_subtags_internal.h"
#include "i18n/identifiers/region_converter.h"
#include "i18n/identifiers/script_currency_converters.h"
#include "util/hash/hash.h"

namespace zud {

struct LanguageCodeConverter::Context {
  const std::string empty;  // stands for an absent subtag
  const CurrencyConverter* currency_converter = GetCurrencyConverter();
  LanguageInfo* language_info = LanguageInfo::GetInstance();
  const ScriptConverter* script_converter = GetScriptConverter();
  const RegionConverter* region_converter = RegionConverter::GetInstance();
};

namespace {

struct MemoRecord {
  LangCode maximized;
  LangCode minimized;
};

struct TagHash {
  size_t operator()(const std::string& tag) const { return Hash32String(tag.data(), tag.size()); }
};

// Maximised and minimised codes by tag text; records are never removed.
class Memo {
 public:
  Memo() { records_.reserve(100); }

  // The record of `code`, computed under the memo mutex when missing.
  MemoRecord Get(LangCode code, MemoRecord (*compute)(LangCode)) {
    // Held while `compute` runs, so a code is worked out once even when several threads ask for
    // it. `compute` must not come back to Get, which would lock the same mutex again; Minimize
    // therefore calls Maximize directly.
    MutexLock lock(&mutex_);
    auto it = records_.find(code.ToString());
    if (it != records_.end()) return it->second;
    MemoRecord record = compute(code);
    // Null results are stored too, so a language the table does not know is not searched for
    // again.
    records_.emplace(code.ToString(), record);
    return record;
  }

 private:
  Mutex mutex_;
  std::unordered_map<std::string, MemoRecord, TagHash> records_ ZUD_GUARDED_BY(mutex_);
};

OnceWord context_once{kOnceIdle};
// Null until BuildContext has run. ScriptText, RegionText and Minimize read it unchecked, so
// OnceInit must come before them, as it does in the LanguageCodeConverter constructor.
LanguageCodeConverter::Context* context = nullptr;
Memo* memo = nullptr;

void BuildContext() {
  context = new LanguageCodeConverter::Context();
  memo = new Memo();
}

std::string LanguageText(LangCode code) { return code.language().ToString(); }

std::string ScriptText(LangCode code) {
  // Number 0 must become empty text here: ToString would give "Zzzz", which would then count as a
  // script the code really has.
  return code.script() == kUnknownScript ? std::string()
                                         : context->script_converter->ToString(code.script());
}

std::string RegionText(LangCode code) {
  // "ZZ" likewise means no region and must not reach a lookup key or a composed tag.
  return code.region() == RegionCode::Unknown() ? std::string()
                                                : context->region_converter->ToString(code.region());
}

void AppendSubtag(std::string* result, const std::string& subtag) {
  // An empty result would give a tag that starts with '-', and an empty subtag would leave two
  // separators side by side.
  CHECK(result != NULL && !result->empty());
  CHECK(!subtag.empty());
  *result += '-';
  *result += subtag;
}

// The tag of the parts; an empty script or region is taken from `likely` when one is given.
std::string ComposeTag(const std::string& language, const std::string& script,
                       const std::string& region, const std::vector<std::string>& variants,
                       const LangCodeData& extension_source, LangCode likely) {
  CHECK(!language.empty()) << "script: " << script << " region: " << region;
  std::string result = language;
  // A script that was passed in wins; `likely` only fills a gap. With language "zh", no script,
  // region "TW" and likely "zh-Hant-TW", the script becomes "Hant" and the region stays "TW".
  std::string s = script.empty() && !likely.is_null() ? ScriptText(likely) : script;
  if (!s.empty()) AppendSubtag(&result, s);
  std::string r = region.empty() && !likely.is_null() ? RegionText(likely) : region;
  if (!r.empty()) AppendSubtag(&result, r);
  for (const std::string& variant : variants) AppendSubtag(&result, variant);
  AppendExtensions(extension_source, &result);
  return result;
}

LangCode Maximize(LangCode code) {
  std::string language = LanguageText(code);
  // The root code has no language text, and AddLikelySubtags treats an empty language as fatal.
  if (language.empty()) return LangCode();
  std::string text = likely_subtags::AddLikelySubtags(language, ScriptText(code), RegionText(code),
                                                      code.data()->variants, *code.data());
  // Empty text means nothing was found. It must not be parsed, since the empty tag is the root
  // code.
  return text.empty() ? LangCode() : context->language_info->FromOther(text);
}

LangCode Minimize(LangCode code) {
  LangCode maximized = Maximize(code);
  if (maximized.is_null()) return LangCode();
  // Taken from the code and not from its maximised form, so "und-FR", which maximises to
  // "fr-Latn-FR", still minimises to "und-FR".
  const std::string language = LanguageText(code);
  const std::string script = ScriptText(code);
  const std::string region = RegionText(code);
  const LangCodeData& m = *maximized.data();
  const std::string& empty = context->empty;
  auto matches = [&](const std::string& s, const std::string& r) {
    // Variants and extensions come from the maximised record on both sides, so only language,
    // script and region decide the comparison.
    return likely_subtags::AddLikelySubtags(language, s, r, m.variants, m) == m.tag;
  };
  auto code_of = [&](const std::string& s, const std::string& r) {
    return context->language_info->FromOther(ComposeTag(language, s, r, m.variants, m, LangCode()));
  };
  // The order sets the answer: bare language, then with region, then with script. For "zh-TW" the
  // maximised tag is "zh-Hant-TW"; "zh" gives "zh-Hans-CN" and fails, then "zh-TW" matches and is
  // returned.
  if (matches(empty, empty)) return code_of(empty, empty);
  if (!region.empty() && matches(empty, region)) return code_of(empty, region);
  // Without a script the next trial would be the bare language again, which has already failed.
  if (script.empty()) return maximized;
  if (matches(script, empty)) return code_of(script, empty);
  return maximized;
}

MemoRecord Compute(LangCode code) { return MemoRecord{Maximize(code), Minimize(code)}; }

}  // namespace

namespace likely_subtags {

LangCode LookupLikelySubtags(const std::string& key) {
  const LikelySubtagsRow* end = kLikelySubtags + kLikelySubtagsCount;
  const LikelySubtagsRow* row =
      std::lower_bound(kLikelySubtags, end, key, [](const LikelySubtagsRow& r, const std::string& k) {
        // The binary search relies on the table being in strcmp order of its keys.
        return std::strcmp(r.key, k.c_str()) < 0;
      });
  // lower_bound gives the first row not less than the key, so the row may be past the end or hold
  // a different key. The end test comes first because there is no row to read there.
  if (row == end || key != row->key) return LangCode();
  return LanguageInfo::GetInstance()->FromOther(row->value);
}

std::string AddLikelySubtags(const std::string& language, const std::string& script,
                             const std::string& region, const std::vector<std::string>& variants,
                             const LangCodeData& extension_source) {
  CHECK(!language.empty()) << "script: " << script << " region: " << region;
  // This function can be called without a LanguageCodeConverter, so it makes sure of the context
  // itself.
  OnceInit(&context_once, BuildContext);
  const std::string& empty = context->empty;
  const std::vector<std::string> no_variants;
  LangCode likely;
  if (!script.empty() && !region.empty()) {
    // The root record serves as extension source so that the key holds bare subtags only.
    std::string key = ComposeTag(language, script, region, no_variants,
                                 *context->language_info->root().data(), LangCode());
    likely = LookupLikelySubtags(key);
    if (!likely.is_null()) {
      // The language also comes from the row, and the two empty arguments make ComposeTag take
      // script and region from it.
      return ComposeTag(LanguageText(likely), empty, empty, variants, extension_source, likely);
    }
  }
  if (!script.empty()) {
    likely = LookupLikelySubtags(language + "-" + script);
    if (!likely.is_null()) {
      // The row was found without the region, so the caller's own region is passed on and
      // overrides the row's.
      return ComposeTag(LanguageText(likely), empty, region, variants, extension_source, likely);
    }
  }
  if (!region.empty()) {
    likely = LookupLikelySubtags(language + "-" + region);
    if (!likely.is_null()) {
      // Here "und-FR" turns into "fr-Latn-FR": the row replaces the language and supplies the
      // script.
      return ComposeTag(LanguageText(likely), script, empty, variants, extension_source, likely);
    }
  }
  likely = LookupLikelySubtags(language);
  if (likely.is_null()) return std::string();
  // Only the language matched, so both of the caller's subtags are kept. If "en-GB" gets this far,
  // the row for "en" adds "Latn" and the result is "en-Latn-GB", not the row's "US".
  return ComposeTag(LanguageText(likely), script, region, variants, extension_source, likely);
}

}  // namespace likely_subtags

LanguageCodeConverter::LanguageCodeConverter() {
  // Sets the memo as well, which is why the member functions use it without a check.
  OnceInit(&context_once, BuildContext);
  context_ = context;
}

LangCode LanguageCodeConverter::AddLikelySubtags(LangCode code) const {
  return memo->Get(code, Compute).maximized;
}

LangCode LanguageCodeConverter::RemoveLikelySubtags(LangCode code) const {
  return memo->Get(code, Compute).minimized;
}

uint32_t LanguageCodeConverter::GetScript(LangCode code) const {
  // A code with its own script needs neither the memo nor its mutex.
  if (code.script() != kUnknownScript) return code.script();
  LangCode maximized = AddLikelySubtags(code);
  return maximized.is_null() ? kUnknownScript : maximized.script();
}

}  // namespace zud
