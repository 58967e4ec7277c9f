#include "imagery/viewer/render/rail_set.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/render/service_urls.h"
#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/panorama_fixture.h"
#include "testing/allocation_meter.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::AreaMapBuilder;
using testing::AreaMapOptions;
using Edges = std::vector<std::pair<int32_t, int32_t>>;

class RailSetTest : public ::testing::Test {
 protected:
  // Loads the page around `photo` into the graph (the centre request, then its adoption).
  void Load(const AreaMapBuilder& map, char photo) {
    const PhotoTarget& at = map.Photo(photo);
    map.ServePages(&network_, config_);
    map.ServeCentre(&network_, config_, at.longitude, at.latitude, map.PageOf(photo));
    lumo_shared::geom::Camera message;
    message.mutable_location()->set_lng_degrees(at.longitude);
    message.mutable_location()->set_lat_degrees(at.latitude);
    for (int i = 0; i < 2; ++i) graph_.Update(ViewCamera(message), nullptr, &network_);
    ASSERT_EQ(graph_.pages().size(), 1u);
  }
  static std::string Order(const RailSet& rails) {
    std::string order;
    for (const PhotoTarget& vertex : rails.vertices) order += vertex.id.GetId();
    return order;
  }

  api::ServicesConfig config_ = testing::TestServicesConfig();
  const api::ServicesConfig* holder_ = &config_;
  testing::FakeNetworkService network_;
  AreaConnectivityGraph graph_{&holder_};
  RailSet rails_{&graph_};
};

TEST_F(RailSetTest, LineGeometryStartsWithTheUnitDisc) {
  const LineGeometry& geometry = rails_.geometry;
  EXPECT_EQ(geometry.height, 2.8);
  EXPECT_EQ(geometry.discBuffer, nullptr);
  EXPECT_EQ(geometry.stripBuffer, nullptr);
  ASSERT_EQ(geometry.discVertices.size(), 66u * 3);
  EXPECT_EQ(geometry.discVertices[2], 1.0f);
  for (int i = 0; i <= 64; ++i) {
    const float* rim = &geometry.discVertices[3 * (i + 1)];
    EXPECT_NEAR(rim[0], std::cos(2 * kPi * i / 64), 1e-7) << i;
    EXPECT_NEAR(rim[1], std::sin(2 * kPi * i / 64), 1e-7) << i;
    EXPECT_EQ(rim[2], 0.0f);
  }
}

TEST_F(RailSetTest, EmptySetCoversEverything) {
  EXPECT_EQ(rails_.maxVertices, 20);
  EXPECT_FALSE(rails_.complete);
  for (const PhotoTarget& target : {PhotoTarget(), AreaMapBuilder("a").Photo('a')}) {
    EXPECT_TRUE(rails_.CoversTarget(target));
    EXPECT_TRUE(rails_.ContainsPhoto(target));
  }
}

// Every vertex lists each neighbour thousands of times: the rails are gathered as without the
// repeats, and each rail between two gathered photos is one edge.
TEST_F(RailSetTest, RepeatedNeighboursMakeOneEdgeEach) {
  AreaMapOptions options;
  options.neighbour_repeats = 5000;
  const AreaMapBuilder map("a-b--c", options);
  Load(map, 'b');
  rails_.SetAnchor(map.Photo('b'));
  EXPECT_EQ(Order(rails_), "bac");
  EXPECT_TRUE(rails_.complete);
  EXPECT_EQ(rails_.geometry.edges, (Edges{{0, 1}, {0, 2}, {1, 0}, {2, 0}}));
}

// The shape of a small hostile answer: a has one neighbour b, with an id of n bytes, listed n
// times. Gathering and drawing the rails holds a small multiple of the answer, not n copies
// of the id (n^2 bytes: 16 MB here, once at every step).
TEST_F(RailSetTest, LongIdListedManyTimesCostsAboutTheAnswer) {
  constexpr int kIdBytes = 4000;
  AreaMapOptions options;
  options.neighbour_repeats = kIdBytes;
  const AreaMapBuilder map("a-b", options);
  geo_photo_service::AreaConnectivityResponse page = map.Page(map.PageOf('a'));
  const std::string longId(kIdBytes, 'b');
  for (auto& vertex : *page.mutable_graph()->mutable_vertices()) {
    auto* key = vertex.mutable_target()->mutable_image_key();
    if (key->id() == "b") key->set_id(longId);
  }
  const std::string answer = page.SerializeAsString();
  const PhotoTarget& a = map.Photo('a');
  network_.SetResponse(BuildAreaConnectivityUrl(config_, a.longitude, a.latitude), answer);
  lumo_shared::geom::Camera message;
  message.mutable_location()->set_lng_degrees(a.longitude);
  message.mutable_location()->set_lat_degrees(a.latitude);
  for (int i = 0; i < 2; ++i) graph_.Update(ViewCamera(message), nullptr, &network_);
  ASSERT_EQ(graph_.pages().size(), 1u);

  int64_t peak = 0;
  {
    const zud::AllocationMeter meter;
    rails_.SetAnchor(a);
    peak = meter.peak();
  }
  ASSERT_EQ(rails_.vertices.size(), 2u);
  EXPECT_EQ(rails_.vertices[1].id.GetId(), longId);
  EXPECT_EQ(rails_.geometry.edges, (Edges{{0, 1}, {1, 0}}));
  EXPECT_LT(peak, 8 * static_cast<int64_t>(answer.size())) << answer.size();
}

TEST_F(RailSetTest, CollectStopsAtMaxVerticesInPathOrder) {
  // Links of unequal lengths, so that no two path distances tie; "x" hangs far off "a".
  const AreaMapBuilder map("x-------a-b-c--d-e");
  Load(map, 'a');
  rails_.maxVertices = 3;
  rails_.Collect(map.Photo('c'));
  EXPECT_EQ(Order(rails_), "cbd");
  EXPECT_TRUE(rails_.complete);
  rails_.maxVertices = 4;
  rails_.Collect(map.Photo('a'));
  EXPECT_EQ(Order(rails_), "abcd");
  rails_.maxVertices = 20;
  rails_.Collect(map.Photo('a'));
  EXPECT_EQ(Order(rails_), "abcdxe");
  EXPECT_EQ(rails_.vertexNumbers.at(AreaMapBuilder::Id('x')), 4);
}

TEST_F(RailSetTest, LonePhotoLeavesNoVertices) {
  const AreaMapBuilder map("a-b c");
  Load(map, 'a');
  rails_.Collect(map.Photo('c'));
  EXPECT_TRUE(rails_.vertices.empty());
  EXPECT_EQ(rails_.vertexNumbers.size(), 1u);
  EXPECT_TRUE(rails_.complete);
  // Nothing gathered: still covered, but no longer "contained".
  EXPECT_TRUE(rails_.CoversTarget(map.Photo('a')));
  EXPECT_FALSE(rails_.ContainsPhoto(map.Photo('a')));
}

TEST_F(RailSetTest, SetAnchorLinksOnlyCollectedTargets) {
  const AreaMapBuilder map("a-b---c-d\n|\ne");
  Load(map, 'a');
  rails_.maxVertices = 3;
  rails_.SetAnchor(map.Photo('b'));
  ASSERT_EQ(Order(rails_), "bac");
  EXPECT_EQ(rails_.geometry.edges, (Edges{{0, 1}, {0, 2}, {1, 0}, {2, 0}}));
  ASSERT_EQ(rails_.geometry.vertices.size(), 3u);
  const PhotoTarget& c = map.Photo('c');
  EXPECT_EQ(rails_.geometry.vertices[2], (std::array<double, 3>{c.longitude, c.latitude, 0}));
  // Covered: gathered targets; not covered: a known photo of the loaded page left out.
  EXPECT_TRUE(rails_.ContainsPhoto(c));
  EXPECT_FALSE(rails_.ContainsPhoto(map.Photo('d')));
  EXPECT_TRUE(rails_.CoversTarget(c));
  EXPECT_FALSE(rails_.CoversTarget(map.Photo('d')));
  // An invalid anchor changes nothing, and neither does a target without position.
  PhotoTarget unset = map.Photo('d');
  unset.altitude = -kEarthRadiusMeters;
  for (const PhotoTarget& invalid : {PhotoTarget(), unset}) {
    rails_.SetAnchor(invalid);
    EXPECT_EQ(Order(rails_), "bac");
    EXPECT_EQ(rails_.geometry.edges.size(), 4u);
  }
  // A new valid anchor rebuilds from scratch.
  rails_.SetAnchor(map.Photo('d'));
  EXPECT_EQ(Order(rails_), "dcb");
  EXPECT_EQ(rails_.geometry.edges, (Edges{{0, 1}, {1, 2}, {1, 0}, {2, 1}}));
}

TEST_F(RailSetTest, RailsIntoAnUnloadedPageLeaveTheSetIncomplete) {
  AreaMapOptions options;
  options.page_columns = 2;
  const AreaMapBuilder map("a-b", options);
  Load(map, 'b');
  rails_.Collect(map.Photo('b'));
  EXPECT_TRUE(rails_.vertices.empty());
  EXPECT_FALSE(rails_.complete);
  EXPECT_TRUE(rails_.ContainsPhoto(map.Photo('a')));
  EXPECT_TRUE(rails_.CoversTarget(map.Photo('a')));
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
