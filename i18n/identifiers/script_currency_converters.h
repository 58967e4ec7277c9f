// The process-wide script and currency converters.
//
// Script numbers follow the numbering of ICU 57's UScriptCode, except that 0 is "Zzzz" (the
// unknown script) and 103 is "Zyyy"; other code compares them directly (73 "Hans", 74 "Hant").
// Currency values hold the three upper-case letters of an ISO 4217 code and a NUL.
//
// Thread-safety: each converter is built once on first use and read-only afterwards.
#ifndef ZUD_I18N_IDENTIFIERS_SCRIPT_CURRENCY_CONVERTERS_H_
#define ZUD_I18N_IDENTIFIERS_SCRIPT_CURRENCY_CONVERTERS_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "i18n/identifiers/code_converter.h"

namespace zud {

constexpr uint32_t kUnknownScript = 0;
constexpr uint32_t kScriptHans = 73;
constexpr uint32_t kScriptHant = 74;
// Script numbers from this one on are ILLFORMED.
constexpr uint32_t kScriptCount = 167;

struct ScriptCodeHash {
  size_t operator()(uint32_t script) const { return script; }
};
using ScriptConverter = CodeConverter<uint32_t, ScriptCodeHash>;

// The four bytes of a currency code.
class CurrencyCode {
 public:
  // "XXX", the unknown currency.
  constexpr CurrencyCode() : bytes_{'X', 'X', 'X', 0} {}
  // The first three bytes of `letters`, which must hold at least three.
  explicit CurrencyCode(const char* letters) : bytes_{letters[0], letters[1], letters[2], 0} {}
  const char* data() const { return bytes_; }
  uint32_t hash() const {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes_[0])) << 16 |
           static_cast<uint8_t>(bytes_[1]) << 8 | static_cast<uint8_t>(bytes_[2]);
  }
  bool operator==(const CurrencyCode& o) const { return std::memcmp(bytes_, o.bytes_, 4) == 0; }
  bool operator!=(const CurrencyCode& o) const { return !(*this == o); }

 private:
  char bytes_[4];
};

struct CurrencyCodeHash {
  size_t operator()(const CurrencyCode& code) const { return code.hash(); }
};
using CurrencyConverter = CodeConverter<CurrencyCode, CurrencyCodeHash>;

// The shared instances, created on first use and never destroyed.
const ScriptConverter* GetScriptConverter();
const CurrencyConverter* GetCurrencyConverter();

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_SCRIPT_CURRENCY_CONVERTERS_H_
