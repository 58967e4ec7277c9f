/*
 * Exercises the localizer at two levels. Tests with made-up data check tag parsing, record
 * parsing, gzip reading and the choice of catalogs; there FakeReader serves plain bytes and logs
 * each requested name, so both the selection and its order can be compared. The remaining tests go
 * through the built-in resources and therefore depend on the exact wording stored in them. Most
 * are tables of cases, and each case that sets a locale builds its own Localizer, so no loaded
 * catalog carries over to the next row.
 */
#include "offline/routing/describer/localizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "i18n/identifiers/language_info.h"

namespace zud {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StrEq;

// Takes language and region already joined, so "de_AT" becomes
// "offline/routing/localization/de_AT/messages.offline_catalog".
std::string Path(const std::string& locale) {
  return "offline/routing/localization/" + locale + "/messages.offline_catalog";
}

// Serves catalogs by name without compression and records every name asked for.
class FakeReader : public EmbeddedResourceReader {
 public:
  // The base class gets an empty resource table because the override below answers from the map
  // instead. `reads` is borrowed: the tests declare it before the reader's owner, so that it
  // outlives the reader and can be inspected while the Localizer owns it.
  explicit FakeReader(std::map<std::string, std::string> catalogs,
                      std::vector<std::string>* reads)
      : EmbeddedResourceReader(std::span<const EmbeddedResource>()),
        catalogs_(std::move(catalogs)),
        reads_(reads) {}

  // Logs the name before looking it up, so requests for absent catalogs are recorded too. That is
  // how a test can see that "en_US" was tried although the fake has no such entry. A miss leaves
  // *out as it was.
  Status ReadResource(const std::string& name, std::string* out) const override {
    reads_->push_back(name);
    auto it = catalogs_.find(name);
    if (it == catalogs_.end()) return Status(kCodeNotFound, 0);
    *out = it->second;
    return Status();
  }

 private:
  std::map<std::string, std::string> catalogs_;
  // Not owned. The pointer also lets the const ReadResource append to the log, since only the
  // pointer is const there, not the vector.
  std::vector<std::string>* reads_;
};

// One record of each catalog names its locale in message 5.
std::map<std::string, std::string> LocaleCatalogs() {
  std::map<std::string, std::string> catalogs;
  for (const char* locale : {"en_GB", "de_ALL", "pt-BR_ALL", "zh-TW_ALL", "zh-CN_ALL",
                             "zh-HK_ALL", "no_ALL", "es_419", "es_ALL"}) {
    // The NUL is appended as a character, because a C string would end at it. For "de_ALL" the
    // result is the two records "5 de_ALL" and "6 de_ALL/6", each with its terminator.
    catalogs[Path(locale)] = std::string("5 ") + locale + '\0' + "6 " + locale + "/6" + '\0';
  }
  // Replaces the entry made by the loop. With message 6 gone, a request for es and 419 must find 5
  // in the regional table and go on to the language table for 6, which tests the fallback for each
  // id separately.
  catalogs[Path("es_419")] = std::string("5 es_419") + '\0';  // 6 only in es_ALL
  return catalogs;
}

TEST(LocalizerTest, NewLocalizerAnswersInEnglish) {
  std::vector<std::string> reads;
  Localizer localizer(std::make_unique<FakeReader>(LocaleCatalogs(), &reads));
  const char* english = "north";
  // EXPECT_EQ on two char pointers compares addresses, so this holds only if the very pointer
  // comes back and not an equal copy.
  EXPECT_EQ(localizer.GetMessage(5, english), english) << "the pointer passed in";
  EXPECT_STREQ(localizer.GetMessage(kMessageHeadingNorth), "north");
  EXPECT_STREQ(localizer.language(), "en");
  EXPECT_STREQ(localizer.region(), "ALL");
  EXPECT_EQ(localizer.locale(), LanguageInfo::GetLangCodeEn());
  // Creating the localizer and asking it for messages must not touch the reader; catalogs are read
  // by SetLocale alone.
  EXPECT_THAT(reads, IsEmpty());
}

// Checks which catalogs each sequence of SetLocale calls requests, in order, and the state left
// afterwards. The regional catalog is asked for before the language's own one, "ALL" skips the
// former and "en" skips the latter.
TEST(LocalizerTest, SetLocaleChoosesCatalogs) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> calls;  // (language, region) in order
    std::vector<std::string> reads;                           // locales asked for
    const char* language;
    const char* region;
    const char* locale_text;  // the tag looked up for the locale
    const char* message5;     // null: English
    const char* message6;
  };
  // Rows with two calls test transitions. "at" after "AT" is the same region once upper-cased, so
  // there are no further reads; the unparsable "x" keeps the German state; and going from "de" to
  // "en" reads nothing new but must drop the German texts. In "zh-HK" with "ALL", the tag's own
  // region only picks the language name "zh-TW" and does not replace the region argument.
  const Case cases[] = {
      {{{"en", "US"}}, {"en_US"}, "en", "US", "en-US", nullptr, nullptr},
      {{{"en", "gb"}}, {"en_GB"}, "en", "GB", "en-GB", "en_GB", "en_GB/6"},
      {{{"de", "ALL"}}, {"de_ALL"}, "de", "ALL", "de-ALL", "de_ALL", "de_ALL/6"},
      {{{"de", "AT"}}, {"de_AT", "de_ALL"}, "de", "AT", "de-AT", "de_ALL", "de_ALL/6"},
      {{{"pt-br", "BR"}}, {"pt-BR_BR", "pt-BR_ALL"}, "pt-BR", "BR", "pt-BR-BR", "pt-BR_ALL",
       "pt-BR_ALL/6"},
      {{{"zh-HK", "ALL"}}, {"zh-TW_ALL"}, "zh-TW", "ALL", "zh-TW-ALL", "zh-TW_ALL", "zh-TW_ALL/6"},
      {{{"zh-sg", "ALL"}}, {"zh-CN_ALL"}, "zh-CN", "ALL", "zh-CN-ALL", "zh-CN_ALL", "zh-CN_ALL/6"},
      {{{"nb-NO", "ALL"}}, {"no_ALL"}, "no", "ALL", "no-ALL", "no_ALL", "no_ALL/6"},
      {{{"es-419", "ALL"}}, {}, "en", "ALL", nullptr, nullptr, nullptr},
      {{{"es", "419"}}, {"es_419", "es_ALL"}, "es", "419", "es-419", "es_419", "es_ALL/6"},
      {{{"", "ALL"}}, {}, "en", "ALL", nullptr, nullptr, nullptr},
      {{{"de", "AT"}, {"de", "at"}}, {"de_AT", "de_ALL"}, "de", "AT", "de-AT", "de_ALL",
       "de_ALL/6"},
      {{{"de", "AT"}, {"x", "AT"}}, {"de_AT", "de_ALL"}, "de", "AT", "de-AT", "de_ALL",
       "de_ALL/6"},
      {{{"de", "ALL"}, {"en", "ALL"}}, {"de_ALL"}, "en", "ALL", "en-ALL", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string name = c.calls[0].first + "/" + c.calls[0].second;
    std::vector<std::string> reads;
    Localizer localizer(std::make_unique<FakeReader>(LocaleCatalogs(), &reads));
    for (const auto& [language, region] : c.calls) localizer.SetLocale(language, region);
    // The table gives short locale names; they are expanded to full resource names here, as the
    // fake logs those. ElementsAreArray then compares number and order, so an extra or repeated
    // read fails as well.
    std::vector<std::string> expected_reads;
    for (const std::string& locale : c.reads) expected_reads.push_back(Path(locale));
    EXPECT_THAT(reads, ElementsAreArray(expected_reads)) << name;
    EXPECT_STREQ(localizer.language(), c.language) << name;
    EXPECT_STREQ(localizer.region(), c.region) << name;
    // A null tag marks the rows in which no call took effect, so the locale must still be the
    // initial English. The other rows look up language and region joined by a hyphen, with "ALL"
    // kept in the tag, as in "de-ALL".
    LangCode expected_locale = c.locale_text == nullptr
                                   ? LanguageInfo::GetLangCodeEn()
                                   : LanguageInfo::GetInstance()->FromOtherNonStrict(c.locale_text);
    EXPECT_EQ(localizer.locale(), expected_locale) << name;
    EXPECT_STREQ(localizer.GetMessage(5, "north"), c.message5 ? c.message5 : "north") << name;
    EXPECT_STREQ(localizer.GetMessage(6, "northeast"), c.message6 ? c.message6 : "northeast")
        << name;
    // No fake catalog has a negative id, so the wording passed in must come back whatever locale
    // is set.
    EXPECT_STREQ(localizer.GetMessage(-5, "minus"), "minus") << name;
  }
}

// German is loaded first, so message 5 does have a catalog text. The flag alone must decide: true
// gives back the caller's own pointer, false gives the German text.
TEST(LocalizerTest, EnglishOnlyRequestSkipsTheCatalogs) {
  std::vector<std::string> reads;
  Localizer localizer(std::make_unique<FakeReader>(LocaleCatalogs(), &reads));
  localizer.SetLocale("de", "ALL");
  const char* english = "north";
  EXPECT_EQ(localizer.GetMessageOrDefault(true, 5, english), english);
  EXPECT_STREQ(localizer.GetMessageOrDefault(false, 5, english), "de_ALL");
}

TEST(LocalizerTest, NormalizesLanguageCodes) {
  struct Case {
    const char* code;
    bool ok;
    const char* language;
    const char* region;
  };
  // The region must be exactly two letters, which rules out "es-419", "zh-Hant-TW" and "en-".
  // After a second separator anything may follow, even nothing, so "sr-me-x" and "de-at-" pass.
  // Chinese without a region becomes "zh-TW", and only CN and SG lead to "zh-CN". Portuguese keeps
  // PT in the language name, but "pt-AO" becomes plain "pt" with region "AO".
  const Case cases[] = {
      {"en", true, "en", ""},          {"EN_us", true, "en", "US"},
      {"fil", true, "fil", ""},        {"iw", true, "iw", ""},
      {"he", true, "he", ""},          {"tl", true, "tl", ""},
      {"mo", true, "mo", ""},          {"nb", true, "no", ""},
      {"zh", true, "zh-TW", ""},       {"zh-hk", true, "zh-TW", "HK"},
      {"zh_CN", true, "zh-CN", "CN"},  {"zh-SG", true, "zh-CN", "SG"},
      {"zh-Hant-TW", false, "", ""},   {"pt", true, "pt", ""},
      {"pt-PT", true, "pt-PT", "PT"},  {"pt-AO", true, "pt", "AO"},
      {"sr-me-x", true, "sr", "ME"},   {"es-419", false, "", ""},
      {"", false, "", ""},             {"e", false, "", ""},
      {"engl", false, "", ""},         {"en-", false, "", ""},
      {"de-at-", true, "de", "AT"},    {"d3", false, "", ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with old text, so the rows that fail also prove that the function empties
    // them instead of leaving them untouched.
    std::string language = "stale";
    std::string region = "stale";
    EXPECT_EQ(NormalizeLanguageCodeForDescriber(c.code, &language, &region), c.ok) << c.code;
    EXPECT_EQ(language, c.language) << c.code;
    EXPECT_EQ(region, c.region) << c.code;
  }
  // Either output may be null when the caller wants only the verdict on the code.
  EXPECT_TRUE(NormalizeLanguageCodeForDescriber("de-AT", nullptr, nullptr));
}

// Packs `data` into a single gzip member, the stored form that EmbeddedResourceReader inflates.
// Its last four bytes hold the uncompressed length, which the reader test below alters and reuses.
std::string Gzip(const std::string& data) {
  z_stream stream = {};
  // Window bits of 31 are 15 for the largest window plus 16, which makes zlib write a gzip header
  // and trailer instead of its own.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound is asked after deflateInit2, so it accounts for these settings. The buffer is
  // then large enough for one deflate call with Z_FINISH to complete the stream.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts the unused part of the bound. Without this the length field would not be at the end of
  // the string, where the reader test expects it.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(EmbeddedResourceReaderTest, FindsExactNamesAndChecksTheMember) {
  const std::string catalog = std::string("5 north") + '\0';
  const std::string good = Gzip(catalog);
  std::string big = good;
  // Overwrites the length field, lowest byte first: 0x001e8481 is 2,000,001, while the data
  // inflates to 8 bytes. The explicit count of 4 is needed because the last byte is zero and would
  // otherwise end the literal early.
  big.replace(big.size() - 4, 4, std::string("\x81\x84\x1e\x00", 4));  // 2,000,001
  // Keeps the true length field but only the first half of the member, so the failure has to come
  // from the broken data and not from an implausible length.
  std::string cut = good.substr(0, good.size() / 2) + good.substr(good.size() - 4);
  // Returns a pointer into the string itself, so `good`, `big` and `cut` must stay alive and
  // unchanged for as long as the table is read.
  auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  // "a/cat" is a prefix of "a/catalog", so the lookups of "a/ca" and "a/cata" below show that
  // partial names do not match. The last two entries have too few bytes for a gzip member: three
  // cannot even hold the length field, and four hold nothing besides it.
  const EmbeddedResource table[] = {
      {"a/cat", bytes(good), good.size()},
      {"a/catalog", bytes(good), good.size()},
      {"b/big", bytes(big), big.size()},
      {"b/cut", bytes(cut), cut.size()},
      {"b/short", bytes(good), 3},
      {"b/size4", bytes(good), 4},
  };
  EmbeddedResourceReader reader(table);
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"a/cat", kCodeOk},       {"a/catalog", kCodeOk},   {"a/cata", kCodeNotFound},
      {"A/cat", kCodeNotFound}, {"a/ca", kCodeNotFound},  {"", kCodeNotFound},
      {"zzz", kCodeNotFound},   {"b/big", kCodeFailure},  {"b/cut", kCodeFailure},
      {"b/short", kCodeFailure}, {"b/size4", kCodeFailure},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    Status status = reader.ReadResource(c.name, &out);
    // The canonical code is read only on failure; success is mapped to kCodeOk, so one column of
    // the table covers both.
    EXPECT_EQ(status.ok() ? kCodeOk : status.canonical_code(), c.code) << c.name;
    if (status.ok()) {
      EXPECT_EQ(out, catalog) << c.name;
    }
  }
  std::string out;
  // The name has seven bytes with a NUL after "a/cat". It must not be found, which shows that the
  // whole length is compared and not just the part before the NUL.
  EXPECT_EQ(reader.ReadResource(std::string("a/cat\0x", 7), &out).canonical_code(), kCodeNotFound);
}

TEST(LoadMessageCatalogTest, ParsesRecordsAndRejectsMalformedOnes) {
  using Texts = std::map<int32_t, std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    Texts texts;
  };
  using namespace std::string_literals;
  // The s suffix keeps the NULs inside the strings. Records are written as separate literals
  // because "\0" directly followed by digits would be read as one octal escape: "\012" is a line
  // feed, not a NUL and "12". "5 " with a NUL gives an empty text, whereas in "5" with a NUL the
  // NUL itself takes the separator's place, so there is no text and the record is skipped without
  // an error.
  const Case cases[] = {
      {"two records", "5 north\0"s "6 north east\0"s, true, {{5, "north"}, {6, "north east"}}},
      {"empty catalog", "", true, {}},
      {"empty text", "5 \0"s, true, {{5, ""}}},
      {"any separator", "5\tq\0"s, true, {{5, "q"}}},
      {"id twice: the later wins", "5 a\0"s "5 b\0"s, true, {{5, "b"}}},
      {"largest id", "2147483647 max\0"s, true, {{2147483647, "max"}}},
      {"id past int32 is skipped", "2147483648 x\0"s "5 a\0"s, true, {{5, "a"}}},
      {"non-digit start is skipped", "x5 a\0"s "6 b\0"s, true, {{6, "b"}}},
      {"no text after the separator", "5\0"s, true, {}},
      {"last NUL missing", "5 north\0"s "6 east"s, false, {}},
      {"cut inside an id", "5 north\0"s "12"s, false, {}},
      {"only digits", "7"s, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> reads;
    FakeReader reader({{"cat", c.bytes}}, &reads);
    MessageCatalog catalog;
    Status status = LoadMessageCatalog("cat", reader, &catalog);
    EXPECT_EQ(status.ok(), c.ok) << c.name;
    if (!status.ok()) {
      EXPECT_EQ(status.canonical_code(), kCodeFailure) << c.name;
      EXPECT_EQ(status.logged_code(), 0) << c.name;
    }
    // Checked for failed loads too. Their expected texts are empty, so the good record 5 that
    // precedes a malformed one must not remain in the catalog.
    EXPECT_EQ(catalog.size(), c.texts.size()) << c.name;
    for (const auto& [id, text] : c.texts) {
      // ASSERT ends the test at a missing id, before the null pointer would reach the string
      // matcher.
      ASSERT_NE(catalog.Find(id), nullptr) << c.name << " " << id;
      EXPECT_THAT(catalog.Find(id), StrEq(text)) << c.name;
    }
  }
  std::vector<std::string> reads;
  FakeReader reader({}, &reads);
  MessageCatalog catalog;
  // The reader's own code must come through unchanged, which lets callers tell an absent catalog
  // from a malformed one.
  EXPECT_EQ(LoadMessageCatalog("missing", reader, &catalog).canonical_code(), kCodeNotFound);
}

TEST(LocalizerTest, ReadsTheBuiltInEnglishCatalogs) {
  Localizer localizer;
  localizer.SetLocale("en", "GB");
  // The British text equals the English wording here, so comparing contents cannot show where it
  // came from. The pointer comparison that follows does.
  EXPECT_STREQ(localizer.GetMessage(kMessageExitFirst), kMessageExitFirst.english);
  EXPECT_NE(localizer.GetMessage(kMessageExitFirst), kMessageExitFirst.english)
      << "answered from the catalog, not the wording passed in";
  localizer.SetLocale("en", "US");
  // Equal pointers show that the British catalog no longer answers after the change to US.
  EXPECT_EQ(localizer.GetMessage(kMessageExitFirst), kMessageExitFirst.english);
}

// Language tags and regions as requests send them, through the built-in catalogs: which
// wording of "Enter the roundabout" comes back.
TEST(LocalizerTest, BuiltInCatalogsFollowTheLocale) {
  struct Case {
    const char* language;
    const char* region;
    const char* text;  // null: the English wording
  };
  const Case cases[] = {
      {"zh", "ALL", "進入圓環"},  // traditional unless the tag's region is cn or sg
      {"zh", "HK", "進入圓環"},
      {"zh-HK", "ALL", "進入圓環"},
      {"zh-TW", "TW", "進入圓環"},
      {"zh-sg", "ALL", "进入环岛"},
      {"zh_CN", "CN", "进入环岛"},
      {"pt-BR", "BR", "Entre na rotatória"},
      {"pt-PT", "PT", "Entre na rotunda"},
      {"pt", "BR", "Entre na rotunda"},  // "pt" alone reads pt_ALL, the European wording
      {"pt", "ALL", "Entre na rotunda"},
      {"es", "419", "Entre a la rotonda"},  // the Latin American catalog
      {"es", "MX", "Entre a la rotonda"},
      {"es", "ES", "Entra en la rotonda"},
      {"es-419", "ALL", nullptr},  // not a language tag: the locale stays English
      {"fr", "CA", "Entrez dans le carrefour giratoire"},
      {"fr", "FR", "Entrer dans le rond-point"},
      {"de", "AT", "In den Kreisverkehr einfahren"},
      {"it", "ALL", "Entra nella rotonda"},
      {"nl", "BE", "Rijd de rotonde op"},
      {"pl", "PL", "Wjedź na rondo"},
      {"ja", "JP", "ロータリーに入る"},
      {"ru", "RU", "Въезжайте на круговое движение"},
      {"uk", "ALL", "В'їжджайте на круговий рух"},
      {"cs", "ALL", "Vjeďte na kruhový objezd"},
      {"sv", "ALL", "Kör in i rondellen"},
      {"ro", "ALL", "Intrați în sensul giratoriu"},
      {"hu", "ALL", "Hajtson be a körforgalomba"},
      {"tr", "ALL", "Dönel kavşağa girin"},
      {"id", "ALL", "Masuk ke bundaran"},
      {"vi", "ALL", "Đi vào vòng xuyến"},
      {"ko", "ALL", "회전교차로에 진입하세요"},
      {"th", "ALL", "เข้าสู่วงเวียน"},
      {"hi", "ALL", "गोल चक्कर में प्रवेश करें"},
      {"ar", "ALL", "ادخل الدوار"},
      {"he", "ALL", "היכנס לכיכר"},
      {"iw", "IL", "היכנס לכיכר"},  // iw_ALL shares he_ALL's content
      {"fa", "ALL", "وارد میدان شوید"},
      {"sw", "ALL", "Ingia kipilefti"},
      {"hr", "HR", "Uđite u kružni tok"},
      {"sr", "RS", "Уђите у кружни ток"},
      {"sr", "ME", "Uđite u kružni tok"},  // sr_ME, in Latin script, before sr_ALL
      {"sk", "SK", "Vojdite na kruhový objazd"},
      {"sl", "SI", "Zapeljite v krožišče"},
      {"bg", "BG", "Влезте в кръговото кръстовище"},
      {"da", "DK", "Kør ind i rundkørslen"},
      {"nb", "NO", "Kjør inn i rundkjøringen"},
      {"nn", "NO", "Køyr inn i rundkøyringa"},
      {"fi", "FI", "Aja liikenneympyrään"},
      {"et", "EE", "Sisene ringristmikule"},
      {"el", "GR", "Μπείτε στον κυκλικό κόμβο"},
      {"lt", "LT", "Įvažiuokite į žiedinę sankryžą"},
      {"lv", "LV", "Iebrauciet apļveida krustojumā"},
      {"ca", "ES", "Entra a la rotonda"},
      {"mo", "MD", "Intrați în sensul giratoriu"},
      {"be", "ALL", "Уязджайце на кругавы рух"},
      {"zu", "ALL", "Ngena esiyingini"},
      {"am", "ALL", "ወደ አደባባዩ ይግቡ"},
      {"km", "ALL", "ចូលរង្វង់មូល"},
      {"lo", "ALL", "ເຂົ້າວົງວຽນ"},
      {"rm", "ALL", "Entrai en il rundellin"},
      {"eo", "ALL", nullptr},  // no catalog: the English wording
  };
  for (const Case& c : cases) {
    Localizer localizer;
    localizer.SetLocale(c.language, c.region);
    const char* text = localizer.GetMessage(kMessageEnterRoundabout);
    if (c.text == nullptr) {
      // Compares pointers, so a catalog that happened to hold the English words would not pass for
      // a missing one.
      EXPECT_EQ(text, kMessageEnterRoundabout.english) << c.language << " " << c.region;
    } else {
      EXPECT_STREQ(text, c.text) << c.language << " " << c.region;
    }
  }
}

// Requests as they name their language and region: every probed phrase answers from the catalog
// that the language and region select (the regional one first), never in English.
TEST(LocalizerTest, ProbedPhrasesAnswerFromTheSelectedCatalog) {
  struct Case {
    const char* language;
    const char* region;
    const char* catalog;  // the catalog whose text comes back
  };
  const Case cases[] = {
      {"es", "419", "es_419"},  {"es-MX", "MX", "es_MX"}, {"es", "AR", "es_AR"},
      {"es", "CL", "es_CL"},    {"es_US", "US", "es_US"}, {"fr-CA", "CA", "fr_CA"},
      {"fr", "CA", "fr_CA"},
      {"bn", "BD", "bn_ALL"},
      {"ms", "MY", "ms_ALL"},
      {"sw", "KE", "sw_ALL"},
      {"fil", "PH", "fil_ALL"},
      {"tl", "ALL", "tl_ALL"},
      {"ta", "IN", "ta_ALL"},
      {"te", "IN", "te_ALL"},
      {"kn", "IN", "kn_ALL"},
      {"ml", "IN", "ml_ALL"},
      {"mr", "IN", "mr_ALL"},
      {"gu", "IN", "gu_ALL"},
      {"ne", "NP", "ne_ALL"},
      {"ur", "PK", "ur_ALL"},
      {"si", "LK", "si_ALL"},
      {"or", "IN", "or_ALL"},
      {"af", "ZA", "af_ALL"},
      {"af-NA", "NA", "af_ALL"},
      {"gl", "ES", "gl_ALL"},
      {"eu", "ES", "eu_ALL"},
      {"is", "IS", "is_ALL"},
      {"bs", "BA", "bs_ALL"},
  };
  // Every catalog in the table must hold all four of these messages in words that differ from the
  // English, or the checks below fail.
  const MessageWording* probes[] = {&kMessageEnterRoundabout, &kMessageHeadHeading,
                                    &kMessageTurnRightOnto, &kMessageNoticeFerry};
  EmbeddedResourceReader reader;
  for (const Case& c : cases) {
    MessageCatalog catalog;
    // Loads the expected catalog directly by name, without the locale logic. It supplies the
    // expected texts, so this test needs no copies of them and checks only the selection.
    ASSERT_TRUE(LoadMessageCatalog(Path(c.catalog), reader, &catalog).ok()) << c.catalog;
    Localizer localizer;
    localizer.SetLocale(c.language, c.region);
    for (const MessageWording* probe : probes) {
      const char* text = localizer.GetMessage(*probe);
      // Guards the fallback: a probe that neither selected catalog holds would come back as the
      // English wording.
      EXPECT_STRNE(text, probe->english) << c.language << " " << c.region << " " << probe->id;
      EXPECT_STREQ(text, catalog.Find(probe->id)) << c.language << " " << c.region;
    }
  }
}

// British, Australian and Indian English: the English wording but for the ids their usage words
// differently, as requests name them. The US English stays the wording passed in.
TEST(LocalizerTest, RegionalEnglishWordsItsOwnUsage) {
  struct Case {
    const char* language;
    const char* region;
    const MessageWording* message;
    const char* text;  // null: the English wording passed in
  };
  const Case cases[] = {
      {"en", "GB", &kMessageEnterTrafficCircle, "Enter the roundabout"},
      {"en-GB", "GB", &kMessageOnRampTakeTheRampAhead, "Take the slip road"},
      {"en", "gb", &kMessageHeadTowardOnly, "Head towards %1$s"},
      {"en", "GB", &kMessageUTurn, nullptr},
      {"en", "AU", &kMessageEnterTrafficCircle, "Enter the roundabout"},
      {"en-AU", "AU", &kMessageDistanceKilometers,
       "{number_of_distance_units, plural, =0 {Unused plural form}=1 {Continue for one kilometre}"
       "other {Continue for # kilometres}}"},
      {"en", "AU", &kMessageOnRampTakeTheRampAhead, nullptr},
      {"en", "IN", &kMessageUTurn, "Take a <turn type='UTURN'>U-turn</turn>"},
      {"en_IN", "IN", &kMessageHeadTowardOnly, "Head towards %1$s"},
      {"en", "US", &kMessageEnterTrafficCircle, nullptr},
      {"en", "ALL", &kMessageHeadTowardOnly, nullptr},
  };
  for (const Case& c : cases) {
    Localizer localizer;
    localizer.SetLocale(c.language, c.region);
    const char* text = localizer.GetMessage(*c.message);
    std::string where = std::string(c.language) + " " + c.region + " " +
                        std::to_string(c.message->id);
    if (c.text == nullptr) {
      // Compares contents and not pointers, so a row also passes when the regional catalog itself
      // holds the id in the same words as the English.
      EXPECT_STREQ(text, c.message->english) << where;
    } else {
      EXPECT_STREQ(text, c.text) << where;
      // Makes sure that the expected text really differs from the English wording. Otherwise the
      // row would also pass when the catalog was not consulted.
      EXPECT_STRNE(text, c.message->english) << where;
    }
  }
}

// The Hong Kong catalog is stored with Hong Kong usage, though a "zh-HK" request reads the
// traditional catalog of zh-TW.
TEST(LocalizerTest, HongKongCatalogIsStoredButNotSelected) {
  EmbeddedResourceReader reader;
  MessageCatalog hong_kong;
  // Loading by path is the way to reach this catalog here, since "zh-HK" is normalized to "zh-TW"
  // before SetLocale builds a name.
  ASSERT_TRUE(LoadMessageCatalog(Path("zh-HK_ALL"), reader, &hong_kong).ok());
  EXPECT_STREQ(hong_kong.Find(kMessageEnterRoundabout.id), "進入迴旋處");
  EXPECT_STREQ(hong_kong.Find(kMessageUTurn.id), "<turn type='UTURN'>掉頭</turn>");
  // Covers the request with and without a region. Neither may bring up the Hong Kong wording, so
  // both must answer with the text of zh-TW.
  for (const char* region : {"ALL", "HK"}) {
    Localizer localizer;
    localizer.SetLocale("zh-HK", region);
    EXPECT_STREQ(localizer.language(), "zh-TW") << region;
    EXPECT_STREQ(localizer.GetMessage(kMessageEnterRoundabout), "進入圓環") << region;
  }
}

}  // namespace
}  // namespace zud
