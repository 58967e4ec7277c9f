// CodeConverter: a two-way table between the names of a code system and compact code values,
// with a classification of names. The script and currency converters are instances of it.
//
// Thread-safety: filled by its creator with AddMapping, then read-only; after that any thread
// may use it without locking.
#ifndef ZUD_I18N_IDENTIFIERS_CODE_CONVERTER_H_
#define ZUD_I18N_IDENTIFIERS_CODE_CONVERTER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/logging.h"
#include "i18n/identifiers/code_status.h"
#include "regex/quorl.h"
#include "util/hash/hash.h"

namespace zud {

// How names are folded before they are stored or looked up. A name holding a byte of 0x80 or
// above is never folded.
enum CaseMode : uint32_t { kUpperCase = 0, kTitleCase = 1, kLowerCase = 2 };

// Folds `name` by `mode` (see CaseMode).
std::string FoldCodeName(const std::string& name, uint32_t mode);

// Whether `name` holds a byte of 0x80 or above.
bool HasNonAsciiByte(const std::string& name);

struct CodeNameHash {
  size_t operator()(const std::string& name) const {
    return Hash32String(name.data(), name.size());
  }
};

// Code must be a regular value type with ==; CodeHash hashes it.
template <typename Code, typename CodeHash>
class CodeConverter {
 public:
  // `pattern` is the well-formedness pattern of folded names; `unknown` the code of failed
  // lookups, which must be given a name with AddMapping before ToString is used.
  CodeConverter(uint32_t case_mode, const char* pattern, Code unknown, CodeStatus (*status)(Code))
      : case_mode_(case_mode),
        well_formed_(std::make_unique<Quorl>(pattern)),
        unknown_(unknown),
        status_(status) {
    map_from_other_.reserve(100);
    map_to_other_.reserve(100);
  }
  CodeConverter(const CodeConverter&) = delete;
  CodeConverter& operator=(const CodeConverter&) = delete;

  // The name of `code`; a code without a name gives the name of Unknown().
  virtual const std::string& ToString(Code code) const {
    auto result = map_to_other_.find(code);
    if (result == map_to_other_.end()) result = map_to_other_.find(unknown_);
    CHECK(result != map_to_other_.end()) << "... no unknown in mapping...";
    return result->second;
  }

  // The code of `name` after folding; Unknown() for an empty, non-ASCII or unknown name.
  virtual Code FromString(const std::string& name) const {
    if (name.empty() || HasNonAsciiByte(name)) return unknown_;
    auto it = map_from_other_.find(FoldCodeName(name, case_mode_));
    return it == map_from_other_.end() ? unknown_ : it->second;
  }

  // REGULAR for a known name, UNKNOWN for a well-formed one, else ILLFORMED.
  virtual CodeStatus Classify(const std::string& name) const {
    std::string folded = FoldCodeName(name, case_mode_);
    if (map_from_other_.count(folded) != 0) return REGULAR;
    return Quorl::FullMatch(folded, *well_formed_) ? UNKNOWN : ILLFORMED;
  }

  virtual CodeStatus GetStatus(Code code) const { return status_(code); }
  virtual Code Unknown() const { return unknown_; }
  virtual ~CodeConverter() = default;

  // Maps the folded name to `code` and makes it the name of `code` (the last one added wins).
  virtual void AddMapping(const std::string& name, Code code) {
    std::string folded = FoldCodeName(name, case_mode_);
    map_from_other_[folded] = code;
    map_to_other_[code] = folded;
  }
  // Exact search, without folding.
  virtual bool ContainsName(const std::string& name) const {
    return map_from_other_.count(name) != 0;
  }
  virtual bool ContainsCode(Code code) const { return map_to_other_.count(code) != 0; }

 private:
  std::unordered_map<std::string, Code, CodeNameHash> map_from_other_;
  std::unordered_map<Code, std::string, CodeHash> map_to_other_;
  uint32_t case_mode_;
  std::unique_ptr<Quorl> well_formed_;
  Code unknown_;
  CodeStatus (*status_)(Code);
};

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_CODE_CONVERTER_H_
