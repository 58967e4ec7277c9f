/*
 * Checks how FeatureFormatter turns stored features into place, waypoint and suggestion messages.
 * Tests that need features build a Shard, an in-memory set of fixed records, and load them by enum
 * position. The loaded feature goes to the formatter, with the store alongside for address work,
 * because an address is made of terms that refer to other documents. One message is often filled
 * by several calls in turn, and the suggestion requests depend on the text written before them.
 * The remaining tests feed small tables straight to the formatter's rules for separators, repeated
 * pieces and search results.
 */
#include "offline/search/results/feature_formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "i18n/identifiers/time_zones.h"
#include "offline/search/results/testing/built_store.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::AddressSetProto;

// Builds an address term that points at another feature by document number, so callers pass enum
// position + 1: the street at position 0 is document 1. The flag is set explicitly in both states,
// which keeps the term independent of any default.
AddressSetProto::Term Ref(uint32_t doc_number, bool show_unmatched = true) {
  AddressSetProto::Term term = MakeReferenceTermProto(doc_number);
  term.mutable_reference()->set_flag4(show_unmatched);
  return term;
}
// Builds an address term that carries its own text. The language matters for joining: the temple's
// "zh" literals are joined without a comma, while the shop's "7" has an empty language.
AddressSetProto::Term Lit(const std::string& text, const std::string& language = "") {
  AddressSetProto::Term term = MakeLiteralTermProto(text);
  term.mutable_literal()->set_language(language);
  term.mutable_literal()->set_flag6(true);
  return term;
}

// Features by position; document numbers are positions + 1.
enum { kStreet, kCity, kCountry, kShop, kTemple, kCategory, kCategoryChild, kStation,
       kStationChild, kBare, kCount };

// Gives every test feature the same point, 55.75, 37.625, so differences between expected results
// come from type, address or sheet data and not from position. Both numbers are exact in binary.
TestFeature Named(uint64_t fingerprint, uint32_t type, std::string name) {
  TestFeature f;
  f.fingerprint = fingerprint;
  f.type = type;
  f.lat_degrees = 55.75;
  f.lng_degrees = 37.625;
  f.names = {{std::move(name), "", {}}};
  return f;
}

// Owns the store for one test. A constructor cannot report a failed build, so tests assert ok()
// before they load anything. Features are addressed by enum position, and Key() translates that
// into the identifier the store and the term matches use.
class Shard {
 public:
  Shard() : built_(Features()) {}

  FeatureStore& store() { return built_.store(); }
  bool ok() const { return built_.ok(); }
  uint64_t Key(int feature) const { return built_.Key(feature); }
  // Folds a failed lookup into a null pointer, so a test can assert on the result before
  // dereferencing it.
  std::shared_ptr<const Feature> Get(int feature) {
    auto got = built_.store().GetFeature(Key(feature));
    return got.ok() ? got.ValueOrDie() : nullptr;
  }

 private:
  static std::vector<TestFeature> Features() {
    // kCount sizes the list, so a new enum entry placed before it gets a slot here, but it stays a
    // default record until it is assigned below. Inserting an entry in the middle shifts the
    // document numbers of those after it; the Ref calls follow because they are computed from the
    // enum.
    std::vector<TestFeature> features(kCount);
    features[kStreet] = Named(0x11, 0x91, "Тверская");
    features[kCity] = Named(0x12, 0x31, "Москва");
    features[kCountry] = Named(0x13, 0x21, "Россия");
    // This is compared with the user's region: a request from "RU" drops the country from the
    // address, one from "DE" keeps it.
    features[kCountry].text14 = "RU";
    features[kShop] = Named(0xff, 0x5, "Дом книги");
    // The new-line term splits the shop's own name from its address line. No separator stands
    // between the street and "7", which is why the expected text reads "Тверская7"; the two ", "
    // terms account for the commas after it.
    features[kShop].address_sets = {MakeTestAddressSet({{Ref(kShop + 1), MakeNewLineTermProto(5),
                                                         Ref(kStreet + 1), Lit("7"),
                                                         MakeSeparatorTermProto(", ", 1),
                                                         Ref(kCity + 1),
                                                         MakeSeparatorTermProto(", ", 1),
                                                         Ref(kCountry + 1)}})};
    // The two points carry different kind lists because the kinds are filtered on output: {1, 3}
    // must leave one kind and {2} none, while both points themselves survive.
    features[kShop].access_points = std::vector<TestAccessPoint>{
        {S2LatLng::FromDegrees(55.5, 37.5), {1, 3}}, {S2LatLng::FromDegrees(55.25, 37.25), {2}}};
    // An index chosen to exercise the "Etc/Unknown" result in the place sheet test.
    features[kShop].time_zone = 500;
    features[kTemple] = Named(0x15, 0x5, "雍和宫");
    // The separator between the two Han literals is empty, so the joined text shows what the
    // formatter adds by itself.
    features[kTemple].address_sets = {MakeTestAddressSet(
        {{Ref(kTemple + 1), MakeNewLineTermProto(5), Lit("北京", "zh"),
          MakeSeparatorTermProto("", 1), Lit("东城区", "zh")}})};
    features[kTemple].time_zone = 0;
    features[kCategory] = Named(0x16, 0x12, "Cafe");
    // The child types extend the parent's hex digits by one: 0x12A >> 4 is 0x12, and 0x143 >> 4 is
    // 0x14 for the station below. The suggestion type test relies on this pairing.
    features[kCategoryChild] = Named(0x17, 0x12A, "Bakery");
    features[kStation] = Named(0x18, 0x14, "Station");
    features[kStationChild] = Named(0x19, 0x143, "Stop");
    features[kBare] = Named(0x1a, 0xD41, "Nowhere");
    // An address made of nothing but the feature's own name gives a title and no further line. No
    // access points are set either, so this feature also drives the fallback to its own position.
    features[kBare].address_sets = {MakeTestAddressSet({{Ref(kBare + 1)}})};
    return features;
  }

  BuiltStore built_;
};

// Compares serialized bytes after one parse, so it works for any message type without a
// field-by-field comparison. ASSERT_TRUE leaves only this helper, not the calling test, and needs
// the void return type.
template <typename M>
void ExpectRoundTrip(const M& message) {
  M parsed;
  ASSERT_TRUE(parsed.ParseFromString(message.SerializeAsString()));
  EXPECT_EQ(parsed.SerializeAsString(), message.SerializeAsString());
}

TEST(FeatureFormatterTest, PlaceAddressLinesAndIds) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto formatter = FeatureFormatter::Create();
  auto shop = shard.Get(kShop);
  ASSERT_NE(shop, nullptr);
  ::zud::VelkinPlaceProto place;
  ASSERT_TRUE(formatter->FillPlaceIdAndLocation(*shop, nullptr, &place).ok());
  // Region "DE" differs from the country's "RU", so "Россия" stays in the line. The call adds to
  // the message the previous call began; the identifier and location checked below come from that
  // first call.
  ASSERT_TRUE(formatter->FillPlaceAddress(*shop, nullptr, shard.store(), "ru", "DE", &place).ok());
  // The fingerprint 0xff appears in the second half, in lower-case hex without leading zeros.
  EXPECT_EQ(place.feature_id(), "0x0:0xff");
  EXPECT_NEAR(place.location().lat_degrees(), 55.75, 1e-5);
  EXPECT_TRUE(place.field_39());
  EXPECT_TRUE(place.field_16());
  EXPECT_EQ(place.field_49(), ::zud::PLACE_FIELD49_2);
  EXPECT_EQ(place.title(), "Дом книги");
  ASSERT_EQ(place.address_line_size(), 1);
  EXPECT_EQ(place.address_line(0), "Тверская7, Москва, Россия");
  EXPECT_EQ(place.one_line_address(), "Тверская7, Москва, Россия");
  // The full text puts the title before the address line, joined with the same ", " as the pieces
  // within the line.
  EXPECT_EQ(place.full_text(), "Дом книги, Тверская7, Москва, Россия");
  ExpectRoundTrip(place);

  // In the user's own region the country goes.
  ::zud::VelkinPlaceProto home;
  ASSERT_TRUE(formatter->FillPlaceAddress(*shop, nullptr, shard.store(), "ru", "RU", &home).ok());
  // The separator in front of the country goes with it, so no trailing ", " is left.
  EXPECT_EQ(home.address_line(0), "Тверская7, Москва");

  auto bare = shard.Get(kBare);
  ASSERT_NE(bare, nullptr);
  ::zud::VelkinPlaceProto unlocated;
  ASSERT_TRUE(formatter->FillPlaceIdAndLocation(*bare, nullptr, &unlocated).ok());
  // The bare feature has the same coordinates as the shop, so a stored position alone does not set
  // this field.
  EXPECT_FALSE(unlocated.field_39());
  // A feature without address fails and leaves the address fields unset.
  auto street = shard.Get(kStreet);
  ASSERT_NE(street, nullptr);
  ::zud::VelkinPlaceProto none;
  // The street is a named feature with no address set. The failure has to show in the status, and
  // the missing title proves that nothing was half written.
  EXPECT_FALSE(formatter->FillPlaceAddress(*street, nullptr, shard.store(), "ru", "", &none).ok());
  EXPECT_FALSE(none.has_title());
}

TEST(FeatureFormatterTest, WaypointAddressAndAccessPoints) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto formatter = FeatureFormatter::Create();
  auto shop = shard.Get(kShop);
  auto bare = shard.Get(kBare);
  ASSERT_NE(shop, nullptr);
  ASSERT_NE(bare, nullptr);
  WaypointPlace waypoint;
  ASSERT_TRUE(formatter->FillWaypointIdAndLocation(*shop, nullptr, &waypoint).ok());
  // The empty region matches no country, so the address keeps "Россия" here.
  ASSERT_TRUE(
      formatter->FillWaypointAddress(*shop, nullptr, shard.store(), "ru", "", &waypoint).ok());
  formatter->FillAccessPoints(shop->AccessPoints(), &waypoint);
  EXPECT_EQ(waypoint.feature_id(), "0x0:0xff");
  EXPECT_NEAR(waypoint.lat_lng().lng_degrees(), 37.625, 1e-5);
  EXPECT_EQ(waypoint.address_field_2(), "Дом книги");
  EXPECT_EQ(waypoint.address_field_3(), "Тверская7, Москва, Россия");
  ASSERT_EQ(waypoint.address_lines_size(), 1);
  // The waypoint's title is the whole text, name and address together; the name alone is in
  // address_field_2.
  EXPECT_EQ(waypoint.title(), "Дом книги, Тверская7, Москва, Россия");
  // Points keep their stored order, which the latitude 55.5 of the first one confirms.
  ASSERT_EQ(waypoint.access_points_size(), 2);
  EXPECT_NEAR(waypoint.access_points(0).lat_lng().lat_degrees(), 55.5, 1e-5);
  ASSERT_EQ(waypoint.access_points(0).access_point_kind_size(), 1);
  EXPECT_EQ(waypoint.access_points(1).access_point_kind_size(), 0);
  ExpectRoundTrip(waypoint);

  // Without an answer of the access-point column the feature's own point stands in.
  WaypointPlace fallback;
  formatter->FillAccessPoints(bare->AccessPoints(), &fallback);
  ASSERT_EQ(fallback.access_points_size(), 1);
  EXPECT_NEAR(fallback.access_points(0).lat_lng().lat_degrees(), 55.75, 1e-5);
  EXPECT_EQ(fallback.access_points(0).access_point_kind_size(), 0);
}

TEST(FeatureFormatterTest, PlaceSheetFields) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto formatter = FeatureFormatter::Create();
  ::zud::VelkinPlaceProto empty;
  // The street was given no sheet data, and filling still succeeds: absent data leaves fields
  // unset and is no error.
  ASSERT_TRUE(formatter->FillPlaceSheet(shard.Get(kStreet)->PlaceSheet(), &empty).ok());
  EXPECT_FALSE(empty.has_establishment_info());
  EXPECT_FALSE(empty.has_time_zone());

  ::zud::VelkinPlaceProto zone_zero;
  ASSERT_TRUE(formatter->FillPlaceSheet(shard.Get(kTemple)->PlaceSheet(), &zone_zero).ok());
  // Index 0 yields no time zone at all, while 500, just below, yields a placeholder identifier.
  // The two cases must stay apart.
  EXPECT_FALSE(zone_zero.has_time_zone());
  ::zud::VelkinPlaceProto zone_500;
  ASSERT_TRUE(formatter->FillPlaceSheet(shard.Get(kShop)->PlaceSheet(), &zone_500).ok());
  EXPECT_EQ(zone_500.time_zone(), "Etc/Unknown");

  // A record filled by hand reaches fields that the stored features do not carry. Index 1 is a
  // time zone with a real table entry, compared through the same table below.
  PlaceSheetRecord sheet;
  sheet.rating = 4.5f;
  sheet.rating_count = 12;
  sheet.editorial_summary = "Books";
  sheet.phones = {{"+7 495 1", "main", "+74951"}};
  sheet.time_zone = 1;
  ::zud::VelkinPlaceProto full;
  ASSERT_TRUE(formatter->FillPlaceSheet(sheet, &full).ok());
  const auto& info = full.establishment_info();
  // 4.5 has an exact float representation, so plain equality is enough.
  EXPECT_EQ(info.velkin_rating().rating(), 4.5f);
  EXPECT_EQ(info.velkin_rating().rating_count(), 12);
  EXPECT_EQ(info.editorial_summaries().summary_quote().text(), "Books");
  // The one summary text lands in two places, the quote inside the establishment info and the map
  // label.
  EXPECT_EQ(full.map_label().text(), "Books");
  ASSERT_EQ(info.dial_number_size(), 1);
  EXPECT_EQ(info.phone_number_info(0), "main");
  EXPECT_EQ(full.time_zone(), TimeZones::GetInstance().IdOf(1));
  ExpectRoundTrip(full);

  // The same sheet was accepted a moment ago, so these three bytes alone cause the failure. The
  // length is passed explicitly because the bytes are data, not text.
  sheet.time_schedule = std::string("\xff\xff\xff", 3);
  ::zud::VelkinPlaceProto bad;
  EXPECT_EQ(formatter->FillPlaceSheet(sheet, &bad).canonical_code(), kCodeFailure);
}

TEST(FeatureFormatterTest, SuggestionTypes) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto formatter = FeatureFormatter::Create();
  // The expected pairs show that the two fields treat children differently. The category child
  // 0x12A reports 9 like its parent, whereas the station child keeps its own 0x143 in field_14 and
  // shares just the 129 in field_19. The shop passes its type 5 through.
  struct Case {
    int feature;
    int32_t field_14, field_19;
  } cases[] = {{kCategory, 9, 12}, {kCategoryChild, 9, 12}, {kStation, 0x14, 129},
               {kStationChild, 0x143, 129}, {kShop, 5, 12}};
  for (const Case& c : cases) {
    ::zud::SuggestionProto suggestion;
    formatter->SetSuggestionTypes(*shard.Get(c.feature), &suggestion);
    EXPECT_EQ(suggestion.field_14(), c.field_14) << c.feature;
    EXPECT_EQ(suggestion.field_19(), c.field_19) << c.feature;
    EXPECT_EQ(suggestion.suggestion_type(), ::zud::SUGGESTION_TYPE_8);
    EXPECT_EQ(suggestion.field_22(), ::zud::SUGGESTION_FIELD22_2);
    EXPECT_EQ(suggestion.field_12(), 2);
  }
}

TEST(FeatureFormatterTest, SuggestionTextWithTerms) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto formatter = FeatureFormatter::Create();
  auto shop = shard.Get(kShop);
  ASSERT_NE(shop, nullptr);
  QueryInterpretation hit;
  hit.kind = kPlain;
  // The shop matched on "книги", one word of its name, and the street on its whole name. City and
  // country have no match, so they must appear in the text without a term.
  hit.terms = {TermMatch::Doc(shard.Key(kShop), true, "книги", false),
               TermMatch::Doc(shard.Key(kStreet), false, "Тверская", false)};
  ::zud::SuggestionEntryProto entry;
  auto* suggestion = entry.mutable_suggestion();
  ASSERT_TRUE(
      formatter->FillSuggestionText(*shop, hit, shard.store(), "ru", "", suggestion).ok());
  EXPECT_EQ(suggestion->text(), "Дом книги, Тверская7, Москва, Россия");
  ASSERT_EQ(suggestion->term_size(), 2);
  // Offsets count characters, not bytes.
  EXPECT_EQ(suggestion->term(0).start(), 0);
  // The span covers the whole name although one word matched: 3 + 1 + 5 = 9 characters, where
  // UTF-8 takes 17 bytes.
  EXPECT_EQ(suggestion->term(0).end(), 9);
  EXPECT_EQ(suggestion->term(0).feature_id(), "0x0:0xff");
  EXPECT_TRUE(suggestion->term(0).field_5());
  EXPECT_TRUE(suggestion->term(0).field_6());
  // The expectation is computed from the loaded feature rather than from 55.75, so any rounding
  // done by the store cannot break the exact comparison.
  EXPECT_EQ(suggestion->term(0).efficient_map_point().lat_e6(),
            std::lround(shop->Location().lat().degrees() * 1e6));
  // The first piece ends at 9 and ", " adds 2, giving 11; the eight letters of "Тверская" end at
  // 19. The "7" behind it is a literal and lies outside the span.
  EXPECT_EQ(suggestion->term(1).start(), 11);
  EXPECT_EQ(suggestion->term(1).end(), 19);
  EXPECT_EQ(suggestion->term(1).kind(), 22);
  EXPECT_EQ(suggestion->term(1).feature_id(), "0x0:0x11");
  EXPECT_FALSE(suggestion->term(1).field_6());
  EXPECT_EQ(suggestion->title(), "Дом книги");
  EXPECT_EQ(suggestion->subtitle(), "Тверская7, Москва, Россия");
  ASSERT_EQ(suggestion->extra_formatting_info().subtitle_term_size(), 1);
  // Subtitle offsets start anew at the subtitle: the street, at 11 in the full text, is at 0 here.
  EXPECT_EQ(suggestion->extra_formatting_info().subtitle_term(0).start(), 0);

  formatter->SetSuggestionInfo(&entry);
  // Must follow FillSuggestionText, because the query is taken from the suggestion's text inside
  // this entry.
  formatter->SetSuggestionRequests(*shop, &entry);
  EXPECT_EQ(entry.suggestion_info().field_2(), 38u);
  EXPECT_EQ(entry.velkin_place_details_request().place_id(), "0x0:0xff");
  EXPECT_EQ(entry.velkin_place_details_request().query(), suggestion->text());
  EXPECT_EQ(entry.waypoint_query().feature_id(), "0x0:0xff");
  ExpectRoundTrip(entry);

  // Han text: characters of three bytes count once.
  auto temple = shard.Get(kTemple);
  ASSERT_NE(temple, nullptr);
  QueryInterpretation han;
  han.kind = kPlain;
  han.terms = {TermMatch::Doc(shard.Key(kTemple), true, "雍和宫", false)};
  ::zud::SuggestionProto temple_suggestion;
  ASSERT_TRUE(formatter
                  ->FillSuggestionText(*temple, han, shard.store(), "zh", "",
                                       &temple_suggestion)
                  .ok());
  // The break's empty separator takes the Han pieces' separator, the empty text.
  EXPECT_EQ(temple_suggestion.text(), "雍和宫北京东城区");
  ASSERT_EQ(temple_suggestion.term_size(), 1);
  EXPECT_EQ(temple_suggestion.term(0).end(), 3);

  // A single mode-2 line gives no subtitle.
  auto bare = shard.Get(kBare);
  ::zud::SuggestionProto single;
  QueryInterpretation plain;
  plain.kind = kPlain;
  // A category match in place of a document match: the title must come from the address all the
  // same.
  plain.terms = {TermMatch::Category(shard.Key(kBare), 0)};
  ASSERT_TRUE(formatter->FillSuggestionText(*bare, plain, shard.store(), "en", "", &single).ok());
  EXPECT_EQ(single.title(), "Nowhere");
  EXPECT_FALSE(single.has_subtitle());

  // Without a text no requests are made.
  ::zud::SuggestionEntryProto silent;
  formatter->SetSuggestionRequests(*bare, &silent);
  EXPECT_FALSE(silent.has_velkin_place_details_request());
  EXPECT_FALSE(silent.has_waypoint_query());
}

TEST(FeatureFormatterTest, WantsSearchResult) {
  auto formatter = FeatureFormatter::Create();
  // With a plain interpretation the kind of term decides: document, category and related-number
  // terms have true rows, ranges, patterns and stopwords do not. With a document term the
  // interpretation decides, so kNumberOnStreet and kHouseNumberRange are refused.
  struct Case {
    InterpretationKind kind;
    TermMatchKind term;
    bool wanted;
  } cases[] = {{kPlain, kDocTerm, true},           {kNumberOnStreet, kDocTerm, false},
               {kHouseNumberRange, kDocTerm, false}, {kPlain, kRangeTerm, false},
               {kPlain, kRegexpTerm, false},         {kPlain, kRegexpPremiseTerm, false},
               {kPlain, kStopwordTerm, false},       {kPlain, kRegexpSubPremiseTerm, false},
               {kRelatedNumber, kRelNumTerm, true},  {kPlain, kCategoryTerm, true}};
  for (const Case& c : cases) {
    QueryInterpretation hit;
    hit.kind = c.kind;
    // One bare term per hit keeps the outcome tied to the single pair under test.
    hit.terms = {TermMatch::Bare(c.term)};
    EXPECT_EQ(formatter->WantsSearchResult(hit), c.wanted) << c.kind << " " << c.term;
  }
}

TEST(FeatureFormatterTest, SeparatorsForLanguages) {
  auto formatter = FeatureFormatter::Create();
  // Script suffixes must not hide the language: both Chinese tags give the empty separator. Arabic
  // uses its own comma, U+060C, followed by a space.
  const std::pair<const char*, const char*> cases[] = {
      {"zh-Hans", ""}, {"zh-Hant", ""}, {"ar", "\u060C "}, {"th", " "},
      {"ja", " "},     {"ko", " "},     {"fr", ", "}};
  for (const auto& [tag, separator] : cases) {
    EXPECT_EQ(formatter->result_formatter().SeparatorFor(tag), separator) << tag;
  }
}

TEST(FeatureFormatterTest, RepeatedAndEmptyEntries) {
  // Equal text is necessary but not sufficient. Different second strings ("k" and "j") keep two
  // pieces apart, and so does the first flag when both pieces set it and both second strings are
  // empty. With that flag on one side only, the pieces count as repeated.
  struct Case {
    RenderedPiece first, second;
    bool repeated;
  } cases[] = {
      {{"A", "", false, false}, {"B", "", false, false}, false},
      {{"A", "k", true, true}, {"A", "k", true, true}, true},
      {{"A", "", false, false}, {"A", "", false, false}, true},
      {{"A", "k", false, true}, {"A", "j", false, false}, false},
      {{"A", "", true, false}, {"A", "", true, false}, false},
      {{"A", "", true, false}, {"A", "", false, false}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(AreRepeatedPieces(c.first, c.second), c.repeated);
  // Either a non-zero number or a non-empty text is enough to make an entry count as filled.
  EXPECT_TRUE(IsEmptyEntry(0, ""));
  EXPECT_FALSE(IsEmptyEntry(1, ""));
  EXPECT_FALSE(IsEmptyEntry(0, "x"));
}

}  // namespace
}  // namespace zud
