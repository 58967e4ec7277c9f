// LangCode: the handle of an interned, immutable language-tag record owned by LanguageInfo.
// Two texts that mean the same language yield the same handle, so handles compare by identity.
// Handles of the process-wide registry stay valid for the life of the process.
//
// Thread-safety: records are immutable once handed out; any thread may read them.
#ifndef ZUD_I18N_IDENTIFIERS_LANG_CODE_H_
#define ZUD_I18N_IDENTIFIERS_LANG_CODE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "i18n/identifiers/region_code.h"

namespace zud {

struct LangCodeData;

class LangCode {
 public:
  // The null handle; it stands only for "no transformed-content language" inside a record.
  LangCode() = default;
  explicit LangCode(const LangCodeData* data) : data_(data) {}

  bool is_null() const { return data_ == nullptr; }
  const LangCodeData* data() const { return data_; }

  // The canonical tag text ("en-US"; empty for the root code). Not for the null handle.
  const std::string& ToString() const;
  // The code of the language subtag alone.
  LangCode language() const;
  // Script number (0 when none) and region ("ZZ" when none).
  uint32_t script() const;
  RegionCode region() const;

  // "{LangCode <address> "<tag>"}", for diagnostics.
  std::string DebugString() const;

  bool operator==(const LangCode& other) const { return data_ == other.data_; }
  bool operator!=(const LangCode& other) const { return data_ != other.data_; }

 private:
  const LangCodeData* data_ = nullptr;
};

struct LangCodeHash {
  size_t operator()(const LangCode& code) const {
    return std::hash<const void*>()(code.data());
  }
};

// The record behind a LangCode. Fields are filled by the tag parser and fixed once the record
// is interned.
struct LangCodeData {
  std::string tag;                  // canonical tag text; empty for the root code
  LangCode language;                // the language subtag alone; the record itself for a bare one
  LangCode base;                    // language and script, without region, variants, extensions
  uint32_t script = 0;              // script number; 0 when none
  RegionCode region;                // "ZZ" when none
  bool has_script = false;
  bool has_region = false;
  std::vector<std::string> variants;  // upper case, in tag order
  LangCode t_language;                // language of the "-t" extension, or null
  std::map<std::string, std::string> t_fields;    // "-t" fields in byte order of keys
  std::map<std::string, std::string> u_keywords;  // "-u" keywords in byte order of keys
  std::string private_use;                        // everything after "-x-"
  LangCode parent;                                // fallback parent
};

inline const std::string& LangCode::ToString() const { return data_->tag; }
inline LangCode LangCode::language() const { return data_->language; }
inline uint32_t LangCode::script() const { return data_->script; }
inline RegionCode LangCode::region() const { return data_->region; }

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_LANG_CODE_H_
