// Test helper: routes over small drawn road networks described whole, and the golden text of
// a described response.
//
//   FixtureNetwork fixture(roadnet::ParseAsciiMap({"A--B--C"}, 100, &at));
//   DescribedRoute route = DescribeFixtureRoute(&fixture, {{fixture.Between(a, b), ...}});
//   std::string text = GoldenText(route);
//
// The network is tiled into one stored dataset in a temporary directory, removed with the
// fixture. Fixture failures abort (a fixture that cannot be written is a broken test).
// Test-only; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_FIXTURE_ROUTES_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_FIXTURE_ROUTES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/search/road_graph_search.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"
#include "proto/client/zud_directions.pb.h"
#include "proto/routing/routile.pb.h"

namespace zud {

// The directed segment of `network` from intersection `from` to `to` (a road between them).
int SegmentBetween(const roadnet::RoadNetwork& network, int from, int to);

class FixtureNetwork {
 public:
  // Tiles `network` at level 12 into a new store; `adjust` (may be null) edits each tiled
  // cell before it is stored (country units, flags).
  explicit FixtureNetwork(roadnet::RoadNetwork network,
                          void (*adjust)(corvid::RoutilesForCell* cell) = nullptr);

  // A fresh road graph over the store.
  std::unique_ptr<RoadGraph> OpenGraph() const;
  // Stores `config` as the dataset's describer configuration (for graphs opened after).
  void SetDescriberConfig(const corvid::PDataDescriberConfig& config);
  int Between(int from, int to) const { return SegmentBetween(network_, from, to); }
  // The stored id of a network segment.
  RoadSegmentId Id(int segment) const;
  // A leg over network segments from `start` along the first to `end` along the last.
  SearchLegResult Leg(const std::vector<int>& segments, double start = 0.0,
                      double end = 1.0) const;

  const roadnet::RoadNetwork& network() const { return network_; }

 private:
  roadnet::RoadNetwork network_;
  // The store's directory goes with it.
  TestStore store_;
  std::map<int, RoadSegmentId> ids_;
};

// What DescribeFixtureRoute asks of the describer.
struct DescribeOptions {
  int32_t units_mode = 0;
  std::string language = "en";
  // Addresses of the waypoints after the first, one per leg; none when empty.
  std::vector<std::string> destinations;
  // The one candidate location (degrees) of the last stop; none when unset.
  std::optional<std::pair<double, double>> last_stop_location;
};

struct DescribedRoute {
  int32_t status = 0;
  directions::VelkinDirectionsResponseProto response;
  // The full markup of every step in response order (empty for a step without a phrase).
  std::vector<std::string> markups;
};

// One route of the legs, each leg closed at its own stop, described with a fixed clock.
DescribedRoute DescribeFixtureRoute(const FixtureNetwork& fixture,
                                    const std::vector<SearchLegResult>& legs,
                                    const DescribeOptions& options = DescribeOptions());

// The response as text: per trip its summary, notices and countries; per path and step its
// fields, markup, plain and spoken text, notices and cues.
std::string GoldenText(const DescribedRoute& route);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_FIXTURE_ROUTES_H_
