/*
 * Exercises a source that matches query text against a small list of cached places, together with
 * the hit ordering, the definitive-kind rule and the adapter that presents a cached place as a
 * feature. Tests describe places as table rows; the fixture turns these into protos, builds a
 * source over them and feeds it tokenized text, either for whole-name search or for suggestions
 * from partly typed text. Use has to come before Search or Suggest, because the source pointer is
 * null until then. The linking test also passes an index and a feature store, so that hits can
 * carry the indexed feature with the same id.
 */
#include "offline/search/cached_places_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/fingerprint_shard_test_util.h"
#include "offline/search/viewport/viewport_boost_model.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::CachedPlaceProto;
using ::lumo_zud_offline::search::CachedPlacesProto;

// An absent kind and a kind of 0 are different inputs: the first leaves the proto field unset, the
// second makes the place definitive. An id of 0 stands for no id and is not written either.
struct PlaceRow {
  const char* name;
  std::vector<std::string> aliases;
  std::optional<int32_t> kind;
  uint64_t id = 0;
  double lat = 0;
  double lng = 0;
};

std::unique_ptr<CachedPlacesProto> Places(const std::vector<PlaceRow>& rows) {
  auto places = std::make_unique<CachedPlacesProto>();
  for (const PlaceRow& row : rows) {
    CachedPlaceProto* place = places->add_places();
    place->set_name(row.name);
    for (const std::string& alias : row.aliases) place->add_aliases(alias);
    if (row.kind) place->set_kind(*row.kind);
    if (row.id != 0) place->set_id(row.id);
    place->set_latitude(row.lat);
    place->set_longitude(row.lng);
  }
  return places;
}

class CachedPlacesTest : public ::testing::Test {
 protected:
  // Builds a new source each time, so one test can switch to other rows. With the default null
  // index and store, hits come back without an indexed feature.
  void Use(const std::vector<PlaceRow>& rows, const MultiShardIndex* index = nullptr,
           FeatureStore* store = nullptr) {
    source_ = std::make_unique<CachedPlacesSource>(Places(rows), &tokenizer_, index, store);
  }
  // The names of the hits of a search for `text`, and whether it was complete.
  std::pair<std::vector<std::string>, bool> Search(const std::string& text) {
    auto found = source_->SearchPlaces(tokenizer_.Tokenize(text, false, 0), nullptr);
    EXPECT_TRUE(found.ok());
    std::vector<std::string> names;
    // EXPECT_TRUE records a failure but does not leave the function, so this return keeps the loop
    // from reading the value of a failed result.
    if (!found.ok()) return {names, false};
    for (const SearchHit& hit : *found.value().first) names.push_back(hit.place->name());
    return {names, found.value().second};
  }
  // A failed call is reported and then becomes an empty list, so the size assertion in the calling
  // test stops it before it indexes into the hits.
  std::vector<SearchHit> Suggest(const std::string& text) {
    auto found = source_->SuggestPlaces(
        tokenizer_.Tokenize(text, true, static_cast<int32_t>(text.size())), nullptr);
    EXPECT_TRUE(found.ok());
    return found.ok() ? *found.value() : std::vector<SearchHit>();
  }

  // Declared before the source, which is given its address, so it is destroyed after the source.
  QueryTokenizer tokenizer_;
  std::unique_ptr<CachedPlacesSource> source_;
};

using Names = std::vector<std::string>;

// Rows two and three both equal the query once case is ignored, yet only the earlier one is
// returned, with the flag true. A query with fewer or more words than the name finds nothing, and
// the flag is then false.
TEST_F(CachedPlacesTest, NameMatchAloneIsComplete) {
  Use({{"Main Street Cafe", {}, 2}, {"Main Street", {}, std::nullopt}, {"main street", {}, 3}});
  EXPECT_EQ(Search("MAIN street"), std::make_pair(Names{"Main Street"}, true));
  EXPECT_EQ(Search("main"), std::make_pair(Names{}, false));
  EXPECT_EQ(Search("main street cafe extra"), std::make_pair(Names{}, false));
}

// A query made of the aliases alone is accepted for Central Station, which has kind 5, and refused
// for North Station, which has none. Name and aliases together match in both cases.
TEST_F(CachedPlacesTest, AliasesAloneMatchOnlyWithAKind) {
  Use({{"Central Station", {"hbf", "hauptbahnhof"}, 5}, {"North Station", {"nord"}, std::nullopt}});
  EXPECT_EQ(Search("hbf hauptbahnhof"), std::make_pair(Names{"Central Station"}, true));
  EXPECT_EQ(Search("central station hbf hauptbahnhof"),
            std::make_pair(Names{"Central Station"}, true));
  EXPECT_EQ(Search("nord"), std::make_pair(Names{}, false));
  EXPECT_EQ(Search("north station nord"), std::make_pair(Names{"North Station"}, true));
  // Without a kind the name alone is no match once aliases exist.
  EXPECT_EQ(Search("north station"), std::make_pair(Names{}, false));
}

TEST_F(CachedPlacesTest, KindsDecideDefinitiveHits) {
  // Found by name alone (not exact, the aliases are missing): kinds 2 and -1 are kept, in
  // place order; kind 1 ends the search alone.
  Use({{"Oak Park", {"garden"}, 2}, {"Oak Park", {"green"}, -1}, {"Elm", {}, 4}});
  // Neither kind is definitive, so both places are returned and the flag stays false.
  auto two = Search("oak park");
  EXPECT_EQ(two.first.size(), 2u);
  EXPECT_FALSE(two.second);
  EXPECT_EQ(source_->places().places(0).kind(), 2);

  // The kind 1 place sits between the other two, which shows that it both displaces a hit already
  // collected and shuts out the one after it.
  Use({{"Oak Park", {"garden"}, 2}, {"Oak Park", {"lawn"}, 1}, {"Oak Park", {"green"}, -1}});
  auto found = source_->SearchPlaces(tokenizer_.Tokenize("oak park", false, 0), nullptr);
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found.value().first->size(), 1u);
  // All three places have the same name, so the alias is what tells which one was returned.
  EXPECT_EQ((*found.value().first)[0].place->aliases(0), "lawn");
  EXPECT_TRUE(found.value().second);

  for (int32_t kind : {0, 1}) {
    CachedPlaceProto place;
    place.set_kind(kind);
    EXPECT_TRUE(IsDefinitiveHit(place)) << kind;
  }
  // The last entry leaves the kind unset. It must give false although a stored 0 gives true, so
  // the presence of the field matters as well as its value.
  for (std::optional<int32_t> kind : {std::optional<int32_t>(2), std::optional<int32_t>(-1),
                                      std::optional<int32_t>()}) {
    CachedPlaceProto place;
    if (kind) place.set_kind(*kind);
    EXPECT_FALSE(IsDefinitiveHit(place));
  }
}

// The matched length counts the typed text including the space between words: "main str" gives 4 +
// 1 + 3 = 8, not 7.
TEST_F(CachedPlacesTest, SuggestMatchedLengthCoversTypedText) {
  Use({{"Main Street", {}, std::nullopt}});
  struct Case {
    const char* typed;
    int32_t length;
  };
  const Case cases[] = {{"mai", 3}, {"main str", 8}, {"main", 4}, {"main street", 11},
                        {"MAIN S", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<SearchHit> hits = Suggest(c.typed);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].matched_length, c.length);
    // Without a viewport the score is exactly the base value 1.0, so an exact comparison of
    // doubles is fine here.
    EXPECT_EQ(hits[0].score, 1.0);
    EXPECT_EQ(hits[0].indexed_feature, nullptr);
  }
  // A wrong letter in the word being typed rules the place out, and so does a further word for
  // which the name has no counterpart.
  EXPECT_TRUE(Suggest("maim").empty());
  EXPECT_TRUE(Suggest("main street x").empty());
}

// All five names match "mark", but only two hits are kept. The definitive kind 0 comes first and
// kind 6 second, although two places without a kind stand before them in the list, so the cut must
// follow the ordering.
TEST_F(CachedPlacesTest, SuggestKeepsTheFirstTwoBySearchHitLess) {
  Use({{"Market One", {}, std::nullopt},
       {"Market Two", {}, std::nullopt},
       {"Market Three", {}, 6},
       {"Market Four", {}, 0},
       {"Market Five", {}, std::nullopt}});
  std::vector<SearchHit> hits = Suggest("mark");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].place->name(), "Market Four");
  EXPECT_EQ(hits[1].place->name(), "Market Three");
}

TEST_F(CachedPlacesTest, ViewportAddsItsScoreToOne) {
  const ViewportBoostFunctionSet model = ParseViewportBoostModel();
  const ViewportBoostFunctionTable table(model);
  auto viewport = CameraViewport::FromRect(
      &table, S2LatLngRect::FromPointPair(S2LatLng::FromDegrees(10, 20),
                                          S2LatLng::FromDegrees(10.1, 20.1)));
  ASSERT_NE(viewport, nullptr);
  // One place lies inside the 10 to 10.1 by 20 to 20.1 degree rectangle and one far outside.
  // Neither has a kind, so only the score can order them.
  Use({{"Pier Far", {}, std::nullopt, 1, -40, 150},
       {"Pier Near", {}, std::nullopt, 2, 10.05, 20.05}});
  auto found = source_->SuggestPlaces(tokenizer_.Tokenize("pier", true, 4), viewport.get());
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found.value()->size(), 2u);
  for (const SearchHit& hit : *found.value()) {
    // The expected score is computed through the same adapter, so this checks the sum of 1.0 and
    // the viewport score without fixing the model's numbers.
    EXPECT_EQ(hit.score, 1.0 + viewport->Score(CachedPlaceFeature(hit.place)))
        << hit.place->name();
  }
  // The viewport tells the two apart, and the hits come in score order.
  EXPECT_NE((*found.value())[0].score, (*found.value())[1].score);
  EXPECT_GT((*found.value())[0].score, (*found.value())[1].score);
}

TEST(SearchHitLessTest, DefinitiveThenKindThenScoreAndStableOtherwise) {
  CachedPlacesProto places;
  // The returned pointers stay valid while more places are added, because a repeated message field
  // allocates each message separately.
  auto add = [&](std::optional<int32_t> kind) {
    CachedPlaceProto* place = places.add_places();
    if (kind) place->set_kind(*kind);
    return place;
  };
  const CachedPlaceProto* definitive = add(1);
  const CachedPlaceProto* kinded = add(5);
  const CachedPlaceProto* plain = add(std::nullopt);
  const CachedPlaceProto* plain2 = add(std::nullopt);
  // The two plain hits with score 1.0 compare equal; their matched lengths 0 and 1 serve only as
  // marks to tell them apart after sorting. The definitive hit has the lowest score and the kinded
  // one the next lowest, so score alone would give another order.
  std::vector<SearchHit> hits = {{plain, 1.0, 0, nullptr},   {plain2, 1.0, 1, nullptr},
                                 {kinded, 0.5, 0, nullptr},  {plain, 3.0, 0, nullptr},
                                 {definitive, 0.1, 0, nullptr}};
  std::stable_sort(hits.begin(), hits.end(), SearchHitLess);
  EXPECT_EQ(hits[0].place, definitive);
  EXPECT_EQ(hits[1].place, kinded);
  EXPECT_EQ(hits[2].score, 3.0);
  EXPECT_EQ(hits[3].matched_length, 0);  // the equal 1.0 hits keep their order
  EXPECT_EQ(hits[4].matched_length, 1);
}

TEST_F(CachedPlacesTest, EmptyTokenListsFindNothing) {
  Use({{"", {}, 1}, {"Main", {}, std::nullopt}});
  EXPECT_EQ(Search(""), std::make_pair(Names{}, false));
  // Blank text is no error: Search expects an ok status and gets an empty list with the flag
  // false.
  EXPECT_EQ(Search("   "), std::make_pair(Names{}, false));
  EXPECT_TRUE(Suggest("").empty());
}

// Degrees of latitude for one metre along a meridian: degrees per radian divided by the Earth's
// radius in metres. 40 m comes to about 0.00036 degrees.
constexpr double kDegreesPerMeter = 57.29577951308232 / 6371010.0;

TEST_F(CachedPlacesTest, LinksToTheIndexFeatureWithinFiftyMeters) {
  FingerprintShard shard({{0x5001, 10, 20}, {0x5002, 10, 20}, {0x5003, 10, 20}});
  ASSERT_TRUE(shard.ok());
  // Offsets are applied to latitude only, so they need no correction for the narrowing of
  // longitude. The rows cover a matching id 40 m away, one 60 m away, an id the index lacks, and
  // no id at the very spot of the indexed features.
  Use({{"Near", {}, 1, 0x5001, 10 + 40 * kDegreesPerMeter, 20},
       {"Far", {}, 1, 0x5002, 10 + 60 * kDegreesPerMeter, 20},
       {"Unknown", {}, 1, 0x7777, 10, 20},
       {"No id", {}, 1, 0, 10, 20}},
      shard.index(), shard.store());

  auto near = source_->LookupPlace(0x5001);
  ASSERT_TRUE(near.ok());
  ASSERT_NE(near.value(), nullptr);
  ASSERT_NE(near.value()->indexed_feature, nullptr);
  EXPECT_EQ(near.value()->indexed_feature->Fingerprint(), 0x5001u);
  EXPECT_EQ(near.value()->indexed_feature->DocumentKey(), shard.Key(0));
  EXPECT_EQ(near.value()->matched_length, 4);
  EXPECT_EQ(near.value()->score, 1.0);

  // A place that cannot be linked is still found by its id; just the indexed feature is null.
  for (uint64_t id : {uint64_t{0x5002}, uint64_t{0x7777}}) {
    auto hit = source_->LookupPlace(id);
    ASSERT_TRUE(hit.ok());
    ASSERT_NE(hit.value(), nullptr);
    EXPECT_EQ(hit.value()->indexed_feature, nullptr) << id;
  }
  // This id is in the index but not among the cached places, so the lookup succeeds with a null
  // hit instead of an error.
  auto none = source_->LookupPlace(0x5003);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), nullptr);

  auto searched = source_->SearchPlaces(tokenizer_.Tokenize("near", false, 0), nullptr);
  ASSERT_TRUE(searched.ok());
  ASSERT_EQ(searched.value().first->size(), 1u);
  ASSERT_NE((*searched.value().first)[0].indexed_feature, nullptr);
  auto unlinked = source_->SearchPlaces(tokenizer_.Tokenize("no id", false, 0), nullptr);
  ASSERT_TRUE(unlinked.ok());
  ASSERT_EQ(unlinked.value().first->size(), 1u);
  EXPECT_EQ((*unlinked.value().first)[0].indexed_feature, nullptr);
}

TEST(CachedPlaceFeatureTest, AnswersForOnePoint) {
  CachedPlaceProto place;
  place.set_id(0xab);
  place.set_latitude(45);
  place.set_longitude(-90);
  CachedPlaceFeature feature(&place);
  EXPECT_EQ(feature.DocumentKey(), 0u);
  EXPECT_EQ(feature.Fingerprint(), 0xabu);
  EXPECT_EQ(feature.Type(), 9u);
  EXPECT_DOUBLE_EQ(feature.Location().lat().radians(), 45 * 0.017453292519943295);
  EXPECT_DOUBLE_EQ(feature.Location().lng().radians(), -90 * 0.017453292519943295);
  // The viewport is a rectangle shrunk to the place's own point: it has no height but still
  // contains that point.
  EXPECT_TRUE(feature.Viewport().Contains(feature.Location()));
  EXPECT_EQ(feature.Viewport().lat().GetLength(), 0.0);
  // The first half is zero and the second is the place's id in hex.
  EXPECT_EQ(feature.IdString(), "0x0:0xab");
  EXPECT_EQ(feature.OriginalNameCount(), 0);
  EXPECT_EQ(feature.OriginalName(0), std::make_pair(std::string(), std::string()));
  // Name matching is the one call here that answers with an error status; the others return empty
  // or default values.
  auto names = feature.MatchNames(NameQuery{});
  ASSERT_FALSE(names.ok());
  const Status status = std::move(names).status();
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(status.logged_code(), 0);
  EXPECT_TRUE(feature.NumberRanges().empty());
  EXPECT_TRUE(feature.ConflatedAddresses().empty());
  EXPECT_EQ(feature.Polyline(), nullptr);
  EXPECT_EQ(feature.PlaceSheet(), PlaceSheetRecord{});
  // A default record holds -1 in these two fields, so a reader must not take 0 as the mark of a
  // missing value.
  EXPECT_EQ(feature.PlaceSheet().rating, -1.0f);
  EXPECT_EQ(feature.PlaceSheet().time_zone, -1);
  EXPECT_TRUE(feature.AccessPoints().empty());
  EXPECT_EQ(feature.Text14(), "");
}

}  // namespace
}  // namespace zud
