/*
 * Fills lookup tables from fixed lists of region names and answers name-to-code, code-to-name and
 * status queries from them. A name is first reduced by NameKey to an integer that ignores letter
 * case and is 0 for malformed input; FromString and Classify both go through it, so they agree on
 * which names exist. GetInstance builds the shared object through OnceInit, and the query methods
 * only read the tables.
 */
#include "i18n/identifiers/region_converter.h"

#include "base/port/once.h"
#include "strings/ascii_ctype.h"

namespace zud {
namespace {

const char* const kRegionNames[] = {
    "AC", "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AN", "AO", "AQ", "AR", "AS", "AT", "AU", "AW",
    "AX", "AZ", "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ",
    "BR", "BS", "BT", "BU", "BV", "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK",
    "CL", "CM", "CN", "CO", "CP", "CR", "CS", "CU", "CV", "CW", "CX", "CY", "CZ", "DD", "DE", "DG",
    "DJ", "DK", "DM", "DO", "DZ", "EA", "EC", "EE", "EG", "EH", "ER", "ES", "ET", "EU", "FI", "FJ",
    "FK", "FM", "FO", "FR", "FX", "GA", "GB", "GD", "GE", "GF", "GG", "GH", "GI", "GL", "GM", "GN",
    "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK", "HM", "HN", "HR", "HT", "HU", "IC", "ID",
    "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE", "JM", "JO", "JP", "KE", "KG", "KH",
    "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC", "LI", "LK", "LR", "LS", "LT",
    "LU", "LV", "LY", "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK", "ML", "MM", "MN", "MO", "MP",
    "MQ", "MR", "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA", "NC", "NE", "NF", "NG", "NI",
    "NL", "NO", "NP", "NR", "NT", "NU", "NZ", "OM", "PA", "PE", "PF", "PG", "PH", "PK", "PL", "PM",
    "PN", "PR", "PS", "PT", "PW", "PY", "QA", "QO", "QU", "RE", "RO", "RS", "RU", "RW", "SA", "SB",
    "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR", "SS", "ST", "SU",
    "SV", "SX", "SY", "SZ", "TA", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN", "TO",
    "TP", "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG",
    "VI", "VN", "VU", "WF", "WS", "XA", "XB", "XC", "XK", "YD", "YE", "YT", "YU", "ZA", "ZM", "ZR",
    "ZW", "ZZ", "001", "002", "003", "005", "009", "011", "013", "014", "015", "017", "018", "019",
    "021", "029", "030", "034", "035", "039", "053", "054", "057", "061", "142", "143", "145",
    "150", "151", "154", "155", "419",
};

// Each name here also stands in kRegionNames. Without that, Classify would answer UNKNOWN before
// it ever asked GetStatus.
const char* const kDeprecatedRegions[] = {"AN", "BU", "CS", "DD", "FX", "NT", "QO",
                                          "QU", "SU", "TP", "YD", "YU", "ZR"};
const char* const kPrivateUseRegions[] = {"XA", "XB", "XC", "XK"};

RegionCode CodeOf(const char* name) { return RegionCode::FromBytes(name, std::strlen(name)); }

bool IsWellFormedRegionName(const std::string& name) {
  if (name.size() == 2) return ascii_isalpha(name[0]) && ascii_isalpha(name[1]);
  if (name.size() == 3) {
    return ascii_isdigit(name[0]) && ascii_isdigit(name[1]) && ascii_isdigit(name[2]);
  }
  return false;
}

OnceWord region_once{kOnceIdle};
RegionConverter* region_converter = nullptr;

void BuildRegionConverter() { region_converter = new RegionConverter(); }

}  // namespace

const RegionConverter* RegionConverter::GetInstance() {
  OnceInit(&region_once, BuildRegionConverter);
  return region_converter;
}

// A well-formed name never gives 0, which leaves 0 free to mean malformed. "US" and "us" both give
// 0x757300, and "001" gives 0x303031.
uint32_t RegionConverter::NameKey(const std::string& name) {
  if (!IsWellFormedRegionName(name)) return 0;
  auto byte = [&name](size_t i) -> uint32_t {
    return i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
  };
  // Setting bit 0x20 lowers ASCII letters and leaves digits alone, since 0x30 to 0x39 already have
  // it. The last byte needs no folding: it is a digit, or 0 for a two-letter name.
  return (byte(0) | 0x20) << 16 | (byte(1) | 0x20) << 8 | byte(2);
}

RegionConverter::RegionConverter() {
  for (const char* name : kRegionNames) {
    from_name_[NameKey(name)] = CodeOf(name);
    to_name_[CodeOf(name)] = name;
  }
  for (const char* name : kDeprecatedRegions) deprecated_.insert(CodeOf(name));
  for (const char* name : kPrivateUseRegions) private_use_.insert(CodeOf(name));
  // Must follow the loop that adds "ZZ": operator[] on a missing code would insert an empty name,
  // and ToString would then hand that out.
  unknown_name_ = to_name_[RegionCode::Unknown()];
  // Only the name map gets "UK", so FromString("uk") gives the code of GB while ToString of that
  // code still gives "GB".
  from_name_[NameKey("UK")] = CodeOf("GB");
}

const std::string& RegionConverter::ToString(RegionCode code) const {
  auto it = to_name_.find(code);
  return it == to_name_.end() ? unknown_name_ : it->second;
}

// A malformed name, an unlisted one and "ZZ" itself all give the same code; Classify tells the
// three apart.
RegionCode RegionConverter::FromString(const std::string& name) const {
  uint32_t key = NameKey(name);
  if (key == 0) return RegionCode::Unknown();
  auto it = from_name_.find(key);
  return it == from_name_.end() ? RegionCode::Unknown() : it->second;
}

// For example, "uk" is REGULAR through GB, "su" is DEPRECATED, "QQ" is UNKNOWN and "U1" is
// ILLFORMED.
CodeStatus RegionConverter::Classify(const std::string& name) const {
  uint32_t key = NameKey(name);
  if (key == 0) return ILLFORMED;
  auto it = from_name_.find(key);
  return it == from_name_.end() ? UNKNOWN : GetStatus(it->second);
}

// A code in neither set is REGULAR, even one that no table lists, so this result does not show
// that a code is known.
CodeStatus RegionConverter::GetStatus(RegionCode code) const {
  if (deprecated_.count(code) != 0) return DEPRECATED;
  if (private_use_.count(code) != 0) return PRIVATE_USE;
  return REGULAR;
}

}  // namespace zud
