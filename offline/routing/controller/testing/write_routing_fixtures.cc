// routing_fixture_writer DIR: writes what the Java routing tests and the demo hand to
// the routing natives, all made by our own writers from one generated grid over 24 tiles
// (level 12, dataset version 1, block threshold 1000, cost scale 10):
//   resource-N.download / .verification / .id   the downloaded routing resources and their
//                                                 serialized identifiers (all of region "region-0")
//   route-N.request / route-N.txt   a directions request between two points near roads in tiles
//                                   apart and the best route's duration in seconds: the oracle's
//                                   cost over the dataset's cost scale ("none" omitted)
//   snap-N.tile / snap-N.expected / snap-N.txt   a plain downloaded snap tile of cell N, the
//                                   snap tile it holds, and "x y" of its middle on the level-15 grid
//   routing-N.tile                  a plain downloaded routing tile of cell N, for every cell
// The costs come from route_oracle.py (its path is built in); the candidates of each point come from the waypoint matcher over
// a store of the same grid written under DIR/oracle.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "offline/routing/engine/route_engine.h"
#include "offline/routing/matcher/waypoint_matcher.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/routing_data_store.h"
#include "offline/routing/testing/road_network.h"
#include "proto/client/zud_directions.pb.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 1;
constexpr int32_t kCostScale = 10;

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string Run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output.substr(0, output.find('\n'));
}

// The grid's tiling: the block threshold and the cost scale of a real dataset (durations are
// costs divided by the scale), one block per tile, with the matcher's spatial index.
roadnet::TileOptions Options() {
  roadnet::TileOptions options;
  options.spatial_index = true;
  options.block_threshold = 1000;
  options.cost_scale = kCostScale;
  return options;
}

corvid::RoutileDatasetMetadata Metadata() {
  return roadnet::DatasetMetadata(kLevel, kVersion, Options());
}

struct Oracle {
  std::string dir;
  std::string script;
  roadnet::TileOptions options;
  std::shared_ptr<RoadGraphIndex> index;
  std::map<RoadSegmentId, int> network_ids;

  bool Open(const roadnet::RoadNetwork& network) {
    RoadGraphIndexOwner owner;
    owner.metadata_directory = owner.data_directory = dir;
    RoutingDataStore store(dir, true, &owner);
    // Requests see only tiles listed in a region.
    if (!store.BeginTransaction().ok()) return false;
    for (const auto& cell : roadnet::TileNetwork(network, kLevel, kVersion, options)) {
      if (!store.BuildTile(cell.key, cell.cell, 0).ok() ||
          !store.index()->AddRegionToCellEntry("oracle", cell.key).ok()) {
        return false;
      }
      const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), 0);
      for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
        network_ids[MakeRoadSegmentId(key, i)] = cell.segment_ids[i];
      }
    }
    if (!store.index()->PutDataset(Metadata()).ok() ||
        !store.CommitTransaction().ok() || !OpenRoadGraphIndex(&owner, &index).ok()) {
      return false;
    }
    return WriteFile(dir + "/edges.txt", roadnet::EdgeList(network));
  }
  // The matcher's candidates of a point as oracle points "s<id>:<fraction>".
  std::string Points(double lat, double lng) {
    RoadGraph graph(dir, index);
    std::vector<LocationList> lists = {{MakeWaypointLocationRecord(lat, lng)}};
    const StatusOr<bool> found = graph.LoadTilesForWaypoints(&lists);
    if (!found.ok() || !found.value()) return "";
    WaypointMatcher matcher(&graph);
    std::string out;
    for (const SearchCandidate& candidate : matcher.Match(lists[0])) {
      char text[64];
      std::snprintf(text, sizeof(text), "s%d:%.17g", network_ids.at(candidate.segments[0]),
                    candidate.fraction);
      out += (out.empty() ? "" : ",") + std::string(text);
    }
    return out;
  }
  std::string Cost(double lat0, double lng0, double lat1, double lng1) {
    const std::string from = Points(lat0, lng0);
    const std::string to = Points(lat1, lng1);
    if (from.empty() || to.empty()) return "none";
    return Run("/usr/bin/python3 " + script + " cost " + dir + "/edges.txt " + from + " " + to);
  }
};

std::string Request(double lat0, double lng0, double lat1, double lng1) {
  zud::directions::VelkinDirectionsRequestProto request;
  auto* d = request.mutable_directions_request();
  d->mutable_options()->mutable_travel_mode_options()->set_travel_mode(
      static_cast<lumo_velkin::directions::TravelMode>(0));
  for (auto [lat, lng] : {std::pair{lat0, lng0}, std::pair{lat1, lng1}}) {
    auto* lat_lng = d->add_waypoints()->mutable_lat_lng();
    lat_lng->set_lat_degrees(lat);
    lat_lng->set_lng_degrees(lng);
  }
  return request.SerializeAsString();
}

int Main(const std::string& dir) {
  const std::string script = ZUD_ROUTE_ORACLE;
  // About 0.33 degree square: 4 x 6 tiles at level 12.
  const roadnet::RoadNetwork network = roadnet::MakeGrid(14, 2500, 11);
  const roadnet::TileOptions options = Options();
  std::vector<roadnet::GeneratedResource> resources =
      roadnet::MakeResources(network, kLevel, kVersion, 2, ResourceFileSpec(), false, options);
  const corvid::RoutileDatasetMetadata metadata = Metadata();
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string base = dir + "/resource-" + std::to_string(i);
    if (!WriteFile(base + ".download", resources[i].file.bytes) ||
        !WriteFile(base + ".verification", resources[i].file.verification) ||
        !WriteFile(base + ".id", resources[i].identifier)) {
      return 1;
    }
  }

  Oracle oracle{dir + "/oracle", script, options, nullptr, {}};
  std::filesystem::create_directories(oracle.dir);
  if (!oracle.Open(network)) return 1;
  std::mt19937 random(5);
  int routes = 0;
  // Routes between roads in different tiles, at least three tiles apart.
  for (int q = 0; q < 40 && routes < 3; ++q) {
    double point[4];
    std::pair<int32_t, int32_t> tiles[2];
    for (int side = 0; side < 2; ++side) {
      const roadnet::Road& road = network.roads[random() % network.roads.size()];
      const auto& a = network.intersections[road.from];
      const auto& b = network.intersections[road.to];
      point[2 * side] = (a.lat5 + b.lat5) * 0.5e-5 + 0.00003;
      point[2 * side + 1] = (a.lng5 + b.lng5) * 0.5e-5 + 0.00002;
      tiles[side] = roadnet::TileOf(a, kLevel);
    }
    if (std::abs(tiles[0].first - tiles[1].first) + std::abs(tiles[0].second - tiles[1].second) < 3) {
      continue;
    }
    const std::string cost = oracle.Cost(point[0], point[1], point[2], point[3]);
    if (cost == "none" || cost.empty()) continue;
    // The route's duration in seconds: the oracle's cost over the dataset's cost scale.
    const long seconds = std::lround(std::atof(cost.substr(0, cost.find(' ')).c_str()) / kCostScale);
    const std::string base = dir + "/route-" + std::to_string(routes++);
    if (!WriteFile(base + ".request", Request(point[0], point[1], point[2], point[3])) ||
        !WriteFile(base + ".txt", std::to_string(seconds) + "\n")) {
      return 1;
    }
  }
  if (routes == 0) return 1;

  const std::vector<roadnet::TiledCell> cells =
      roadnet::TileNetwork(network, kLevel, kVersion, options);
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string tile =
        roadnet::MakeRerouteTile(cells[i], metadata, {});
    if (tile.empty() || !WriteFile(dir + "/routing-" + std::to_string(i) + ".tile", tile)) {
      return 1;
    }
  }
  for (size_t i = 0; i < 2 && i < cells.size(); ++i) {
    const std::string base = dir + "/snap-" + std::to_string(i);
    const std::string tile = roadnet::MakeSnapRerouteTile(cells[i], kVersion, {});
    // The middle of the cell on the level-15 grid.
    const int32_t half = 1 << (14 - kLevel);
    const int32_t x = (cells[i].key.cell_id().x() << (15 - kLevel)) + half;
    const int32_t y = (cells[i].key.cell_id().y() << (15 - kLevel)) + half;
    if (tile.empty() || !WriteFile(base + ".tile", tile) ||
        !WriteFile(base + ".expected", roadnet::SnapTileOf(cells[i]).SerializeAsString()) ||
        !WriteFile(base + ".txt", std::to_string(x) + " " + std::to_string(y) + "\n")) {
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace zud

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const int result = zud::Main(argv[1]);
  if (result != 0) std::fprintf(stderr, "writing the routing fixtures failed\n");
  return result;
}
