// The unavailable searcher and the offline searcher over no shard.
#include <memory>

#include "gtest/gtest.h"
#include "offline/search/offline_searcher.h"
#include "testing/temp_directory.h"
#include "offline/search/unavailable_searcher.h"

namespace zud {
namespace {

using ::lumo_zud_offline::common::RequestContext;
using ::lumo_zud_offline::search::IndexDescriptorProto;
using ::lumo_zud_offline::search::WaypointRequestProto;
using ::lumo_zud_offline::search::WaypointResponseProto;

// Every request kind through `searcher`: each answer's status and whether a response changed.
void AskEverything(Searcher* searcher, bool* all_ok, bool* all_empty) {
  // Location details are not asked here, since the interface describes a place as their answer,
  // which would not fit the check for empty responses.
  RequestContext context;
  zud::VelkinSearchRequestProto search;
  search.set_query("main street");
  zud::VelkinSearchResponseProto search_response;
  zud::VelkinSuggestRequestProto suggest;
  suggest.set_query("mai");
  zud::VelkinSuggestResponseProto suggest_response;
  zud::VelkinPlaceDetailsRequestProto details;
  // The id has to parse, or the answer would be a failure instead of an OK without a place. This
  // one reads as 0 and 4660.
  details.set_place_id("0x0:0x1234");
  zud::VelkinPlaceDetailsResponseProto details_response;
  WaypointRequestProto waypoint;
  // A request with neither a feature id nor a query would be a failure, so the query is what
  // allows an OK here.
  waypoint.mutable_search_query()->set_query("main street");
  // The requests are chained with &&, so the first failure skips the rest. Suggest is judged by
  // its entries alone, so its response may carry other fields and still count as empty.
  WaypointResponseProto waypoint_response;
  *all_ok = searcher->Search(context, search, &search_response, nullptr).ok() &&
            searcher->Suggest(context, suggest, &suggest_response, nullptr).ok() &&
            searcher->GetPlaceDetails(context, details, &details_response).ok() &&
            searcher->ResolveWaypoints(context, waypoint, &waypoint_response).ok();
  *all_empty = search_response.ByteSizeLong() == 0 && details_response.ByteSizeLong() == 0 &&
               waypoint_response.ByteSizeLong() == 0 &&
               suggest_response.suggestion_contents().suggestion_entry_size() == 0;
}

TEST(UnavailableSearcherTest, AnswersOkAndEmptyOverAnEmptyIndexAndAFailingStore) {
  UnavailableSearcher searcher;
  bool ok = false, empty = false;
  AskEverything(&searcher, &ok, &empty);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(empty);
  RequestContext context;
  zud::VelkinLocationDetailsRequestProto location;
  location.mutable_location()->set_lat_degrees(48.1);
  zud::VelkinLocationDetailsResponseProto location_response;
  EXPECT_TRUE(searcher.GetLocationDetails(context, location, &location_response).ok());
  // The answer is OK but holds no place, although the request names a point.
  EXPECT_FALSE(location_response.has_place());

  // One output serves all three lookups, twice in the last, so a single check at the end shows
  // that none of them appended anything.
  IndexLookupOutput output;
  EXPECT_FALSE(searcher.index().LookupExact("main", {}, &output));
  EXPECT_FALSE(searcher.index().LookupPrefix("ma", {}, &output));
  EXPECT_FALSE(searcher.index().LookupExactAndPrefix("main", "ma", {}, &output, &output));
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(searcher.index().ReconstructDocument(1).ByteSizeLong(), 0u);
  IndexStatsAccumulator stats;
  searcher.index().ComputeStats(&stats);
  EXPECT_TRUE(stats.sections.empty());
  // Zero, a small key and one with bits set above bit 47 must all fail alike.
  for (uint64_t key : {uint64_t{0}, uint64_t{1}, (uint64_t{3} << 48) | 5}) {
    auto feature = searcher.feature_store().GetFeature(key);
    // The store answers with a failure and not with a null feature, which callers such as
    // FindFeatureByFingerprint would skip without a word.
    ASSERT_FALSE(feature.ok());
    EXPECT_EQ(feature.canonical_code(), kCodeFailure);
    EXPECT_EQ(feature.logged_code(), 0);
    EXPECT_FALSE(searcher.feature_store().GetAddresses(key).ok());
  }
}

TEST(OfflineSearcherTest, LoadsWithoutActiveShardsAndFindsNothing) {
  TempDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  QueryTokenizer tokenizer;
  ResponseCameraBuilder cameras;
  // The tokenizer and the cameras are declared first, so they outlive the searcher that is given
  // their addresses.
  OfflineSearcher searcher(&tokenizer, &cameras, nullptr);
  IndexDescriptorProto descriptor;
  descriptor.add_shards()->set_file_name("inactive");  // not active: never opened
  // The test writes no file named "inactive", so an OK here fits a shard that was passed over.
  ASSERT_TRUE(LoadSearchShards(&searcher, NewLocalDirectory(dir.path().c_str()),
                               NewLocalDirectory(dir.path().c_str()), descriptor)
                  .ok());
  EXPECT_TRUE(searcher.shard_priorities()->empty());
  bool ok = false, empty = false;
  AskEverything(&searcher, &ok, &empty);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace zud
