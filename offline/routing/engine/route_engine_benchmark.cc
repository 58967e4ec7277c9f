// Directions end to end on a generated grid of about 10^5 directed segments (level-12 tiles
// with spatial indexes, a fake waypoint lookup): time per request, split by the statistics
// fields the engine fills (milliseconds per request for the waypoint lookup, graph and tile
// loading, matching, search, describing and release) with the labels settled per request.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "offline/routing/engine/route_engine.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/engine/testing/own_position_lookup.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 3;


struct Fixture {
  TestStore store;
  roadnet::RoadNetwork network;
  std::vector<zud::directions::VelkinDirectionsRequestProto> requests;

  Fixture() {
    network = roadnet::MakeGrid(158, 1000, 5);  // 4 x 158^2 ~ 10^5 directed segments
    roadnet::TileOptions options;
    options.spatial_index = true;
    for (const auto& cell : roadnet::TileNetwork(network, kLevel, kVersion, options)) {
      store.AddTile(cell.cell, kVersion, 1);
    }
    store.AddDataset(kVersion, kLevel, 1);
    std::mt19937 random(2);
    for (int k = 0; k < 32; ++k) {
      zud::directions::VelkinDirectionsRequestProto request;
      auto* d = request.mutable_directions_request();
      d->mutable_options()->mutable_travel_mode_options()->set_travel_mode(
          static_cast<lumo_velkin::directions::TravelMode>(0));
      for (int w = 0; w < 2; ++w) {
        const roadnet::Road& road = network.roads[random() % network.roads.size()];
        const auto& a = network.intersections[road.from];
        const auto& b = network.intersections[road.to];
        auto* lat_lng = d->add_waypoints()->mutable_lat_lng();
        lat_lng->set_lat_degrees((a.lat5 + b.lat5) * 0.5e-5 + 0.00002);
        lat_lng->set_lng_degrees((a.lng5 + b.lng5) * 0.5e-5 + 0.00002);
      }
      requests.push_back(request);
    }
  }
};

void BM_Directions(benchmark::State& state) {
  static Fixture* fixture = new Fixture();
  OwnPositionLookup lookup;
  lumo_zud_offline::routing::GetDirectionsStatsProto stats, sum;
  int64_t requests = 0, routes = 0;
  size_t q = 0;
  for (auto _ : state) {
    RouteEngine engine(
        [](std::unique_ptr<RoadGraph>* out) {
          *out = std::make_unique<RoadGraph>(fixture->store.dir(), fixture->store.index());
          return Status();
        },
        nullptr);
    zud::directions::VelkinDirectionsResponseProto response;
    benchmark::DoNotOptimize(engine.GetDirections(
        &lookup, {}, fixture->requests[q++ % fixture->requests.size()], &response, &stats));
    routes += response.directions_response().directions().status() == 0;
    sum.set_waypoint_resolution_ms(sum.waypoint_resolution_ms() + stats.waypoint_resolution_ms());
    sum.set_graph_open_ms(sum.graph_open_ms() + stats.graph_open_ms());
    sum.set_search_setup_ms(sum.search_setup_ms() + stats.search_setup_ms());
    sum.set_search_run_ms(sum.search_run_ms() + stats.search_run_ms());
    sum.set_describe_ms(sum.describe_ms() + stats.describe_ms());
    sum.set_routing_ms(sum.routing_ms() + stats.routing_ms());
    sum.set_search_stat_3(sum.search_stat_3() + stats.search_stat_3());
    sum.set_graph_stat_10(sum.graph_stat_10() + stats.graph_stat_10());
    ++requests;
  }
  const double n = static_cast<double>(requests);
  state.counters["lookup_ms"] = static_cast<double>(sum.waypoint_resolution_ms()) / n;
  state.counters["graph_ms"] = static_cast<double>(sum.graph_open_ms()) / n;
  state.counters["match_ms"] = static_cast<double>(sum.search_setup_ms()) / n;
  state.counters["search_ms"] = static_cast<double>(sum.search_run_ms()) / n;
  state.counters["describe_ms"] = static_cast<double>(sum.describe_ms()) / n;
  state.counters["release_ms"] = static_cast<double>(sum.routing_ms()) / n;
  state.counters["settled"] = static_cast<double>(sum.search_stat_3()) / n;
  state.counters["tiles"] = static_cast<double>(sum.graph_stat_10()) / n;
  state.counters["routes"] = static_cast<double>(routes) / n;
}
BENCHMARK(BM_Directions)->Iterations(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zud
