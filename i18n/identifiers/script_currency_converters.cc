/*
 * Sets up two shared CodeConverter instances from fixed tables, one for scripts and one for
 * currencies. Each builder creates its converter with a letter case, a name pattern, an unknown
 * value and a status function, then adds one mapping per table entry. The getters run the matching
 * builder through OnceInit and return the finished object as const, so mappings are added only
 * inside the builders. The two converters have separate once words and can be built independently,
 * in either order.
 */
#include "i18n/identifiers/script_currency_converters.h"

#include "base/port/once.h"

namespace zud {
namespace {

// Index is the script number.
const char* const kScriptNames[kScriptCount] = {
    "Zzzz", "Qaai", "Arab", "Armn", "Beng", "Bopo", "Cher", "Copt", "Cyrl", "Dsrt", "Deva", "Ethi",
    "Geor", "Goth", "Grek", "Gujr", "Guru", "Hani", "Hang", "Hebr", "Hira", "Knda", "Kana", "Khmr",
    "Laoo", "Latn", "Mlym", "Mong", "Mymr", "Ogam", "Ital", "Orya", "Runr", "Sinh", "Syrc", "Taml",
    "Telu", "Thaa", "Thai", "Tibt", "Cans", "Yiii", "Tglg", "Hano", "Buhd", "Tagb", "Brai", "Cprt",
    "Limb", "Linb", "Osma", "Shaw", "Tale", "Ugar", "Hrkt", "Bugi", "Glag", "Khar", "Sylo", "Talu",
    "Tfng", "Xpeo", "Bali", "Batk", "Blis", "Brah", "Cham", "Cirt", "Cyrs", "Egyd", "Egyh", "Egyp",
    "Geok", "Hans", "Hant", "Hmng", "Hung", "Inds", "Java", "Kali", "Latf", "Latg", "Lepc", "Lina",
    "Mand", "Maya", "Mero", "Nkoo", "Orkh", "Perm", "Phag", "Phnx", "Plrd", "Roro", "Sara", "Syre",
    "Syrj", "Syrn", "Teng", "Vaii", "Visp", "Xsux", "Zxxx", "Zyyy", "Cari", "Jpan", "Lana", "Lyci",
    "Lydi", "Olck", "Rjng", "Saur", "Sgnw", "Sund", "Moon", "Mtei", "Armi", "Avst", "Cakm", "Kore",
    "Kthi", "Mani", "Phli", "Phlp", "Phlv", "Prti", "Samr", "Tavt", "Zmth", "Zsym", "Bamu", "Lisu",
    "Nkgb", "Sarb", "Bass", "Dupl", "Elba", "Gran", "Kpel", "Loma", "Mend", "Merc", "Narb", "Nbat",
    "Palm", "Sind", "Wara", "Afak", "Jurc", "Mroo", "Nshu", "Shrd", "Sora", "Takr", "Tang", "Wole",
    "Hluw", "Khoj", "Tirh", "Aghb", "Mahj", "Ahom", "Hatr", "Modi", "Mult", "Pauc", "Sidd",
};

// ISO 4217 codes, current and historic, in the order they are added.
const char* const kCurrencyNames[] = {
    "XXX", "ADP", "AED", "AFA", "AFN", "ALK", "ALL", "AMD", "ANG", "AOA", "AOK", "AON", "AOR",
    "ARA", "ARL", "ARM", "ARP", "ARS", "ATS", "AUD", "AWG", "AZM", "AZN", "BAD", "BAM", "BAN",
    "BBD", "BDT", "BEF", "BGL", "BGM", "BGN", "BGO", "BHD", "BIF", "BMD", "BND", "BOB", "BOL",
    "BOP", "BRB", "BRC", "BRE", "BRL", "BRN", "BRR", "BRZ", "BSD", "BTN", "BUK", "BWP", "BYB",
    "BYR", "BZD", "CAD", "CDF", "CHF", "CLE", "CLF", "CLP", "CNY", "COP", "CRC", "CSD", "CSK",
    "CUC", "CUP", "CVE", "CYP", "CZK", "DDM", "DEM", "DJF", "DKK", "DOP", "DZD", "ECS", "EEK",
    "EGP", "ERN", "ESP", "ETB", "EUR", "FIM", "FJD", "FKP", "FRF", "GBP", "GEK", "GEL", "GHC",
    "GHP", "GHS", "GIP", "GMD", "GNF", "GNS", "GQE", "GRD", "GTQ", "GWE", "GWP", "GYD", "HKD",
    "HNL", "HRD", "HRK", "HTG", "HUF", "IDR", "IEP", "ILP", "ILR", "ILS", "INR", "IQD", "IRR",
    "ISJ", "ISK", "ITL", "JMD", "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRH", "KRO",
    "KRW", "KWD", "KYD", "KZT", "LAK", "LBP", "LKR", "LRD", "LSL", "LTL", "LTT", "LUF", "LVL",
    "LVR", "LYD", "MAD", "MAF", "MCF", "MDC", "MDL", "MGA", "MGF", "MKD", "MKN", "MLF", "MMK",
    "MNT", "MOP", "MRO", "MTL", "MTP", "MUR", "MVR", "MWK", "MXN", "MXP", "MYR", "MZE", "MZM",
    "MZN", "NAD", "NGN", "NIC", "NIO", "NLG", "NOK", "NPR", "NZD", "OMR", "PAB", "PEI", "PEN",
    "PES", "PGK", "PHP", "PKR", "PLN", "PLZ", "PTE", "PYG", "QAR", "RHD", "ROL", "RON", "RSD",
    "RUB", "RUR", "RWF", "SAR", "SBD", "SCR", "SDD", "SDG", "SDP", "SEK", "SGD", "SHP", "SIT",
    "SKK", "SLL", "SOS", "SRD", "SRG", "SSP", "STD", "SUR", "SVC", "SYP", "SZL", "THB", "TJR",
    "TJS", "TMM", "TMT", "TND", "TOP", "TPE", "TRL", "TRY", "TTD", "TWD", "TZS", "UAH", "UAK",
    "UGS", "UGX", "USD", "UYP", "UYU", "UZS", "VEB", "VEF", "VND", "VNN", "VUV", "WST", "XAF",
    "XCD", "XOF", "XPF", "YDD", "YER", "YUD", "YUM", "YUN", "YUR", "ZAR", "ZMK", "ZMW", "ZRN",
    "ZRZ", "ZWD", "ZWL", "ZWR",
};

// The status depends on the range alone: 166 is the last REGULAR number and 167 the first
// ILLFORMED one. The unknown script, 0, is REGULAR too.
CodeStatus ScriptStatus(uint32_t script) { return script < kScriptCount ? REGULAR : ILLFORMED; }
// The argument is ignored, so a historic currency such as "DEM" has the same status as "EUR".
CodeStatus CurrencyStatus(CurrencyCode) { return REGULAR; }

OnceWord script_once{kOnceIdle};
ScriptConverter* script_converter = nullptr;
OnceWord currency_once{kOnceIdle};
CurrencyConverter* currency_converter = nullptr;

void BuildScriptConverter() {
  // The global is set before its mappings are added, so a non-null pointer does not mean a
  // complete table. Code has to reach it through GetScriptConverter, not read the global directly.
  script_converter =
      new ScriptConverter(kTitleCase, "[A-Z][a-z][a-z][a-z]", kUnknownScript, ScriptStatus);
  // The position in kScriptNames becomes the script number, so inserting or reordering names would
  // renumber scripts. "Hans" has to stay at 73 and "Hant" at 74 to agree with kScriptHans and
  // kScriptHant.
  for (uint32_t i = 0; i < kScriptCount; ++i) script_converter->AddMapping(kScriptNames[i], i);
}

void BuildCurrencyConverter() {
  // The pattern takes three letters of one case: "USD" and "usd" fit, while "Usd" fits neither
  // alternative.
  currency_converter = new CurrencyConverter(kUpperCase, "[A-Z][A-Z][A-Z]|[a-z][a-z][a-z]",
                                             CurrencyCode(), CurrencyStatus);
  for (const char* name : kCurrencyNames) {
    // CurrencyCode reads three bytes without checking the length, so each table entry needs at
    // least three letters. The first entry, "XXX", gives the same value as the default
    // CurrencyCode() passed above as the unknown one.
    currency_converter->AddMapping(name, CurrencyCode(name));
  }
}

}  // namespace

const ScriptConverter* GetScriptConverter() {
  OnceInit(&script_once, BuildScriptConverter);
  return script_converter;
}

const CurrencyConverter* GetCurrencyConverter() {
  OnceInit(&currency_once, BuildCurrencyConverter);
  return currency_converter;
}

}  // namespace zud
