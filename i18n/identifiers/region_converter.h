// RegionConverter: ISO 3166 alpha-2 and UN M.49 region names to RegionCode values and back, and
// their classification. Names are matched case-insensitively; "UK" is an extra name of "GB".
//
// Thread-safety: the shared instance is built once on first use and read-only afterwards.
#ifndef ZUD_I18N_IDENTIFIERS_REGION_CONVERTER_H_
#define ZUD_I18N_IDENTIFIERS_REGION_CONVERTER_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "i18n/identifiers/code_status.h"
#include "i18n/identifiers/region_code.h"

namespace zud {

class RegionConverter {
 public:
  // The shared instance, created on first use and never destroyed.
  static const RegionConverter* GetInstance();

  RegionConverter();
  RegionConverter(const RegionConverter&) = delete;
  RegionConverter& operator=(const RegionConverter&) = delete;

  // The name of `code` (upper case or digits), or "ZZ" when it has none.
  virtual const std::string& ToString(RegionCode code) const;
  // The code of `name`, any letter case; "ZZ" for a name that is not known.
  virtual RegionCode FromString(const std::string& name) const;
  // GetStatus of a known name's code; UNKNOWN for another well-formed name (two ASCII letters or
  // three ASCII digits); ILLFORMED otherwise.
  virtual CodeStatus Classify(const std::string& name) const;
  // DEPRECATED, PRIVATE_USE or REGULAR.
  virtual CodeStatus GetStatus(RegionCode code) const;
  virtual RegionCode Unknown() const { return RegionCode::Unknown(); }
  virtual ~RegionConverter() = default;

  // The case-insensitive key of a name: (c0 | 0x20) << 16 | (c1 | 0x20) << 8 | c2 for a
  // well-formed name, 0 for any other.
  static uint32_t NameKey(const std::string& name);

 private:
  std::unordered_map<uint32_t, RegionCode> from_name_;
  std::unordered_map<RegionCode, std::string, RegionCodeHash> to_name_;
  std::unordered_set<RegionCode, RegionCodeHash> deprecated_;
  std::unordered_set<RegionCode, RegionCodeHash> private_use_;
  std::string unknown_name_;
};

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_REGION_CONVERTER_H_
