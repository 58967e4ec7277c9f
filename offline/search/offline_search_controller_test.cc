/*
 * Exercises OfflineSearchController against fake searchers with fixed answers. The harness gives
 * the controller a loader that pops the next prepared searcher from a queue, so a test queues a
 * searcher, calls Initialize, sends requests and then reads the response and what the fake
 * recorded. The cases cover failed and repeated loads, click-tracking stamps, swaps under
 * concurrent searches, and the outcome of waypoints by kind. Expected tokens depend on the event
 * id in the context and on a counter, so the order of places and suggestions in a fake answer
 * matters.
 */
#include "offline/search/offline_search_controller.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "proto/client/tracking_annotation.h"
#include "offline/search/unavailable_searcher.h"
#include "proto/client/click_tracking.h"

namespace zud {
namespace {

using lumo_velkin::directions::WaypointQuery;
using lumo_velkin::directions::WaypointResult;
using lumo_zud_offline::common::RequestContext;
using lumo_zud_offline::routing::InternalDirectionsRequestData;
using lumo_zud_offline::search::WaypointRequestProto;
using lumo_zud_offline::search::WaypointResponseProto;

// Serves both as the event id of tracked contexts and as the text from which expected tokens are
// made.
constexpr char kEvent[] = "not*an*event*id";

// A searcher that answers from fixed data and records its waypoint requests.
class FakeSearcher : public Searcher {
 public:
  explicit FakeSearcher(std::string name) : name_(std::move(name)) {}

  Status Suggest(const RequestContext&, const VelkinSuggestRequestProto&,
                 VelkinSuggestResponseProto* response, DebugData*) override {
    *response = suggestions;
    return Status();
  }
  // A successful search appends exactly two places: the first carries the searcher's name, the
  // second is a copy of second_place. The swap test relies on that count and on that title to
  // recognise a whole answer.
  Status Search(const RequestContext&, const VelkinSearchRequestProto&,
                VelkinSearchResponseProto* response, DebugData*) override {
    // Just the canonical code of search_status is used; the logged code is 7 whatever the test
    // stored.
    if (!search_status.ok()) return Status(search_status.canonical_code(), 7);
    response->add_places()->set_title(name_);
    *response->add_places() = second_place;
    return Status();
  }
  Status GetPlaceDetails(const RequestContext&, const VelkinPlaceDetailsRequestProto&,
                         VelkinPlaceDetailsResponseProto* response) override {
    response->mutable_place()->set_title(name_);
    return Status();
  }
  Status GetLocationDetails(const RequestContext&, const VelkinLocationDetailsRequestProto&,
                            VelkinLocationDetailsResponseProto*) override {
    return Status();
  }
  Status ResolveWaypoints(const RequestContext&, const WaypointRequestProto& request,
                          WaypointResponseProto* response) override {
    // Recorded before the check for an answer, so a call that fails still counts as having been
    // asked.
    requests.push_back(request);
    // With no answer queued the call fails with logged code 9. A queued answer without places is
    // different: it succeeds and means nothing was found.
    if (places.empty()) return Status(kCodeFailure, 9);
    *response = places.front();
    places.pop_front();
    return Status();
  }
  // The interface demands references, so both accessors borrow them from an UnavailableSearcher
  // member that lives as long as the fake.
  const InvertedIndex& index() const override { return empty_.index(); }
  FeatureStore& feature_store() override { return empty_.feature_store(); }

  VelkinSuggestResponseProto suggestions;
  VelkinPlaceProto second_place;
  Status search_status;
  // Waypoint answers, used up from the front, one per successful call.
  std::deque<WaypointResponseProto> places;
  // Copies of the waypoint requests in the order they came, for checking what the controller
  // passed on.
  std::vector<WaypointRequestProto> requests;

 private:
  std::string name_;
  UnavailableSearcher empty_;
};

// A controller whose loads hand out the queued searchers (null: a failed load).
struct Harness {
  // The loader captures this and touches the queue when a load runs, not while the harness is
  // being built. It ignores the helpers, directories and descriptor it is given.
  Harness()
      : controller(std::make_unique<QueryTokenizer>(), std::make_unique<ResponseCameraBuilder>(),
                   std::make_unique<ViewportBoostFunctionTable>(),
                   [this](const QueryTokenizer*, const ResponseCameraBuilder*,
                          const ViewportBoostFunctionTable*, std::unique_ptr<LocalDirectory>,
                          std::unique_ptr<LocalDirectory>,
                          const IndexDescriptorProto&) -> StatusOr<std::unique_ptr<Searcher>> {
                     // Takes one entry per load. The queue must not be empty here, since front()
                     // on an empty deque is undefined, so push an entry before calling Initialize.
                     std::unique_ptr<FakeSearcher> next = std::move(queue.front());
                     queue.pop_front();
                     if (next == nullptr) return Status(kCodeFailure, 0, "shard failed");
                     return std::unique_ptr<Searcher>(std::move(next));
                   }) {}

  // Queues a fake, loads it and returns a raw pointer for adjusting its answers afterwards. The
  // controller owns the fake from then on, so do not use the pointer after a later successful load
  // has replaced it.
  FakeSearcher* Load(const std::string& name) {
    auto searcher = std::make_unique<FakeSearcher>(name);
    FakeSearcher* raw = searcher.get();
    queue.push_back(std::move(searcher));
    EXPECT_TRUE(Initialize().ok());
    return raw;
  }
  // Consumes the front of the queue. The arguments merely satisfy the signature, as the loader
  // looks at none of them.
  Status Initialize() {
    return controller.Initialize(NewLocalDirectory(""), NewLocalDirectory(""),
                                 IndexDescriptorProto());
  }
  // The null entry makes the loader return the "shard failed" status, which comes back through
  // Initialize.
  Status FailLoad() {
    queue.push_back(nullptr);
    return Initialize();
  }

  // Must stay declared before the controller: members are destroyed in reverse order, so the queue
  // outlives the controller whose loader refers to it.
  std::deque<std::unique_ptr<FakeSearcher>> queue;
  OfflineSearchController controller;
};

// The event id is what turns stamping on; tests pass a plain RequestContext to leave it off.
RequestContext Tracked() {
  RequestContext context;
  context.set_event_id(kEvent);
  return context;
}

TEST(OfflineSearchControllerTest, RequestsBeforeInitializeFailWithoutTouchingTheResponse) {
  Harness h;
  VelkinSearchResponseProto response;
  Status status = h.controller.Search(Tracked(), VelkinSearchRequestProto(), &response);
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(status.logged_code(), 0);
  // The context is tracked, so a size of zero also shows that no event id was written on failure.
  EXPECT_EQ(response.ByteSizeLong(), 0u);
  directions::VelkinDirectionsResponseProto directions;
  InternalDirectionsRequestData internal;
  // The request holds no waypoints, so the failure comes from the absent searcher and not from
  // resolving one.
  EXPECT_FALSE(h.controller
                   .ResolveWaypoints(RequestContext(), directions::VelkinDirectionsRequestProto(),
                                     &directions, &internal)
                   .ok());
}

TEST(OfflineSearchControllerTest, FailedFirstLoadServesEmptyAnswersAndFailedSecondKeepsTheFirst) {
  Harness h;
  Status first = h.FailLoad();
  // The load error reaches the caller even though the controller now answers requests with empty
  // results.
  EXPECT_EQ(first.error(), "shard failed");
  VelkinSearchResponseProto empty;
  EXPECT_TRUE(h.controller.Search(RequestContext(), VelkinSearchRequestProto(), &empty).ok());
  EXPECT_EQ(empty.places_size(), 0);

  h.Load("first");
  // A searcher is installed by now, so this failed load must leave it in place; the title "first"
  // below proves it.
  EXPECT_FALSE(h.FailLoad().ok());
  VelkinSearchResponseProto response;
  ASSERT_TRUE(h.controller.Search(RequestContext(), VelkinSearchRequestProto(), &response).ok());
  EXPECT_EQ(response.places(0).title(), "first");
  h.Load("second");
  VelkinPlaceDetailsResponseProto details;
  ASSERT_TRUE(h.controller
                  .GetPlaceDetails(RequestContext(), VelkinPlaceDetailsRequestProto(), &details)
                  .ok());
  EXPECT_EQ(details.place().title(), "second");
}

TEST(OfflineSearchControllerTest, TokensCountFromOneAndNeverReplaceExistingOnes) {
  Harness h;
  FakeSearcher* searcher = h.Load("first");
  searcher->second_place.mutable_velkin_click_tracking_info()->set_tracking_token("kept");
  VelkinSearchResponseProto response;
  ASSERT_TRUE(h.controller.Search(Tracked(), VelkinSearchRequestProto(), &response).ok());
  // Written out rather than built with MakeClickTrackingToken, so a change in the encoding itself
  // shows up here and not just a change in the counter.
  EXPECT_EQ(response.places(0).velkin_click_tracking_info().tracking_token(), "0agAQ5IABCAE");
  EXPECT_EQ(response.places(1).velkin_click_tracking_info().tracking_token(), "kept");
  EXPECT_EQ(response.event_id(), kEvent);

  // Without an event id nothing is stamped; a failure is passed on unstamped.
  VelkinSearchResponseProto plain;
  ASSERT_TRUE(h.controller.Search(RequestContext(), VelkinSearchRequestProto(), &plain).ok());
  EXPECT_FALSE(plain.places(0).has_velkin_click_tracking_info());
  EXPECT_FALSE(plain.has_event_id());
  // Same searcher, now failing: its logged code 7 must arrive unchanged.
  searcher->search_status = Status(kCodeFailure, 7);
  VelkinSearchResponseProto failed;
  EXPECT_EQ(h.controller.Search(Tracked(), VelkinSearchRequestProto(), &failed).logged_code(), 7);
  EXPECT_FALSE(failed.has_event_id());

  VelkinPlaceDetailsResponseProto details;
  ASSERT_TRUE(
      h.controller.GetPlaceDetails(Tracked(), VelkinPlaceDetailsRequestProto(), &details).ok());
  // Equal to the token of the first search place, because the count starts again at one for a new
  // response.
  EXPECT_EQ(details.place().velkin_click_tracking_info().tracking_token(), "0agAQ5IABCAE");
}

// Searches on several threads while another thread loads a new searcher again and again (as
// every processing step does): each answer comes whole from one searcher, and the last one
// loaded answers at the end.
TEST(OfflineSearchControllerTest, SearchesWhileTheSearcherIsSwapped) {
  Harness h;
  // Installed before the threads start, so even the earliest search finds a searcher and any
  // failure counts as broken.
  h.Load("searcher 0");
  constexpr int kSwaps = 200;
  constexpr int kSearchers = 3;
  // Filled before any thread exists. Afterwards just the main thread pops it, through Initialize,
  // so the queue needs no lock.
  for (int i = 1; i <= kSwaps; ++i) {
    h.queue.push_back(std::make_unique<FakeSearcher>("searcher " + std::to_string(i)));
  }
  std::atomic<bool> swapping{true};
  // One slot per thread, read after the joins, so the counts need no lock. Keep the element type
  // int: vector<bool> packs its elements together, and writes from different threads would race.
  std::vector<int> broken(kSearchers, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kSearchers; ++t) {
    threads.emplace_back([&, t] {
      // The test comes last so that a thread searches at least once, even if the swaps are over
      // before it gets to run.
      do {
        VelkinSearchResponseProto response;
        const Status status = h.controller.Search(Tracked(), VelkinSearchRequestProto(), &response);
        // Here rfind with position 0 is a prefix test: any searcher's title will do, since which
        // one answers depends on timing.
        if (!status.ok() || response.places_size() != 2 ||
            response.places(0).title().rfind("searcher ", 0) != 0 ||
            response.event_id() != kEvent) {
          ++broken[t];
        }
      } while (swapping);
    });
  }
  for (int i = 1; i <= kSwaps; ++i) EXPECT_TRUE(h.Initialize().ok());
  swapping = false;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(broken, std::vector<int>(kSearchers, 0));
  VelkinSearchResponseProto last;
  ASSERT_TRUE(h.controller.Search(RequestContext(), VelkinSearchRequestProto(), &last).ok());
  // The queue was loaded in order, so after 200 swaps the title must be "searcher 200".
  EXPECT_EQ(last.places(0).title(), "searcher " + std::to_string(kSwaps));
}

// Four entries: one already stamped, one bare suggestion, one with a search response and searchbox
// stats, and one whose search request has no stats.
TEST(OfflineSearchControllerTest, SuggestionsShareOneCounterAndKeepWhatTheyCarry) {
  Harness h;
  FakeSearcher* searcher = h.Load("first");
  SuggestionContentsProto* contents = searcher->suggestions.mutable_suggestion_contents();
  SuggestionProto* stamped = contents->add_suggestion_entry()->mutable_suggestion();
  stamped->set_event_id("theirs");
  stamped->set_tracking_token("their token");
  contents->add_suggestion_entry()->mutable_suggestion();
  SuggestionEntryProto* with_search = contents->add_suggestion_entry();
  with_search->mutable_velkin_search_response()->add_places();
  with_search->mutable_velkin_search_request()->mutable_searchbox_stats();
  contents->add_suggestion_entry()->mutable_velkin_search_request();

  VelkinSuggestResponseProto response;
  ASSERT_TRUE(h.controller.Suggest(Tracked(), VelkinSuggestRequestProto(), &response).ok());
  const SuggestionContentsProto& out = response.suggestion_contents();
  EXPECT_EQ(out.suggestion_entry(0).suggestion().tracking_token(), "their token");
  EXPECT_EQ(out.suggestion_entry(0).suggestion().event_id(), "theirs");
  // Counter value 1 although this is the second entry: the suggestion that kept its own token used
  // up no number. The place in the next entry then gets 2, from the same counter.
  EXPECT_EQ(out.suggestion_entry(1).suggestion().tracking_token(),
            MakeClickTrackingToken(kEvent, 1, kTrackedSuggestion));
  EXPECT_EQ(out.suggestion_entry(1).suggestion().event_id(), kEvent);
  EXPECT_EQ(out.suggestion_entry(2)
                .velkin_search_response()
                .places(0)
                .velkin_click_tracking_info()
                .tracking_token(),
            MakeClickTrackingToken(kEvent, 2, kTrackedPlace));
  EXPECT_EQ(out.suggestion_entry(2).velkin_search_request().searchbox_stats().event_id(), kEvent);
  // The event id goes into searchbox stats that exist; stats are not created just to hold it.
  EXPECT_FALSE(out.suggestion_entry(3).velkin_search_request().has_searchbox_stats());
  EXPECT_EQ(out.event_id(), kEvent);
}

// Values differ by index so that a mix-up shows: place 0 has id 0x0:0x1, latitude 10 and longitude
// 20, place 2 has id 0x0:0x3, latitude 12 and longitude 22. A count of 0 gives a successful answer
// without places.
WaypointResponseProto Places(int count) {
  WaypointResponseProto response;
  for (int i = 0; i < count; ++i) {
    WaypointResponseProto::Place* place = response.add_places();
    place->set_title("place " + std::to_string(i));
    place->set_feature_id("0x0:0x" + std::to_string(i + 1));
    place->mutable_lat_lng()->set_lat_degrees(10 + i);
    place->mutable_lat_lng()->set_lng_degrees(20 + i);
    place->add_address_lines("line " + std::to_string(i));
    place->set_address_field_2("field 2");
    place->add_access_points()->mutable_lat_lng()->set_lat_degrees(30 + i);
  }
  return response;
}

// The kind is a plain number so that the table can also pass undeclared ones such as 1 and 5.
WaypointQuery Query(int kind, bool text, bool id, bool coordinates) {
  WaypointQuery query;
  query.set_waypoint_kind(static_cast<lumo_velkin::directions::WaypointKind>(kind));
  if (text) query.set_query("main street");
  if (id) query.set_feature_id("0x0:0x42");
  if (coordinates) {
    query.mutable_lat_lng()->set_lat_degrees(1.5);
    query.mutable_lat_lng()->set_lng_degrees(2.5);
  }
  return query;
}

TEST(OfflineSearchControllerTest, WaypointKindsTable) {
  struct Case {
    const char* name;
    WaypointQuery query;
    bool camera;
    int places;  // the searcher's answer; -1: not asked
    bool ok;
    int status;
    int alternatives;
    std::string location_query;  // the location's query text after resolution
  };
  // An id accepts exactly one answer: two give status 3, and none falls back to the coordinates if
  // given, keeping the text "main street". Text in a camera is looser: one answer gives status 0,
  // while three give status 1, with the first as location and the other two as alternatives.
  const Case cases[] = {
      {"id found", Query(0, true, true, true), true, 1, true, 0, 0, "place 0"},
      {"id unknown, coordinates", Query(0, true, true, true), false, 0, true, 0, 0, "main street"},
      {"id unknown, nothing else", Query(0, false, true, false), false, 0, true, 3, 0, ""},
      {"id with two answers", Query(0, false, true, false), false, 2, true, 3, 0, ""},
      {"coordinates only", Query(0, false, false, true), false, -1, true, 0, 0, ""},
      {"text in camera, none", Query(0, true, false, false), true, 0, true, 3, 0, ""},
      {"text in camera, one", Query(0, true, false, false), true, 1, true, 0, 0, "place 0"},
      {"text in camera, three", Query(0, true, false, false), true, 3, true, 1, 2, "place 0"},
      {"text without camera", Query(0, true, false, false), false, -1, false, 0, 0, ""},
      {"kind 1", Query(1, true, false, true), true, -1, false, 0, 0, ""},
      {"kind 2", Query(2, true, false, true), false, -1, true, 0, 0, "main street"},
      {"kind 3", Query(3, false, true, false), false, -1, true, 0, 0, ""},
      {"kind 5", Query(5, true, false, true), true, -1, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    FakeSearcher* searcher = h.Load("s");
    // For -1 the fake stays without an answer, so an unexpected question would fail as well as be
    // counted.
    if (c.places >= 0) searcher->places.push_back(Places(c.places));
    directions::VelkinDirectionsRequestProto request;
    *request.mutable_directions_request()->add_waypoints() = c.query;
    if (c.camera) {
      request.mutable_directions_request()->mutable_camera()->set_field_of_view(30);
    }
    directions::VelkinDirectionsResponseProto response;
    InternalDirectionsRequestData internal;
    Status status = h.controller.ResolveWaypoints(RequestContext(), request, &response, &internal);
    EXPECT_EQ(status.ok(), c.ok);
    EXPECT_EQ(searcher->requests.size(), c.places >= 0 ? 1u : 0u);
    // The result and the internal entry are appended even when the waypoint fails.
    ASSERT_EQ(response.directions_response().directions().waypoint_results_size(), 1);
    ASSERT_EQ(internal.waypoint_result_size(), 1);
    // For failing rows the remaining columns are placeholders and are not compared.
    if (!c.ok) {
      EXPECT_EQ(status.canonical_code(), kCodeFailure);
      continue;
    }
    const WaypointResult& result = response.directions_response().directions().waypoint_results(0);
    EXPECT_EQ(static_cast<int>(result.status()), c.status);
    // The result repeats the text that was asked, while the location's query below may hold the
    // title of the found place instead.
    EXPECT_EQ(result.query(), c.query.query());
    EXPECT_EQ(result.alternatives_size(), c.alternatives);
    EXPECT_EQ(result.location().query().query(), c.location_query);
    // The title "place 0" can only come from a found place, so it also tells whether that place's
    // single access point must have reached the internal entry.
    const bool filled = c.location_query == "place 0";
    EXPECT_EQ(internal.waypoint_result(0).access_point_size(), filled ? 1 : 0);
    if (filled) {
      EXPECT_EQ(result.location().query().lat_lng().lat_degrees(), 10);
      EXPECT_EQ(result.location().query().feature_id(), "0x0:0x1");
      EXPECT_EQ(result.location().address().lines(0), "line 0");
      EXPECT_EQ(result.location().address().field_2(), "field 2");
    }
    if (c.alternatives > 0) {
      // Of three places, place 0 is the location and places 1 and 2 are the alternatives, so index
      // 1 is place 2, with longitude 20 + 2 = 22.
      EXPECT_EQ(result.alternatives(1).query().query(), "place 2");
      EXPECT_EQ(result.alternatives(1).query().lat_lng().lng_degrees(), 22);
    }
    if (c.places >= 0) {
      const WaypointRequestProto& asked = searcher->requests[0];
      EXPECT_EQ(asked.feature_id(), c.query.feature_id());
      EXPECT_EQ(asked.search_query().query(), c.query.query());
      EXPECT_EQ(asked.search_query().has_camera(), c.camera);
    }
  }
}

// Parsed from the wire, an undeclared kind lands among the unknown fields; it fails all the same.
TEST(OfflineSearchControllerTest, UndeclaredKindFromTheWireFails) {
  Harness h;
  FakeSearcher* searcher = h.Load("s");
  // Both values fit in a one-byte varint. The explicit lengths in the message below matter: the
  // last piece ends in a zero byte, which would otherwise be cut off as a string terminator.
  for (const char kind : {'\x01', '\x05'}) {
    WaypointQuery query;
    // Field 1 "a", field 6 = kind, field 3 a LatLng.
    ASSERT_TRUE(query.ParseFromString(std::string("\x0a\x01" "a" "\x30", 4) + kind +
                                      std::string("\x1a\x00", 2)));
    // The getter falls back to its default, so by this value alone the query looks like kind 0. It
    // carries coordinates, which suffice for kind 0 in the table's "coordinates only" row, so the
    // kind must be detected from the unknown fields.
    ASSERT_EQ(query.waypoint_kind(), lumo_velkin::directions::RESOLVE);
    directions::VelkinDirectionsRequestProto request;
    *request.mutable_directions_request()->add_waypoints() = query;
    directions::VelkinDirectionsResponseProto response;
    InternalDirectionsRequestData internal;
    EXPECT_EQ(h.controller.ResolveWaypoints(RequestContext(), request, &response, &internal)
                  .canonical_code(),
              kCodeFailure);
  }
  EXPECT_TRUE(searcher->requests.empty());
}

TEST(OfflineSearchControllerTest, DevicePositionBecomesKindThreeAndFailuresEndTheRequest) {
  Harness h;
  FakeSearcher* searcher = h.Load("s");
  RequestContext context;
  // Degrees times ten million: 407128000 stands for 40.7128 and -740060000 for -74.006.
  context.mutable_location()->mutable_latlng()->set_latitude_e7(407128000);
  context.mutable_location()->mutable_latlng()->set_longitude_e7(-740060000);
  directions::VelkinDirectionsRequestProto request;
  auto* waypoints = request.mutable_directions_request()->mutable_waypoints();
  *waypoints->Add() = Query(4, true, false, false);
  *waypoints->Add() = Query(0, false, true, false);  // the searcher fails
  *waypoints->Add() = Query(2, false, false, true);
  directions::VelkinDirectionsResponseProto response;
  InternalDirectionsRequestData internal;
  Status status = h.controller.ResolveWaypoints(context, request, &response, &internal);
  EXPECT_EQ(status.logged_code(), 9);
  EXPECT_EQ(searcher->requests.size(), 1u);
  const auto& results = response.directions_response().directions().waypoint_results();
  // The device position and the failed waypoint each left a result; the third waypoint was not
  // reached, though kind 2 needs no searcher.
  ASSERT_EQ(results.size(), 2);
  // The location's query takes kind 3 and the device coordinates but keeps the text of the
  // original query.
  const WaypointQuery& device = results[0].location().query();
  EXPECT_EQ(device.waypoint_kind(), lumo_velkin::directions::WAYPOINT_KIND_3);
  EXPECT_DOUBLE_EQ(device.lat_lng().lat_degrees(), 40.7128);
  EXPECT_DOUBLE_EQ(device.lat_lng().lng_degrees(), -74.006);
  EXPECT_EQ(device.query(), "main street");
  EXPECT_EQ(static_cast<int>(results[0].status()), 0);
}

TEST(OfflineSearchControllerTest, IsTheRouteEnginesWaypointLookup) {
  Harness h;
  h.Load("s");
  // Calls go through the base class, as the route engine makes them.
  WaypointLookup* lookup = &h.controller;
  directions::VelkinDirectionsRequestProto request;
  *request.mutable_directions_request()->add_waypoints() = Query(3, false, false, true);
  directions::VelkinDirectionsResponseProto response;
  InternalDirectionsRequestData internal;
  ASSERT_TRUE(lookup->LookupWaypoints(RequestContext(), request, &response, &internal).ok());
  int counter = 1;
  lookup->AnnotateSubElementTracking(kEvent, lumo_velkin::LoggingParams(),
                                     response.mutable_directions_response(), &counter);
  EXPECT_EQ(response.directions_response()
                .directions()
                .waypoint_results(0)
                .location()
                .tracking_token(),
            MakeClickTrackingToken(kEvent, 1, kTrackedWaypointLocation));
  // The location was stamped with the value before the step, 1, and the caller's counter moved on
  // to 2 for the next element.
  EXPECT_EQ(counter, 2);
}

}  // namespace
}  // namespace zud
