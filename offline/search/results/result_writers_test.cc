/*
 * Checks the two result writers directly, then behind the iterators that feed ResponseFiller, so a
 * hit is followed from its source to the finished response. Cached hits are built with Cached(),
 * Places() and Hits() and only point at their places; index hits come from a Shard, whose built
 * store the writers borrow. The places or the shard must therefore outlive the writers and
 * iterators made from them. Failures are injected with a regexp hit, which carries no document to
 * look up. Filled messages are also sent through ExpectRoundTrip to show that they survive
 * serialization.
 */
#include "offline/search/results/result_writers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "offline/search/results/response_filler.h"
#include "offline/search/results/testing/built_store.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::AddressSetProto;
using ::lumo_zud_offline::search::DebugDataProto;
using ::lumo_zud_offline::search::WaypointResponseProto;

// Compares serialized bytes, so the message type needs no equality operator. Parsing also fails
// when a required field is unset, which catches a half-filled message that the field checks would
// miss. The ASSERT returns from this helper only; the calling test goes on after a failure.
template <typename M>
void ExpectRoundTrip(const M& message) {
  M parsed;
  ASSERT_TRUE(parsed.ParseFromString(message.SerializeAsString()))
      << message.InitializationErrorMessage("parse");
  EXPECT_EQ(parsed.SerializeAsString(), message.SerializeAsString());
}

// `lines` become the aliases, which the writers show as address lines. The coordinates are exact
// in binary, so scaling them to 1e6 gives true halves, 7812.5 and 23437.5, and the suggestion test
// can check how ties are rounded. Changing them breaks its expected 7812 and 23438. No id or kind
// is set; tests add those when needed.
CachedPlace Cached(std::string name, std::vector<std::string> lines = {}) {
  CachedPlace place;
  place.set_name(std::move(name));
  for (auto& line : lines) place.add_aliases(line);
  place.set_latitude(1.0 / 128);
  place.set_longitude(3.0 / 128);
  return place;
}

std::unique_ptr<CachedPlaceWriter> NewCachedWriter() {
  return std::make_unique<CachedPlaceWriter>(FeatureFormatter::Create());
}

TEST(CachedPlaceWriterTest, PlaceFields) {
  auto writer = NewCachedWriter();
  CachedPlace with_id = Cached("Home", {"1 Main St", "Springfield"});
  // 255 is 0xff, hence the expected id text "0x0:0xff".
  with_id.set_id(255);
  with_id.set_kind(3);
  with_id.set_extra_value(77);
  with_id.set_flag(true);
  CachedPlace bare = Cached("Café");
  bare.set_kind(9);  // not an alias type: left out

  SearchResultRecord record;
  // The debug record has to exist before the call: a null one means debugging is off, and the
  // checks at the end of this case dereference it.
  record.debug = std::make_unique<PlaceDebugData>();
  ASSERT_TRUE(writer->WriteSearchResult({&with_id, 0.5, 0, nullptr}, "en", "", &record).ok());
  const auto& place = record.place;
  EXPECT_EQ(place.feature_id(), "0x0:0xff");
  EXPECT_EQ(place.title(), "Home");
  EXPECT_EQ(place.address_line_size(), 2);
  // The address lines are joined with spaces; full_text puts the title in front of the same text.
  EXPECT_EQ(place.one_line_address(), "1 Main St Springfield");
  EXPECT_EQ(place.full_text(), "Home 1 Main St Springfield");
  EXPECT_TRUE(place.personal_signals().field_1());
  EXPECT_EQ(place.alias_location_interpretation().alias().name(), "Home");
  EXPECT_EQ(place.alias_location_interpretation().alias().alias_id().type(),
            ::lumo_velkin::ALIAS_TYPE_3);
  EXPECT_EQ(place.alias_location_interpretation().alias().alias_id().id(), "77");
  EXPECT_TRUE(place.field_16());
  EXPECT_TRUE(place.field_39());
  EXPECT_EQ(place.field_49(), ::zud::PLACE_FIELD49_2);
  EXPECT_FALSE(place.has_establishment_info());
  EXPECT_EQ(record.debug->detail(), "cached_Home");
  EXPECT_EQ(record.debug->feature_id(), "0x0:0xff");
  ExpectRoundTrip(place);

  ::zud::VelkinPlaceProto details;
  ASSERT_TRUE(writer->WritePlaceDetails({&bare, 0, 0, nullptr}, &details).ok());
  EXPECT_FALSE(details.has_feature_id());
  EXPECT_EQ(details.title(), "Café");
  EXPECT_EQ(details.full_text(), "Café");
  // Without address lines the one-line address falls back to the name, and full_text holds the
  // name once rather than twice.
  EXPECT_EQ(details.one_line_address(), "Café");
  EXPECT_FALSE(details.alias_location_interpretation().alias().alias_id().has_type());
  ExpectRoundTrip(details);
}

TEST(CachedPlaceWriterTest, WaypointPlaces) {
  auto writer = NewCachedWriter();
  struct Case {
    CachedPlace place;
    std::string id, title;
  } cases[] = {
      {Cached("Work", {"2 Elm St"}), "0x0:0x0", "Work 2 Elm St"},
      {Cached("Gym"), "0x0:0xff", "Gym Downtown"},
  };
  // The second case gets an id and a secondary text but no address line, so its title is the name
  // plus "Downtown". The first has an address line and no id, so its title ends in the address and
  // its id is the placeholder text.
  cases[1].place.set_id(255);
  cases[1].place.set_secondary_text("Downtown");
  for (const Case& c : cases) {
    WaypointResultRecord record;
    ASSERT_TRUE(writer->WriteWaypointPlace({&c.place, 0, 0, nullptr}, "en", "", &record).ok());
    EXPECT_EQ(record.place.feature_id(), c.id);
    EXPECT_EQ(record.place.title(), c.title);
    // This field carries the bare name, while the title above carries the name with its address or
    // secondary text.
    EXPECT_EQ(record.place.address_field_2(), c.place.name());
    EXPECT_EQ(record.place.access_points_size(), 0);
    ExpectRoundTrip(record.place);
  }
}

TEST(CachedPlaceWriterTest, Suggestions) {
  auto writer = NewCachedWriter();
  CachedPlace home = Cached("Дом", {"ул. Ленина 1"});
  home.set_id(255);
  // Kind 0 has to be set explicitly to make this place an alias; the anonymous place below leaves
  // the kind unset.
  home.set_kind(0);
  home.set_value(6);
  SuggestResultRecord record;
  record.debug = std::make_unique<PlaceDebugData>();
  // The third member of the hit, 4, is the count that comes back in field_10 of the title term.
  // The anonymous place below passes 0 and gets no title term at all.
  ASSERT_TRUE(writer->WriteSuggestion({&home, 2.0, 4, nullptr}, "ru", "", &record).ok());
  const auto& suggestion = record.entry.suggestion();
  EXPECT_EQ(suggestion.text(), "ул. Ленина 1");  // an alias shows its address
  EXPECT_EQ(suggestion.title(), "Дом");
  EXPECT_EQ(suggestion.subtitle(), "ул. Ленина 1");
  ASSERT_EQ(suggestion.term_size(), 1);
  // "Дом" is 3 characters but 6 bytes in UTF-8, so a byte offset would give 6 here.
  EXPECT_EQ(suggestion.term(0).end(), 3);  // characters, not bytes
  EXPECT_EQ(suggestion.term(0).kind(), 3345);
  // 1/128 and 3/128 degrees are ties at 1e6: rounded to even.
  EXPECT_EQ(suggestion.term(0).efficient_map_point().lat_e6(), 7812);
  EXPECT_EQ(suggestion.term(0).efficient_map_point().lng_e6(), 23438);
  EXPECT_EQ(suggestion.field_12(), 128);
  EXPECT_EQ(suggestion.field_18(), 0);
  EXPECT_EQ(suggestion.field_19(), 6);
  ASSERT_EQ(suggestion.extra_formatting_info().title_term_size(), 1);
  EXPECT_EQ(suggestion.extra_formatting_info().title_term(0).field_10(), 4);
  EXPECT_TRUE(record.has_search_result);
  EXPECT_EQ(record.search_result.place.feature_id(), "0x0:0xff");
  EXPECT_EQ(record.entry.velkin_place_details_request().place_id(), "0x0:0xff");
  EXPECT_EQ(record.entry.waypoint_query().place_kind(), ::lumo_velkin::directions::PLACE_KIND_1);
  EXPECT_EQ(record.debug->score(), 2.0);
  ExpectRoundTrip(record.entry);

  // With no id there is nothing for the follow-up requests to name, so both are left out; with no
  // address lines there is no subtitle.
  CachedPlace anonymous = Cached("Spot");
  SuggestResultRecord plain;
  ASSERT_TRUE(writer->WriteSuggestion({&anonymous, 0, 0, nullptr}, "en", "", &plain).ok());
  EXPECT_FALSE(plain.entry.has_velkin_place_details_request());
  EXPECT_FALSE(plain.entry.has_waypoint_query());
  EXPECT_EQ(plain.entry.suggestion().extra_formatting_info().title_term_size(), 0);
  EXPECT_FALSE(plain.entry.suggestion().has_subtitle());
  ExpectRoundTrip(plain.entry);
}

// A shard of a shop with an address and features of category types.
enum { kShop, kCategory, kCategoryChild, kCategoryGroup, kPlace, kCount };
// Indexed by the enum above, so both must keep the same order; an enumerator added without a type
// here would silently get type 0. 0x123 starts with the hex digits of 0x12 and so falls in that
// category family, while 0x13 is only its neighbour and counts as a place.
constexpr uint32_t kTypes[kCount] = {0x5, 0x12, 0x123, 0x11, 0x13};

// Owns the built store that its writers and hits refer to. Check ok() before using the store or
// the keys, and keep the shard alive as long as any writer or iterator made from it.
class Shard {
 public:
  Shard() : built_(Features()) {}
  bool ok() const { return built_.ok(); }
  uint64_t Key(int i) const { return built_.Key(i); }
  std::unique_ptr<ResultWriter> Writer() {
    return std::make_unique<ResultWriter>(&built_.store(), FeatureFormatter::Create());
  }
  // A plain hit with a single document term. focus_term keeps its default, which must select that
  // term for the feature lookup to succeed.
  ScoredInterpretation Hit(int i, double score = 1.0) const {
    ScoredInterpretation hit;
    hit.interpretation.kind = kPlain;
    hit.interpretation.terms = {TermMatch::Doc(Key(i), true, "place", false)};
    hit.score = score;
    return hit;
  }
  // A hit whose only term is a regexp, not one of the kinds that lead to a feature. FeatureForHit
  // answers kCodeFailure for it, which makes it the error source for the writer and filler tests.
  // It needs no shard data, hence static.
  static ScoredInterpretation RegexpHit() {
    ScoredInterpretation hit;
    hit.interpretation.kind = kPlain;
    hit.interpretation.terms = {TermMatch::Bare(kRegexpTerm)};
    return hit;
  }

 private:
  // Static because it runs in the constructor's initializer list, before built_ exists. Feature i
  // gets fingerprint 0x100 + i, name "Place i" and latitude 10 + i, so expected values can be
  // worked out from the enum: kShop is "0x0:0x100" and "Place 0", kPlace is "Place 4".
  static std::vector<TestFeature> Features() {
    std::vector<TestFeature> features(kCount);
    for (int i = 0; i < kCount; ++i) {
      features[i].fingerprint = 0x100 + i;
      features[i].type = kTypes[i];
      features[i].lat_degrees = 10 + i;
      features[i].lng_degrees = 20;
      features[i].names = {{"Place " + std::to_string(i), "", {}}};
      AddressSetProto::Term self = MakeReferenceTermProto(i + 1);
      self.mutable_reference()->set_flag4(true);
      AddressSetProto::Term city = MakeLiteralTermProto("Town");
      city.mutable_literal()->set_flag6(true);
      // The address set is the place itself, a line break, then "Town". The tests expect "Town" as
      // the first address line, so the place's own name is not repeated there.
      features[i].address_sets = {
          MakeTestAddressSet({{self, MakeNewLineTermProto(5), city}})};
      // Half a degree to each side of the feature's point: for kShop, latitudes 9.5 to 10.5 and
      // longitudes 19.5 to 20.5.
      features[i].viewport = {{S2LatLng::FromDegrees(9.5 + i, 19.5),
                               S2LatLng::FromDegrees(10.5 + i, 20.5)}};
    }
    return features;
  }

  BuiltStore built_;
};

TEST(ResultWriterTest, SearchResultsAndErrors) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto writer = shard.Writer();
  SearchResultRecord record;
  record.debug = std::make_unique<PlaceDebugData>();
  ASSERT_TRUE(writer->WriteSearchResult(shard.Hit(kShop, 3.0), "en", "", &record).ok());
  EXPECT_EQ(record.place.feature_id(), "0x0:0x100");
  EXPECT_EQ(record.place.title(), "Place 0");
  EXPECT_EQ(record.place.address_line(0), "Town");
  EXPECT_EQ(record.score, 3.0);
  // Compared with a tolerance because the degrees do not come back exactly. The debug viewport
  // below holds integers instead: 9.5 and 20.5 degrees times 1e7.
  EXPECT_NEAR(record.viewport.lat_lo().degrees(), 9.5, 1e-5);
  EXPECT_EQ(record.debug->feature_type(), 5u);
  EXPECT_EQ(record.debug->viewport().lo().lat_e7(), 95000000u);
  EXPECT_EQ(static_cast<int32_t>(record.debug->viewport().hi().lng_e7()), 205000000);
  ExpectRoundTrip(record.place);
  ExpectRoundTrip(*record.debug);

  SearchResultRecord category;
  category.debug = std::make_unique<PlaceDebugData>();
  ASSERT_TRUE(writer->WriteSearchResult(shard.Hit(kCategoryChild), "en", "", &category).ok());
  // 0x123 is 291, yet the debug record holds 9, so this field is not always a plain copy of the
  // feature's type as it is for the shop.
  EXPECT_EQ(category.debug->feature_type(), 9u);
  // The category's stored viewport, 11.5 to 12.5 degrees, is not used; the result spans a single
  // latitude. Equal bounds also show that the viewport was written, since an empty S2LatLngRect
  // has its low latitude above its high one.
  EXPECT_EQ(category.viewport.lat_lo().radians(), category.viewport.lat_hi().radians());

  SearchResultRecord failed;
  EXPECT_EQ(writer->WriteSearchResult(Shard::RegexpHit(), "en", "", &failed).canonical_code(),
            kCodeFailure);
  ScoredInterpretation past = shard.Hit(kShop);
  // The hit has one term, at index 0, so focus 1 is the first value past the end. It must give an
  // error status, not an out-of-range read.
  past.interpretation.focus_term = 1;
  EXPECT_EQ(writer->FeatureForHit(past.interpretation).canonical_code(), kCodeFailure);
}

TEST(ResultWriterTest, PlaceDetailsRefuseCategories) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto writer = shard.Writer();
  // Covers both category families, a child type and the nearest non-category type.
  const std::pair<int, bool> cases[] = {
      {kCategory, false}, {kCategoryChild, false}, {kCategoryGroup, false}, {kPlace, true}};
  for (const auto& [feature, answer] : cases) {
    ::zud::VelkinPlaceProto place;
    auto written = writer->WritePlaceDetails(shard.Key(feature), "en", "", &place);
    // Refusing a category is an OK status holding false, not an error, so callers have to check
    // the status and the value separately. The place must then still be empty, which the missing
    // feature id shows.
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value(), answer) << feature;
    EXPECT_EQ(place.has_feature_id(), answer) << feature;
    WaypointPlace waypoint;
    auto waypoint_written = writer->WriteWaypointForFeature(shard.Key(feature), "en", "",
                                                            &waypoint);
    ASSERT_TRUE(waypoint_written.ok());
    EXPECT_EQ(waypoint_written.value(), answer) << feature;
    if (answer) {
      ExpectRoundTrip(place);
      ExpectRoundTrip(waypoint);
    }
  }
}

TEST(ResultWriterTest, SuggestionsWithSearchResult) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  auto writer = shard.Writer();
  SuggestResultRecord record;
  // Allocates the debug records up front; record.debug is dereferenced below.
  AddDebugRecords(&record);
  ASSERT_TRUE(writer->WriteSuggestion(shard.Hit(kShop, 2.5), "en", "", &record).ok());
  EXPECT_TRUE(record.has_search_result);
  EXPECT_EQ(record.entry.suggestion().title(), "Place 0");
  EXPECT_EQ(record.entry.suggestion().subtitle(), "Town");
  EXPECT_EQ(record.entry.velkin_place_details_request().place_id(), "0x0:0x100");
  EXPECT_EQ(record.debug->score(), 2.5);
  ExpectRoundTrip(record.entry);

  ScoredInterpretation ranged = shard.Hit(kShop);
  // A second term besides the document means the hit no longer stands for that one place alone.
  // The suggestion is still written, but without a search result or a place-details request.
  ranged.interpretation.terms.push_back(TermMatch::Bare(kStopwordTerm));
  SuggestResultRecord without;
  ASSERT_TRUE(writer->WriteSuggestion(ranged, "en", "", &without).ok());
  EXPECT_FALSE(without.has_search_result);
  EXPECT_FALSE(without.entry.has_velkin_place_details_request());
}

// Ids start at 1, so place "Pn" has id n + 1: "P1" is "0x0:0x2".
std::vector<CachedPlace> Places(int n) {
  std::vector<CachedPlace> places;
  for (int i = 0; i < n; ++i) {
    places.push_back(Cached("P" + std::to_string(i)));
    places.back().set_id(i + 1);
  }
  return places;
}

// The hits point into `places`. The vector must outlive them and must not grow or be reassigned
// meanwhile, and a temporary must not be passed here.
std::vector<CachedHit> Hits(const std::vector<CachedPlace>& places) {
  std::vector<CachedHit> hits;
  for (const CachedPlace& place : places) hits.push_back({&place, 1.0, 0, nullptr});
  return hits;
}

TEST(ResponseFillerTest, SearchPaging) {
  ResponseCameraBuilder cameras;
  ResponseFiller filler(&cameras);
  const auto places = Places(10);
  struct Case {
    int count, offset, max;
    std::vector<std::string> titles;
    // In these rows field_14 is true where the offset is above zero, and field_15 is present where
    // there is more than one result in total, even if the page shows just one, as with count 2 and
    // offset 1. In the first row offset 2 plus 5 shown makes 7 of 10, so more remain.
    bool more, field_14, field_15;
  } cases[] = {
      {10, 2, 5, {"P2", "P3", "P4", "P5", "P6"}, true, true, true},
      {1, 0, 5, {"P0"}, false, false, false},
      {2, 1, 5, {"P1"}, false, true, true},
      {2, 0, 5, {"P0", "P1"}, false, false, true},
  };
  for (const Case& c : cases) {
    // A copy local to this pass; the hits point into it, so it is declared before the iterator
    // that reads them.
    std::vector<CachedPlace> subset(places.begin(), places.begin() + c.count);
    auto results = MakeCachedSearchIterator(NewCachedWriter(), Hits(subset), "en", "", true);
    ::zud::VelkinSearchRequestProto request;
    request.set_offset(c.offset);
    request.set_max_results(c.max);
    ::zud::VelkinSearchResponseProto response;
    DebugDataProto debug;
    ASSERT_TRUE(filler.FillSearch(request, *results, &response, &debug).ok());
    std::vector<std::string> titles;
    for (const auto& place : response.places()) titles.push_back(place.title());
    EXPECT_EQ(titles, c.titles) << c.count << " " << c.offset;
    EXPECT_EQ(debug.places_size(), response.places_size());
    EXPECT_EQ(response.has_more_results(), c.more) << c.count << " " << c.offset;
    EXPECT_EQ(response.field_14(), c.field_14) << c.count << " " << c.offset;
    EXPECT_EQ(response.has_field_15(), c.field_15) << c.count << " " << c.offset;
    EXPECT_TRUE(response.has_camera());
    ExpectRoundTrip(response);
  }
}

// Overwrites the scores given to Hit() with 100, 99, 98 and so on, so only the position in the
// vector matters.
std::unique_ptr<IndexHitIterator> IndexHits(std::vector<ScoredInterpretation> hits) {
  // Keep the given order: descending scores.
  for (size_t i = 0; i < hits.size(); ++i) hits[i].score = 100.0 - static_cast<double>(i);
  return MakeScoredInterpretationIterator(std::move(hits));
}

TEST(ResponseFillerTest, SuggestionsStopAtAnErrorAndShowRepeatsOnce) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  ResponseCameraBuilder cameras;
  ResponseFiller filler(&cameras);

  // The bad hit sits between two good ones: the shop before it stays in the response, the error
  // status is returned, and the place after it is never reached. The limit of 5 is too high to be
  // what stops the filling.
  auto failing = MakeIndexSuggestIterator(
      shard.Writer(), IndexHits({shard.Hit(kShop), Shard::RegexpHit(), shard.Hit(kPlace)}), "en",
      "", false);
  ::zud::VelkinSuggestRequestProto request;
  ::zud::VelkinSuggestResponseProto response;
  EXPECT_EQ(filler.FillSuggestions(request, 5, *failing, &response, nullptr).canonical_code(),
            kCodeFailure);
  ASSERT_EQ(response.suggestion_contents().suggestion_entry_size(), 1);
  const auto& entry = response.suggestion_contents().suggestion_entry(0);
  EXPECT_EQ(entry.velkin_search_response().places_size(), 1);
  EXPECT_TRUE(entry.velkin_search_response().has_camera());
  EXPECT_FALSE(entry.velkin_search_response().has_more_results());
  ExpectRoundTrip(response);

  // Equal keys are shown once; error records are never passed over.
  auto repeated = MakeIndexSuggestIterator(
      shard.Writer(),
      IndexHits({shard.Hit(kShop), shard.Hit(kShop), Shard::RegexpHit(), Shard::RegexpHit(),
                 shard.Hit(kPlace)}),
      "en", "", false);
  std::vector<std::string> seen;
  for (; !repeated->Done(); repeated->Next()) {
    const auto& slot = repeated->Value();
    // The status is checked first because the record of a failed slot holds no usable suggestion.
    seen.push_back(slot.status.ok() ? SuggestionDedupKey(slot.record) : "error");
  }
  // Five hits leave four slots: the second shop has the same key as the first and is skipped,
  // while both errors remain, so a failure cannot be hidden as a repeat.
  EXPECT_EQ(seen, (std::vector<std::string>{"Place 0 Town", "error", "error", "Place 4 Town"}));

  ::zud::VelkinSuggestResponseProto limited;
  const auto places = Places(4);
  auto cached = MakeCachedSuggestIterator(NewCachedWriter(), Hits(places), "en", "", true);
  DebugDataProto debug;
  ASSERT_TRUE(filler.FillSuggestions(request, 2, *cached, &limited, &debug).ok());
  EXPECT_EQ(limited.suggestion_contents().suggestion_entry_size(), 2);
  // Debug entries follow the suggestions actually added, 2, not the 4 places available.
  EXPECT_EQ(debug.places_size(), 2);
}

TEST(ResponseFillerTest, PlaceDetailsAndWaypoints) {
  ResponseCameraBuilder cameras;
  ResponseFiller filler(&cameras);
  const auto places = Places(3);

  auto details = MakeCachedSearchIterator(NewCachedWriter(), Hits(places), "en", "", false);
  ::zud::VelkinPlaceDetailsResponseProto none;
  // An id that matches no place is not an error: the status is OK and the response simply has no
  // place.
  ASSERT_TRUE(filler.FillPlaceDetails(*details, "0x0:0x9", &none).ok());
  EXPECT_FALSE(none.has_place());
  // The failed search has already advanced the first iterator, so the next lookup needs a new one.
  auto again = MakeCachedSearchIterator(NewCachedWriter(), Hits(places), "en", "", false);
  ::zud::VelkinPlaceDetailsResponseProto found;
  ASSERT_TRUE(filler.FillPlaceDetails(*again, "0x0:0x2", &found).ok());
  EXPECT_EQ(found.place().title(), "P1");

  struct Case {
    std::string id;
    int max;
    std::vector<std::string> ids;
  } cases[] = {{"", 5, {"0x0:0x1", "0x0:0x2", "0x0:0x3"}},
               {"", 2, {"0x0:0x1", "0x0:0x2"}},
               {"0x0:0x2", 5, {"0x0:0x2"}},
               {"0x0:0x7", 5, {}}};
  for (const Case& c : cases) {
    auto waypoints = MakeCachedWaypointIterator(NewCachedWriter(), Hits(places), "en", "");
    WaypointResponseProto response;
    // The limit cuts the list in hit order, so 3 places with a limit of 2 give the first two. An
    // unmatched id gives an empty list with an OK status.
    ASSERT_TRUE(filler.FillWaypoints(c.max, *waypoints, c.id, &response).ok());
    std::vector<std::string> ids;
    for (const auto& place : response.places()) ids.push_back(place.feature_id());
    EXPECT_EQ(ids, c.ids) << c.id;
    ExpectRoundTrip(response);
  }
}

TEST(ResponseFillerTest, IndexWaypointsAndSearch) {
  Shard shard;
  ASSERT_TRUE(shard.ok());
  ResponseCameraBuilder cameras;
  ResponseFiller filler(&cameras);
  auto waypoints = MakeIndexWaypointIterator(shard.Writer(),
                                             IndexHits({shard.Hit(kShop), shard.Hit(kPlace)}),
                                             "en", "");
  WaypointResponseProto response;
  ASSERT_TRUE(filler.FillWaypoints(5, *waypoints, "", &response).ok());
  ASSERT_EQ(response.places_size(), 2);
  // Index waypoints join name and address with a comma and carry an access point, whereas cached
  // ones use a space and have none.
  EXPECT_EQ(response.places(0).title(), "Place 0, Town");
  EXPECT_EQ(response.places(0).access_points_size(), 1);
  ExpectRoundTrip(response);

  auto search = MakeIndexSearchIterator(
      shard.Writer(), IndexHits({shard.Hit(kShop), Shard::RegexpHit()}), "en", "", true);
  ::zud::VelkinSearchRequestProto request;
  ::zud::VelkinSearchResponseProto results;
  DebugDataProto debug;
  // As with suggestions, the place written before the error stays in the response although the
  // call fails, so callers must look at the status and not at the number of places.
  EXPECT_EQ(filler.FillSearch(request, *search, &results, &debug).canonical_code(), kCodeFailure);
  EXPECT_EQ(results.places_size(), 1);
  ExpectRoundTrip(debug);
}

}  // namespace
}  // namespace zud
