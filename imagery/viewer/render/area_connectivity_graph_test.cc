#include "imagery/viewer/render/area_connectivity_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/area_lookup_counter.h"
#include "imagery/viewer/render/service_urls.h"
#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/panorama_fixture.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::AddPageToken;
using testing::AddPageVertex;
using testing::AreaMapBuilder;
using testing::AreaMapOptions;
using testing::FakeNetworkService;
using testing::SetRectangle;

// Degrees of longitude along the equator for a distance in metres (small distances).
double EquatorDegrees(double metres) { return metres / (kEarthRadiusMeters * kDegreesToRadians); }

ViewCamera CameraAt(double longitude, double latitude) {
  lumo_shared::geom::Camera message;
  message.mutable_location()->set_lng_degrees(longitude);
  message.mutable_location()->set_lat_degrees(latitude);
  return ViewCamera(message);
}

ViewCamera CameraAt(const PhotoTarget& photo) { return CameraAt(photo.longitude, photo.latitude); }

int Count(const std::vector<std::string>& urls, const std::string& url) {
  return static_cast<int>(std::count(urls.begin(), urls.end(), url));
}

std::vector<std::string> Keys(const AreaConnectivityGraph& graph) {
  std::vector<std::string> keys;
  for (const auto& [key, page] : graph.pages()) keys.push_back(key);
  return keys;
}

std::vector<std::string> Ids(const std::vector<RailVertex>& rails) {
  std::vector<std::string> ids;
  for (const RailVertex& rail : rails) ids.push_back(rail.Target().id.GetId());
  return ids;
}

// Page i of a row of small pages along latitude 48 from longitude `west`, and its middle.
PageBounds RowPage(double west, int i) {
  const double w = west + i * 1e-3;
  return {w, 48, w + 5e-4, 48 + 5e-4};
}

std::pair<double, double> Middle(const PageBounds& a) {
  return {(a[0] + a[2]) / 2, (a[1] + a[3]) / 2};
}

// A page `key` of `bounds` whose one own photo x, at (x, y), lists `neighbours`.
geo_photo_service::AreaConnectivityResponse PageOwningX(const std::string& key,
                                                        const PageBounds& bounds, double x,
                                                        double y,
                                                        const std::vector<uint32_t>& neighbours) {
  geo_photo_service::AreaConnectivityResponse page;
  page.set_token(key);
  SetRectangle(page.mutable_area(), bounds);
  page.set_owned_vertex_count(1);
  AddPageVertex(&page, "x", x, y, neighbours);
  return page;
}

class AreaConnectivityGraphTest : public ::testing::Test {
 protected:
  // Serves the builder's pages, and its page around `photo` at that photo's centre URL, then
  // runs the two updates that fetch the centre page and adopt it.
  void LoadAround(const AreaMapBuilder& map, char photo) {
    const PhotoTarget& at = map.Photo(photo);
    map.ServePages(&network_, config_);
    map.ServeCentre(&network_, config_, at.longitude, at.latitude, map.PageOf(photo));
    graph_.Update(CameraAt(at), nullptr, &network_);
    graph_.Update(CameraAt(at), nullptr, &network_);
    ASSERT_EQ(Keys(graph_), std::vector<std::string>{map.PageOf(photo)});
  }
  std::string TokenUrl(const std::string& key) { return BuildAreaConnectivityUrl(config_, key); }

  api::ServicesConfig config_ = testing::TestServicesConfig();
  const api::ServicesConfig* holder_ = &config_;
  FakeNetworkService network_;
  AreaConnectivityGraph graph_{&holder_};
};

TEST_F(AreaConnectivityGraphTest, CentreRequestIsMadeAgainOnlyAfterAMoveOfMoreThan3m) {
  // Nothing is served: each centre request fails at once.
  graph_.Update(CameraAt(0, 0), nullptr, &network_);
  ASSERT_NE(graph_.centre_request(), nullptr);
  const std::string first = graph_.centre_request()->GetUrl();
  EXPECT_EQ(first, BuildAreaConnectivityUrl(config_, 0.0, 0.0));
  EXPECT_EQ(graph_.centre_request()->state, kRequestFailed);
  graph_.Update(CameraAt(EquatorDegrees(2), 0), nullptr, &network_);
  EXPECT_EQ(graph_.centre_request()->GetUrl(), first);
  EXPECT_EQ(network_.requested_urls(), std::vector<std::string>{first});
  graph_.Update(CameraAt(EquatorDegrees(4), 0), nullptr, &network_);
  const std::string second = BuildAreaConnectivityUrl(config_, EquatorDegrees(4), 0.0);
  EXPECT_EQ(graph_.centre_request()->GetUrl(), second);
  EXPECT_EQ(network_.requested_urls(), (std::vector<std::string>{first, second}));
  // The distance counts from where the request was made, not from the last camera.
  graph_.Update(CameraAt(EquatorDegrees(6.5), 0), nullptr, &network_);
  EXPECT_EQ(graph_.centre_request()->GetUrl(), second);
  EXPECT_TRUE(graph_.pages().empty());
}

// A centre request the service has not yet reported scheduled is not handed out again by the
// next frames; its answer, when it comes, is the one the graph adopts.
TEST_F(AreaConnectivityGraphTest, UnscheduledCentreRequestIsHandedOutOnce) {
  class UnscheduledNetwork : public api::NetworkService {
   public:
    void PerformRequest(api::NetworkRequest* request) override {
      held.push_back(std::make_unique<api::NetworkRequestContainer>(request));
    }
    std::vector<std::unique_ptr<api::NetworkRequestContainer>> held;
  };
  UnscheduledNetwork network;
  const AreaMapBuilder map("a-b");
  const PhotoTarget& a = map.Photo('a');
  for (int frame = 0; frame < 3; ++frame) graph_.Update(CameraAt(a), nullptr, &network);
  ASSERT_EQ(network.held.size(), 1u);
  EXPECT_EQ(graph_.Query(a), kNotKnownYet);
  FakeNetworkService pages;
  map.ServeCentre(&pages, config_, a.longitude, a.latitude, map.PageOf('a'));
  // The fake answers a request of its own, whose container carries the page's bytes there.
  AreaPageRequest probe(graph_.centre_request()->GetUrl());
  pages.PerformRequest(&probe);
  ASSERT_EQ(probe.state, kRequestAnswered);
  const std::string bytes = probe.response->SerializeAsString();
  network.held[0]->OnSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(graph_.Query(a), kInGraph);
  graph_.Update(CameraAt(a), nullptr, &network);
  EXPECT_EQ(Keys(graph_), std::vector<std::string>{map.PageOf('a')});
  EXPECT_EQ(network.held.size(), 1u);
}

TEST_F(AreaConnectivityGraphTest, AnsweredCentreRequestBecomesItsPage) {
  const AreaMapBuilder map("a-b");
  const PhotoTarget& a = map.Photo('a');
  map.ServeCentre(&network_, config_, a.longitude, a.latitude, map.PageOf('a'));
  graph_.Update(CameraAt(a), nullptr, &network_);
  EXPECT_EQ(graph_.Query(a), kInGraph);  // answered, the target inside its bounds
  PhotoTarget stranger = a;
  stranger.id = AreaMapBuilder::Id('z');
  EXPECT_EQ(graph_.Query(stranger), kNotInGraph);
  EXPECT_TRUE(graph_.pages().empty());
  graph_.Update(CameraAt(a), nullptr, &network_);
  EXPECT_EQ(graph_.centre_request(), nullptr);
  ASSERT_EQ(Keys(graph_), std::vector<std::string>{"page.0.0"});
  EXPECT_EQ(graph_.pages().at("page.0.0").request->state, kRequestAnswered);
  EXPECT_EQ(graph_.Query(a), kInGraph);
  EXPECT_EQ(graph_.Query(stranger), kNotInGraph);
  std::vector<RailVertex> rails;
  EXPECT_FALSE(graph_.GetRails(a.id, &rails));
  EXPECT_EQ(Ids(rails), std::vector<std::string>{"b"});
  EXPECT_EQ(rails[0].Target().longitude, map.Photo('b').longitude);
}

// Three pages of one photo each: b's page names the pages of a and c; b links only to a.
TEST_F(AreaConnectivityGraphTest, TraversalFetchesOnlyMarkedPagesAndDropsTheRest) {
  AreaMapOptions options;
  options.page_columns = 2;
  const AreaMapBuilder map("a-b c", options);
  ASSERT_EQ(map.PageKeys(), (std::vector<std::string>{"page.0.0", "page.1.0", "page.2.0"}));
  LoadAround(map, 'b');
  const ViewCamera camera = CameraAt(map.Photo('b'));
  // The start page is visited; the pages of its tokens are made and, unmarked, dropped again.
  graph_.Update(camera, nullptr, &network_);
  EXPECT_EQ(Keys(graph_), std::vector<std::string>{"page.1.0"});
  std::vector<RailVertex> rails;
  EXPECT_TRUE(graph_.GetRails(map.Photo('b').id, &rails));  // a's page is not loaded
  EXPECT_TRUE(rails.empty());
  graph_.Update(camera, nullptr, &network_);
  EXPECT_EQ(Keys(graph_), (std::vector<std::string>{"page.0.0", "page.1.0"}));
  const std::vector<std::string> urls = network_.requested_urls();
  EXPECT_EQ(Count(urls, TokenUrl("page.0.0")), 1);
  EXPECT_EQ(Count(urls, TokenUrl("page.2.0")), 0);
  rails.clear();
  EXPECT_FALSE(graph_.GetRails(map.Photo('b').id, &rails));
  EXPECT_EQ(Ids(rails), std::vector<std::string>{"a"});
  // The neighbour's page is kept while rails keep asking for it, and fetched only once.
  graph_.Update(camera, nullptr, &network_);
  EXPECT_EQ(Keys(graph_), (std::vector<std::string>{"page.0.0", "page.1.0"}));
  // Not asked for since the last traversal: forgotten.
  graph_.Update(camera, nullptr, &network_);
  EXPECT_EQ(Keys(graph_), std::vector<std::string>{"page.1.0"});
  EXPECT_EQ(Count(network_.requested_urls(), TokenUrl("page.0.0")), 1);
}

TEST_F(AreaConnectivityGraphTest, FailedPageIsNeverFetchedAgain) {
  AreaMapOptions options;
  options.page_columns = 2;
  const AreaMapBuilder map("a-b", options);
  LoadAround(map, 'b');
  network_.SetResponse(TokenUrl("page.0.0"), "not a page");
  const ViewCamera camera = CameraAt(map.Photo('b'));
  for (int i = 0; i < 4; ++i) {
    std::vector<RailVertex> rails;
    EXPECT_TRUE(graph_.GetRails(map.Photo('b').id, &rails));
    graph_.Update(camera, nullptr, &network_);
    ASSERT_EQ(Keys(graph_), (std::vector<std::string>{"page.0.0", "page.1.0"}));
    EXPECT_EQ(graph_.pages().at("page.0.0").request->state, kRequestFailed);
  }
  EXPECT_EQ(Count(network_.requested_urls(), TokenUrl("page.0.0")), 1);
  // A failed page answers nothing and keeps nothing pending.
  EXPECT_EQ(graph_.Query(map.Photo('a')), kNotInGraph);
}

TEST_F(AreaConnectivityGraphTest, CameraOutsideEveryPageForgetsThem) {
  const AreaMapBuilder map("a-b");
  LoadAround(map, 'a');
  graph_.Update(CameraAt(0, 0), nullptr, &network_);
  EXPECT_TRUE(graph_.pages().empty());
  ASSERT_NE(graph_.centre_request(), nullptr);
  EXPECT_EQ(graph_.centre_request()->GetUrl(), BuildAreaConnectivityUrl(config_, 0.0, 0.0));
  graph_.Clear();
  EXPECT_EQ(graph_.centre_request(), nullptr);
  EXPECT_EQ(graph_.Query(map.Photo('a')), kNotKnownYet);
}

TEST_F(AreaConnectivityGraphTest, QueryAnswers) {
  EXPECT_EQ(graph_.Query(PhotoTarget()), kNotKnownYet);  // no pages, no centre request
  const AreaMapBuilder map("a-b");
  LoadAround(map, 'a');
  EXPECT_EQ(graph_.Query(map.Photo('b')), kInGraph);
  PhotoTarget inside = map.Photo('a');
  inside.id = AreaMapBuilder::Id('q');
  EXPECT_EQ(graph_.Query(inside), kNotInGraph);
  PhotoTarget outside = inside;
  outside.longitude += 1;
  EXPECT_EQ(graph_.Query(outside), kNotInGraph);  // no page in flight holds it
}

TEST_F(AreaConnectivityGraphTest, NeighbourNumbersPastTheVertexListAreSkipped) {
  const AreaMapBuilder map("a-b");
  geo_photo_service::AreaConnectivityResponse page = map.Page(map.PageOf('a'));
  auto* a = page.mutable_graph()->mutable_vertices(0);
  a->clear_neighbor_indices();
  for (const uint32_t m : {2u, 1u, 0xffffffffu, 1u}) a->add_neighbor_indices(m);
  const PhotoTarget& at = map.Photo('a');
  network_.SetResponse(BuildAreaConnectivityUrl(config_, at.longitude, at.latitude),
                       page.SerializeAsString());
  graph_.Update(CameraAt(at), nullptr, &network_);
  graph_.Update(CameraAt(at), nullptr, &network_);
  std::vector<RailVertex> rails;
  EXPECT_FALSE(graph_.GetRails(at.id, &rails));
  EXPECT_EQ(Ids(rails), std::vector<std::string>{"b"});  // listed twice, one rail
}

// A vertex that lists each neighbour thousands of times, inside its page and outside it (a
// small answer whose rails once cost memory with the square of its size): each neighbour is
// one rail, a reference into its page.
TEST_F(AreaConnectivityGraphTest, RepeatedNeighboursAreOneRailEach) {
  AreaMapOptions options;
  options.page_columns = 4;
  options.neighbour_repeats = 5000;
  const AreaMapBuilder map("b-a-c", options);
  ASSERT_EQ(map.PageOf('a'), map.PageOf('b'));
  ASSERT_NE(map.PageOf('a'), map.PageOf('c'));
  LoadAround(map, 'a');
  std::vector<RailVertex> rails;
  EXPECT_TRUE(graph_.GetRails(map.Photo('a').id, &rails));  // c's page is not loaded yet
  EXPECT_EQ(Ids(rails), std::vector<std::string>{"b"});
  graph_.Update(CameraAt(map.Photo('a')), nullptr, &network_);
  ASSERT_EQ(graph_.pages().size(), 2u);
  rails.clear();
  EXPECT_FALSE(graph_.GetRails(map.Photo('a').id, &rails));
  EXPECT_EQ(Ids(rails), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(rails[1].page, graph_.pages().at(map.PageOf('c')).request.get());
}

// o links to p, q, r and s, placed by angle from east (counter-clockwise) and distance.
TEST_F(AreaConnectivityGraphTest, FindRailTargetPrefersNearBeforeAligned) {
  AreaMapBuilder map("p-o-q\n  |\n  r\n  |\n  s");
  const PhotoTarget o = map.Photo('o');
  const double latitude = o.latitude * kDegreesToRadians;
  const auto place = [&](char name, double degrees, double metres) {
    const double angle = degrees * kDegreesToRadians;
    map.Place(name,
              o.longitude + EquatorDegrees(metres * std::cos(angle)) / std::cos(latitude),
              o.latitude + EquatorDegrees(metres * std::sin(angle)));
  };
  struct Case {
    double degrees[4];  // p, q, r, s
    double metres[4];
    const char* expected;
  };
  const Case cases[] = {
      {{5, 30, 180, 270}, {20, 10, 5, 5}, "p"},      // 5 degrees wins though farther
      {{30, 5, 180, 270}, {10, 20, 5, 5}, "q"},
      {{8, 5, 180, 270}, {20, 10, 5, 5}, "q"},       // both near: the nearer
      {{30, 50, 180, 270}, {10, 20, 5, 5}, "p"},     // none near: the best aligned
      {{70, 100, 180, 270}, {10, 20, 5, 5}, ""},     // none within 60 degrees
      {{-5, 30, 180, 270}, {20, 10, 5, 5}, "p"},
  };
  for (const Case& c : cases) {
    const char names[] = {'p', 'q', 'r', 's'};
    for (int i = 0; i < 4; ++i) place(names[i], c.degrees[i], c.metres[i]);
    FakeNetworkService network;
    AreaConnectivityGraph graph(&holder_);
    map.ServeCentre(&network, config_, o.longitude, o.latitude, map.PageOf('o'));
    graph.Update(CameraAt(o), nullptr, &network);
    graph.Update(CameraAt(o), nullptr, &network);
    const double lng = o.longitude * kDegreesToRadians;
    const Vector3d east = {-std::sin(lng), std::cos(lng), 0};
    const PhotoTarget found = graph.FindRailTarget(o, Scale(east, 7));
    EXPECT_EQ(found.id.GetId(), c.expected) << c.expected;
    if (*c.expected == '\0') {
      EXPECT_TRUE(found.id.IsEmpty());
      EXPECT_EQ(found.altitude, -kEarthRadiusMeters);
    }
    EXPECT_TRUE(graph.FindRailTarget(o, Vector3d()).id.IsEmpty());  // no direction
  }
}

// Hostile pages that all list one photo x as their own, linked to kNeighbours photos outside
// them (the same photos in every page, or other photos in each page), and that name every
// page with a token. One GetRails once looked every listed neighbour up in every page, pages x
// neighbours x pages (the first case: 24 million lookups); now each neighbour is looked up
// once, and the graph keeps at most kMaxAreaPages pages.
TEST_F(AreaConnectivityGraphTest, RailLookupsDoNotMultiplyPagesByNeighbours) {
  constexpr int kPages = 200;
  constexpr int kNeighbours = 200;
  const auto area = [](int i) { return RowPage(11, i); };
  // Neighbour j lies in the middle of page 1 + j % (kPages - 1); x in the middle of page 0.
  const auto middle = [&area](int i) { return Middle(area(i)); };
  const auto [x, y] = middle(0);
  std::vector<uint32_t> neighbours(kNeighbours);
  std::iota(neighbours.begin(), neighbours.end(), 1u);
  for (const bool shared : {true, false}) {
    FakeNetworkService network;
    AreaConnectivityGraph graph(&holder_);
    for (int i = 0; i < kPages; ++i) {
      const std::string key = "p" + std::to_string(i);
      auto page = PageOwningX(key, area(i), x, y, neighbours);
      for (int j = 0; j < kNeighbours; ++j) {
        const auto [longitude, latitude] = middle(1 + j % (kPages - 1));
        const std::string id = "n" + (shared ? "" : std::to_string(i) + ".") + std::to_string(j);
        AddPageVertex(&page, id, longitude, latitude, {});
      }
      for (int k = 1; k < kPages; ++k) AddPageToken(&page, "p" + std::to_string(k), area(k));
      const std::string bytes = page.SerializeAsString();
      network.SetResponse(TokenUrl(key), bytes);
      if (i == 0) network.SetResponse(BuildAreaConnectivityUrl(config_, x, y), bytes);
    }
    const ViewCamera camera = CameraAt(x, y);
    graph.Update(camera, nullptr, &network);
    graph.Update(camera, nullptr, &network);
    ASSERT_EQ(Keys(graph), std::vector<std::string>{"p0"});
    std::vector<RailVertex> rails;
    EXPECT_TRUE(graph.GetRails(AreaMapBuilder::Id('x'), &rails));  // marks the other pages
    graph.Update(camera, nullptr, &network);                       // and fetches them
    EXPECT_LE(graph.pages().size(), static_cast<size_t>(kMaxAreaPages)) << shared;
    const uint64_t start = AreaLookupCounter();
    EXPECT_TRUE(graph.GetRails(AreaMapBuilder::Id('x'), &rails));  // no page holds a neighbour
    const uint64_t lookups = AreaLookupCounter() - start;
    EXPECT_TRUE(rails.empty());
    EXPECT_LE(lookups, uint64_t{32} * kPages * kNeighbours) << shared;
  }
}

// Pages that name each other, each answer padded with empty unknown fields (which the count of
// objects takes for strings or messages) to an eighth of the graph's object budget. Every page
// is fetched at once, as without a budget, and the answers that do not fit the budget are
// refused before they are parsed: seven are taken (without the budget, all fifteen, about
// twice it), the page around the camera outside it. What the pages held is given back when
// they go.
TEST_F(AreaConnectivityGraphTest, AnswersHeldStayWithinTheObjectBudget) {
  constexpr int kPages = 16;
  constexpr int64_t kPadding = kMaxAreaGraphObjects / 8;
  const auto area = [](int i) { return RowPage(13, i); };
  const auto middle = [&area](int i) { return Middle(area(i)); };
  const auto [x, y] = middle(0);
  std::vector<uint32_t> neighbours(kPages - 1);
  std::iota(neighbours.begin(), neighbours.end(), 1u);
  std::string padding;
  // Field 100, length-delimited, empty.
  for (int64_t k = 0; k < kPadding; ++k) padding.append("\xa2\x06\x00", 3);
  std::map<std::string, std::string> answers;  // by URL
  for (int i = 0; i < kPages; ++i) {
    const std::string key = "p" + std::to_string(i);
    auto page = PageOwningX(key, area(i), x, y, neighbours);
    for (int j = 1; j < kPages; ++j) {
      const auto [longitude, latitude] = middle(j);
      AddPageVertex(&page, "n" + std::to_string(j), longitude, latitude, {});
      AddPageToken(&page, "p" + std::to_string(j), area(j));
    }
    answers[TokenUrl(key)] = page.SerializeAsString() + padding;
    if (i == 0) answers[BuildAreaConnectivityUrl(config_, x, y)] = answers[TokenUrl(key)];
  }
  testing::HoldingNetworkService network;
  const auto answerHeld = [&] {
    for (const auto& container : network.held) {
      const std::string& bytes = answers.at(container->GetUrl());
      container->OnRequestScheduled();
      container->OnSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    network.held.clear();
  };
  const ViewCamera camera = CameraAt(x, y);
  graph_.Update(camera, nullptr, &network);
  answerHeld();
  graph_.Update(camera, nullptr, &network);
  ASSERT_EQ(Keys(graph_), std::vector<std::string>{"p0"});
  EXPECT_EQ(graph_.objects_held(), 0);  // the page around the camera

  std::vector<RailVertex> rails;
  graph_.GetRails(AreaMapBuilder::Id('x'), &rails);  // wants every page
  graph_.Update(camera, nullptr, &network);
  EXPECT_EQ(network.held.size(), static_cast<size_t>(kPages - 1));
  answerHeld();
  int answered = 0;
  int64_t objects = 0;
  for (const auto& [key, page] : graph_.pages()) {
    if (key == "p0" || page.request->state != kRequestAnswered) continue;
    ++answered;
    objects += page.request->objects;
  }
  EXPECT_EQ(answered, 7);
  EXPECT_EQ(graph_.objects_held(), objects);
  EXPECT_LE(objects, kMaxAreaGraphObjects);
  graph_.Clear();
  EXPECT_EQ(graph_.objects_held(), 0);
}

// One page whose photo x links to n photos outside it, photo j in the area of token j alone:
// each neighbour finds its token through the index of the token areas, a few of its nodes,
// not through a scan of the tokens (n^2 / 2 area tests).
TEST_F(AreaConnectivityGraphTest, OutsideNeighboursFindTheirTokensThroughTheIndex) {
  constexpr int kNeighbours = 2000;
  const auto area = [](int j) -> PageBounds {
    const double west = 12 + j * 1e-3;
    return {west, 48, west + 5e-4, 48 + 5e-4};
  };
  geo_photo_service::AreaConnectivityResponse page;
  page.set_token("p");
  SetRectangle(page.mutable_area(), {11, 48, 11 + 5e-4, 48 + 5e-4});
  page.set_owned_vertex_count(1);
  std::vector<uint32_t> neighbours(kNeighbours);
  std::iota(neighbours.begin(), neighbours.end(), 1u);
  const double x = 11 + 2.5e-4, y = 48 + 2.5e-4;
  AddPageVertex(&page, "x", x, y, neighbours);
  for (int j = 0; j < kNeighbours; ++j) {
    const PageBounds a = area(j);
    AddPageVertex(&page, "n" + std::to_string(j), (a[0] + a[2]) / 2, (a[1] + a[3]) / 2, {});
    AddPageToken(&page, "t" + std::to_string(j), a);
  }
  network_.SetResponse(BuildAreaConnectivityUrl(config_, x, y), page.SerializeAsString());
  graph_.Update(CameraAt(x, y), nullptr, &network_);
  graph_.Update(CameraAt(x, y), nullptr, &network_);
  ASSERT_EQ(Keys(graph_), std::vector<std::string>{"p"});
  std::vector<RailVertex> rails;
  const uint64_t start = AreaLookupCounter();
  EXPECT_TRUE(graph_.GetRails(AreaMapBuilder::Id('x'), &rails));
  const uint64_t lookups = AreaLookupCounter() - start;
  EXPECT_TRUE(rails.empty());
  EXPECT_LE(lookups, uint64_t{32} * kNeighbours);
  // The neighbours' tokens were marked: the next traversal fetches their pages.
  graph_.Update(CameraAt(x, y), nullptr, &network_);
  EXPECT_EQ(Count(network_.requested_urls(), TokenUrl("t0")), 1);
  EXPECT_EQ(Count(network_.requested_urls(), TokenUrl("t1")), 1);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
