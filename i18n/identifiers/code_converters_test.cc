/*
 * Checks the script, currency and region converters through their shared instances: text to code,
 * code to text, and the status given to either. The case tables pin down the fallbacks, which are
 * script number 0, currency "XXX" and region "ZZ". Those fallback values are ordinary codes with a
 * text of their own, so a caller that must tell bad input from unknown input has to use Classify.
 */
#include <string>

#include "gtest/gtest.h"
#include "i18n/identifiers/region_converter.h"
#include "i18n/identifiers/script_currency_converters.h"

namespace zud {
namespace {

TEST(ScriptConverterTest, FromStringFoldsToTitleCase) {
  const ScriptConverter& scripts = *GetScriptConverter();
  // Case is folded before the search, so "latn" and "LATN" both reach 25. Text of another length
  // finds nothing: "Latin" has five letters, and the last row is five bytes because its second
  // letter takes two in UTF-8.
  struct Case {
    const char* name;
    uint32_t script;
  } cases[] = {
      {"latn", 25}, {"LATN", 25}, {"Latn", 25}, {"Latin", 0},  {"", 0},     {"hans", 73},
      {"Hant", 74}, {"Zzzz", 0},  {"Zyyy", 103}, {"Sidd", 166}, {"L\xC3\xA4tn", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(scripts.FromString(c.name), c.script) << c.name;
}

TEST(ScriptConverterTest, ClassifyStatusAndNames) {
  const ScriptConverter& scripts = *GetScriptConverter();
  // Four letters are enough for the shape, so "Abcd" is UNKNOWN; a digit, a fifth letter or empty
  // text makes it ILLFORMED.
  EXPECT_EQ(scripts.Classify("Abcd"), UNKNOWN);
  EXPECT_EQ(scripts.Classify("Ab1d"), ILLFORMED);
  EXPECT_EQ(scripts.Classify("hans"), REGULAR);
  EXPECT_EQ(scripts.Classify("Abcde"), ILLFORMED);
  EXPECT_EQ(scripts.Classify(""), ILLFORMED);
  EXPECT_EQ(scripts.ToString(73), "Hans");
  EXPECT_EQ(scripts.ToString(0), "Zzzz");
  // A number beyond the table gives the same text as 0 and does not fail.
  EXPECT_EQ(scripts.ToString(500), "Zzzz");
  EXPECT_EQ(scripts.GetStatus(166), REGULAR);
  EXPECT_EQ(scripts.GetStatus(167), ILLFORMED);
  EXPECT_TRUE(scripts.ContainsName("Latn"));
  EXPECT_FALSE(scripts.ContainsName("latn"));  // exact search, no folding
  EXPECT_TRUE(scripts.ContainsCode(166));
  EXPECT_FALSE(scripts.ContainsCode(167));
}

TEST(ScriptConverterTest, EveryNumberRoundTrips) {
  const ScriptConverter& scripts = *GetScriptConverter();
  // Number 0 passes as well, since it is written "Zzzz" and that reads back as 0. Two numbers
  // sharing one name would fail here.
  for (uint32_t i = 0; i < kScriptCount; ++i) {
    EXPECT_EQ(scripts.FromString(scripts.ToString(i)), i) << i;
  }
}

TEST(CurrencyConverterTest, UpperCaseLookupAndClassification) {
  const CurrencyConverter& currencies = *GetCurrencyConverter();
  EXPECT_EQ(currencies.FromString("usd"), CurrencyCode("USD"));
  EXPECT_EQ(currencies.FromString("ZWR"), CurrencyCode("ZWR"));
  // A wrong character and a fourth letter both end in XXX, the code that Unknown() returns.
  EXPECT_EQ(currencies.FromString("US$"), CurrencyCode("XXX"));
  EXPECT_EQ(currencies.FromString("USDX"), CurrencyCode("XXX"));
  EXPECT_EQ(currencies.FromString(""), currencies.Unknown());
  EXPECT_EQ(currencies.Classify("ABC"), UNKNOWN);
  EXPECT_EQ(currencies.Classify("abc"), UNKNOWN);
  EXPECT_EQ(currencies.Classify("eur"), REGULAR);
  EXPECT_EQ(currencies.Classify("AB1"), ILLFORMED);
  EXPECT_EQ(currencies.ToString(CurrencyCode("EUR")), "EUR");
  // A code built directly from unlisted letters has no name and prints as "XXX", yet its status by
  // value is REGULAR. That status therefore does not promise that ToString returns the code's own
  // letters.
  EXPECT_EQ(currencies.ToString(CurrencyCode("QQQ")), "XXX");
  EXPECT_EQ(currencies.GetStatus(CurrencyCode("QQQ")), REGULAR);
  EXPECT_EQ(std::string(currencies.Unknown().data()), "XXX");
}

TEST(RegionCodeTest, LittleEndianValues) {
  // The first letter is the low byte: 'Z' is 90, and 90 + 90 * 256 = 23130.
  EXPECT_EQ(RegionCode::Unknown().value(), 23130u);
  // 'G' is 71 and 'B' is 66, so 71 + 66 * 256 = 16967; the other byte order would give 18242.
  EXPECT_EQ(RegionCode::FromBytes("GB", 2).value(), 16967u);
  EXPECT_NE(RegionCode::FromBytes("GB", 2), RegionCode::Unknown());
}

TEST(RegionConverterTest, FromStringIsCaseInsensitive) {
  const RegionConverter& regions = *RegionConverter::GetInstance();
  // "uk" is read as another name for GB. Three digits have the shape of a region but must also be
  // known: "419" is found, "999" is not.
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {
      {"gb", "GB"},  {"GB", "GB"},  {"uk", "GB"},   {"Uk", "GB"}, {"USA", "ZZ"}, {"419", "419"},
      {"001", "001"}, {"999", "ZZ"}, {"", "ZZ"},     {"U1", "ZZ"}, {"ac", "AC"},  {"zz", "ZZ"},
      {"G", "ZZ"},   {"G\xC3", "ZZ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regions.ToString(regions.FromString(c.name)), c.code) << c.name;
  }
  EXPECT_EQ(regions.ToString(regions.FromString("uk")), "GB");  // "GB" keeps its own name
}

TEST(RegionConverterTest, Classify) {
  const RegionConverter& regions = *RegionConverter::GetInstance();
  // The shape is two letters or three digits, so "QZ" and "999" are only UNKNOWN, while "U1", "41"
  // and "USA" are ILLFORMED.
  struct Case {
    const char* name;
    CodeStatus status;
  } cases[] = {
      {"QO", DEPRECATED}, {"su", DEPRECATED}, {"XK", PRIVATE_USE}, {"xa", PRIVATE_USE},
      {"QZ", UNKNOWN},    {"999", UNKNOWN},   {"U1", ILLFORMED},   {"419", REGULAR},
      {"US", REGULAR},    {"UK", REGULAR},    {"", ILLFORMED},     {"USA", ILLFORMED},
      {"41", ILLFORMED},  {"4190", ILLFORMED},
  };
  for (const Case& c : cases) EXPECT_EQ(regions.Classify(c.name), c.status) << c.name;
}

TEST(RegionConverterTest, CodeWithoutNameGivesZZ) {
  const RegionConverter& regions = *RegionConverter::GetInstance();
  EXPECT_EQ(regions.ToString(RegionCode::FromBytes("QQ", 2)), "ZZ");
  EXPECT_EQ(regions.GetStatus(RegionCode::FromBytes("YU", 2)), DEPRECATED);
  EXPECT_EQ(regions.Unknown(), RegionCode::Unknown());
  // Key 0 marks text without the shape of a region; well-formed names that differ only in case
  // share one key.
  EXPECT_EQ(RegionConverter::NameKey("u1"), 0u);
  EXPECT_EQ(RegionConverter::NameKey("GB"), RegionConverter::NameKey("gb"));
}

}  // namespace
}  // namespace zud
