// routing_fixture_writer DIR: writes what the Java routing tests and the demo hand to
// the routing natives, all made by our own writers. Two datasets, each a generated grid over
// 30 tiles (5 x 6) at level 12 with cost scale 10, cut into downloaded resources
// (MakeResources) and regions (MakeRegions):
//   DIR             the plain grid (dataset version 1, block threshold 1000, one block per
//                   tile), all of its resources in region "region-0"
//   DIR/hierarchy   a grid with a shortcut hierarchy (road_hierarchy.h; dataset version 3, one
//                   routile per block, block threshold 1), its resources dealt into three regions
// In each directory:
//   resource-N.download / .verification / .id   the downloaded routing resources and their
//                                                 serialized identifiers
//   route-N.request / route-N.txt   a directions request between two points near roads in tiles
//                                   at least three apart, and the best route's duration in
//                                   seconds: the oracle's cost over the cost scale
//   manifest        one record a line:
//                     resource NAME                  a resource (the files NAME.*)
//                     region ID NAME...              a region and the resources it lists
//                     route NAME COST SECONDS METERS THIRD REGIONS   a route: the oracle's
//                       cost; the duration and length of its unique best path (its segments'
//                       travelled shares and its turns; "-" when the best path is not unique);
//                       THIRD 1 when the two sides of a hierarchy search can only meet in a tile
//                       holding neither end of the path; the regions listing the path's tiles,
//                       joined by commas ("-" when not unique)
// and in DIR only:
//   snap-N.tile / snap-N.expected / snap-N.txt   a plain downloaded snap tile of cell N, the
//                                   snap tile it holds, and "x y" of its middle on the level-15
//                                   grid
//   routing-N.tile                  a plain downloaded routing tile of cell N, for every cell
// The costs and best paths come from route_oracle.py (its path is built in) on the plain
// segment graph; the candidates of each point come from the waypoint matcher over a store of the
// same tiles written under <directory>/oracle.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/engine/route_engine.h"
#include "offline/routing/matcher/waypoint_matcher.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/routing_data_store.h"
#include "offline/routing/testing/road_hierarchy.h"
#include "offline/routing/testing/road_network.h"
#include "proto/client/zud_directions.pb.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int32_t kCostScale = 10;
constexpr double kEarthRadius = 6371010.0;

using Tile = std::pair<int32_t, int32_t>;

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<std::string> RunLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string output;
  char buffer[4096];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
  pclose(pipe);
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One dataset of the fixtures: its network, how it is tiled, and where it is written.
struct Dataset {
  std::string dir;
  roadnet::RoadNetwork network;
  roadnet::TileOptions options;
  int32_t version;
  int regions;
  // The requests: drawn from this many pairs of roads with this seed.
  uint32_t route_seed;
  int route_draws;
  // The region listing each tile (x, y), from the regions' group identifiers.
  std::map<Tile, std::string> region_of_tile;

  bool has_hierarchy() const { return !network.segment_rank.empty(); }

  corvid::RoutileDatasetMetadata Metadata() const {
    return roadnet::DatasetMetadata(kLevel, version, options);
  }
  Tile TileOfSegment(const roadnet::Segment& segment) const {
    return roadnet::TileOf(network.intersections[network.roads[segment.road].from], kLevel);
  }
};

// The plain grid: the block threshold and the cost scale of a real dataset (durations are
// costs divided by the scale), one block per tile, with the matcher's spatial index.
Dataset PlainDataset(const std::string& dir) {
  roadnet::TileOptions options;
  options.spatial_index = true;
  options.block_threshold = 1000;
  options.cost_scale = kCostScale;
  // About 0.33 degree square: 5 x 6 tiles at level 12.
  return {dir, roadnet::MakeGrid(14, 2500, 11), options, 1, 1, 5, 40, {}};
}

// The same extent with a shortcut hierarchy and a small core: the search climbs the blocks
// of each tile and crosses the core, and routes over tiles of several regions. Shortcuts whose
// path a local search inside one tile finds name that tile's block, so that describing a route
// unfolds both kinds. The leading blocks, which nearly every search reads, are zlib, the rest
// xz.
Dataset HierarchyDataset(const std::string& dir) {
  roadnet::RoadNetwork network = roadnet::MakeGrid(14, 2500, 29);
  roadnet::HierarchyOptions hierarchy;
  hierarchy.core_size = 12;
  roadnet::BuildHierarchy(&network, hierarchy);
  roadnet::TileOptions options;
  options.spatial_index = true;
  options.cost_scale = kCostScale;
  options.block_shortcuts = true;
  options = roadnet::HierarchyTileOptions(network, options);
  options.zlib_slots = options.slot_count / 2;
  return {dir, std::move(network), options, 3, 3, 7, 120, {}};
}

struct Candidate {
  int segment;
  double fraction;
};

std::string OraclePoints(const std::vector<Candidate>& candidates) {
  std::string out;
  for (const Candidate& candidate : candidates) {
    char text[64];
    std::snprintf(text, sizeof(text), "s%d:%.17g", candidate.segment, candidate.fraction);
    out += (out.empty() ? "" : ",") + std::string(text);
  }
  return out;
}

// The matcher over a store of the dataset's tiles, and route_oracle.py over its edge list.
struct Oracle {
  const Dataset& data;
  std::string dir;
  std::shared_ptr<RoadGraphIndex> index;
  std::map<RoadSegmentId, int> network_ids;

  bool Open() {
    RoadGraphIndexOwner owner;
    owner.metadata_directory = owner.data_directory = dir;
    RoutingDataStore store(dir, true, &owner);
    // Requests see only tiles listed in a region.
    if (!store.BeginTransaction().ok()) return false;
    for (const auto& cell :
         roadnet::TileNetwork(data.network, kLevel, data.version, data.options)) {
      if (!store.BuildTile(cell.key, cell.cell, 0).ok() ||
          !store.index()->AddRegionToCellEntry("oracle", cell.key).ok()) {
        return false;
      }
      const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), 0);
      for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
        network_ids[MakeRoadSegmentId(key, i)] = cell.segment_ids[i];
      }
    }
    if (!store.index()->PutDataset(data.Metadata()).ok() ||
        !store.CommitTransaction().ok() || !OpenRoadGraphIndex(&owner, &index).ok()) {
      return false;
    }
    return WriteFile(dir + "/edges.txt", roadnet::EdgeList(data.network));
  }
  // The matcher's candidates of a point, by network segment id.
  std::vector<Candidate> Points(double lat, double lng) {
    RoadGraph graph(dir, index);
    std::vector<LocationList> lists = {{MakeWaypointLocationRecord(lat, lng)}};
    const StatusOr<bool> found = graph.LoadTilesForWaypoints(&lists);
    if (!found.ok() || !found.value()) return {};
    WaypointMatcher matcher(&graph);
    std::vector<Candidate> out;
    for (const SearchCandidate& candidate : matcher.Match(lists[0])) {
      out.push_back({network_ids.at(candidate.segments[0]), candidate.fraction});
    }
    return out;
  }
  // For each (sources, destinations) query, the oracle's cost ("none" when unreachable) and
  // its unique best path ("s<id> s<id> ...", empty when not unique), in one run.
  std::vector<std::pair<std::string, std::string>> Costs(
      const std::vector<std::pair<std::string, std::string>>& queries) {
    std::string text;
    for (const auto& [from, to] : queries) text += from + " " + to + "\n";
    if (!WriteFile(dir + "/queries.txt", text)) return {};
    const std::vector<std::string> lines = RunLines("/usr/bin/python3 " +
        std::string(ZUD_ROUTE_ORACLE) + " costs " + dir + "/edges.txt " + dir + "/queries.txt");
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) out.push_back({lines[i], lines[i + 1]});
    return out;
  }
};

double Haversine(const roadnet::Intersection& a, const roadnet::Intersection& b) {
  constexpr double kE5ToRadians = 1e-5 * M_PI / 180;
  const double lat0 = a.lat5 * kE5ToRadians, lat1 = b.lat5 * kE5ToRadians;
  const double dlat = lat1 - lat0, dlng = (b.lng5 - a.lng5) * kE5ToRadians;
  const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(lat0) * std::cos(lat1) * std::sin(dlng / 2) * std::sin(dlng / 2);
  return 2 * std::asin(std::sqrt(h)) * kEarthRadius;
}

// What the describer should report for a best path: the travelled share of each segment's
// length and cost (from the source fraction on the first, up to the destination fraction on
// the last) and the turn costs between them, the costs over the cost scale.
struct PathTotals {
  double seconds = 0;
  double meters = 0;
  // The two sides of a hierarchy search meet on a core segment of the path when it has any
  // (each side reaches only its ascent and the core), otherwise on the path's most important
  // segment; set when every such segment lies in a tile holding neither end.
  bool third_tile = false;
  std::set<std::string> regions;
};

bool TotalsOfPath(const Dataset& data, const std::string& path, double source_fraction,
                  double destination_fraction, PathTotals* totals) {
  const std::vector<roadnet::Segment> segments = roadnet::Segments(data.network);
  std::map<int, const roadnet::Segment*> by_id;
  for (const roadnet::Segment& s : segments) by_id[s.id] = &s;
  std::map<std::pair<int, int>, int32_t> turns;
  for (const roadnet::Arc& arc : roadnet::Arcs(data.network)) {
    turns[{arc.from_segment, arc.to_segment}] = arc.cost;
  }
  std::vector<const roadnet::Segment*> route;
  std::istringstream in(path);
  for (std::string word; in >> word;) route.push_back(by_id.at(std::atoi(word.c_str() + 1)));
  if (route.size() < 2) return false;
  double cost = 0;
  for (size_t i = 0; i < route.size(); ++i) {
    double share = 1;
    if (i == 0) share -= source_fraction;
    if (i + 1 == route.size()) share -= 1 - destination_fraction;
    const std::vector<roadnet::Intersection> line =
        roadnet::SegmentPolyline(data.network, *route[i]);
    double length = 0;
    for (size_t k = 1; k < line.size(); ++k) length += Haversine(line[k - 1], line[k]);
    totals->meters += share * length;
    cost += share * route[i]->cost;
    const auto region = data.region_of_tile.find(data.TileOfSegment(*route[i]));
    if (region == data.region_of_tile.end()) return false;
    totals->regions.insert(region->second);
    if (i + 1 < route.size()) cost += turns.at({route[i]->id, route[i + 1]->id});
  }
  totals->seconds = cost / kCostScale;

  if (!data.has_hierarchy()) return true;
  const auto& rank = data.network.segment_rank;
  const Tile ends[2] = {data.TileOfSegment(*route.front()), data.TileOfSegment(*route.back())};
  std::vector<const roadnet::Segment*> meeting;
  for (const roadnet::Segment* s : route) {
    if (rank[s->id] >= data.network.core_rank) meeting.push_back(s);
  }
  if (meeting.empty()) {
    const roadnet::Segment* top = route.front();
    for (const roadnet::Segment* s : route) {
      if (rank[s->id] > rank[top->id]) top = s;
    }
    meeting.push_back(top);
  }
  totals->third_tile = true;
  for (const roadnet::Segment* s : meeting) {
    const Tile tile = data.TileOfSegment(*s);
    if (tile == ends[0] || tile == ends[1]) totals->third_tile = false;
  }
  return true;
}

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

// Writes the resources and the manifest's resource and region records, and notes which
// region lists each tile.
bool WriteResources(Dataset* dataset, std::string* manifest) {
  Dataset& data = *dataset;
  const std::vector<roadnet::GeneratedResource> resources = roadnet::MakeResources(
      data.network, kLevel, data.version, 2, ResourceFileSpec(), false, data.options);
  std::map<std::string, std::string> names;
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string name = "resource-" + std::to_string(i);
    const std::string base = data.dir + "/" + name;
    if (!WriteFile(base + ".download", resources[i].file.bytes) ||
        !WriteFile(base + ".verification", resources[i].file.verification) ||
        !WriteFile(base + ".id", resources[i].identifier)) {
      return false;
    }
    names[resources[i].identifier] = name;
    *manifest += "resource " + name + "\n";
  }
  for (const roadnet::GeneratedRegion& region : roadnet::MakeRegions(resources, data.regions)) {
    *manifest += "region " + region.region_id;
    for (const std::string& identifier : region.identifiers) {
      *manifest += " " + names.at(identifier);
      lumo_zud_offline::routing::RoutingResourceIdentifier parsed;
      if (!parsed.ParseFromString(identifier)) return false;
      for (const corvid::RoutileCellIdProto& cell : parsed.routile_group().cell_id()) {
        data.region_of_tile[{cell.x(), cell.y()}] = region.region_id;
      }
    }
    *manifest += "\n";
  }
  return true;
}

// Routes between roads in tiles at least three apart, the first `count` that the oracle
// reaches. Over a hierarchy only routes with a unique best path, and besides those the first
// of each kind that they lack: search sides that can only meet in a third tile, a path over
// tiles of one region only, a path over tiles of every region.
bool WriteRoutes(const Dataset& data, int count, std::string* manifest) {
  const bool unique = data.has_hierarchy();
  Oracle oracle{data, data.dir + "/oracle", nullptr, {}};
  std::filesystem::create_directories(oracle.dir);
  if (!oracle.Open()) return false;
  const roadnet::RoadNetwork& network = data.network;
  std::mt19937 random(data.route_seed);
  struct Query {
    double point[4];
    std::vector<Candidate> sides[2];
  };
  std::vector<Query> queries;
  std::vector<std::pair<std::string, std::string>> texts;
  for (int q = 0; q < data.route_draws; ++q) {
    Query query;
    Tile tiles[2];
    for (int side = 0; side < 2; ++side) {
      const roadnet::Road& road = network.roads[random() % network.roads.size()];
      const auto& a = network.intersections[road.from];
      const auto& b = network.intersections[road.to];
      query.point[2 * side] = (a.lat5 + b.lat5) * 0.5e-5 + 0.00003;
      query.point[2 * side + 1] = (a.lng5 + b.lng5) * 0.5e-5 + 0.00002;
      tiles[side] = roadnet::TileOf(a, kLevel);
    }
    if (std::abs(tiles[0].first - tiles[1].first) +
            std::abs(tiles[0].second - tiles[1].second) < 3) {
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      query.sides[side] = oracle.Points(query.point[2 * side], query.point[2 * side + 1]);
    }
    if (query.sides[0].empty() || query.sides[1].empty()) continue;
    texts.push_back({OraclePoints(query.sides[0]), OraclePoints(query.sides[1])});
    queries.push_back(std::move(query));
  }
  const auto results = oracle.Costs(texts);
  if (results.size() != queries.size()) return false;
  int routes = 0;
  // The kinds of route still missing.
  std::set<std::string> missing;
  if (data.has_hierarchy()) missing = {"third tile", "one region", "every region"};
  auto kinds = [&data](const PathTotals& totals) {
    std::set<std::string> out;
    if (totals.third_tile) out.insert("third tile");
    if (totals.regions.size() == 1) out.insert("one region");
    if (static_cast<int>(totals.regions.size()) == data.regions) out.insert("every region");
    return out;
  };
  for (size_t q = 0; q < queries.size() && (routes < count || !missing.empty()); ++q) {
    const auto& [cost, path] = results[q];
    if (cost == "none" || cost.empty() || (unique && path.empty())) continue;
    PathTotals totals;
    bool known = false;
    if (!path.empty()) {
      // The path's ends are candidates of the two points; a segment listed twice is ambiguous.
      std::istringstream in(path);
      std::vector<int> ids;
      for (std::string word; in >> word;) ids.push_back(std::atoi(word.c_str() + 1));
      double fractions[2];
      int found[2] = {0, 0};
      for (int side = 0; side < 2; ++side) {
        const int end = side == 0 ? ids.front() : ids.back();
        for (const Candidate& c : queries[q].sides[side]) {
          if (c.segment == end) {
            fractions[side] = c.fraction;
            ++found[side];
          }
        }
      }
      known = found[0] == 1 && found[1] == 1 &&
              TotalsOfPath(data, path, fractions[0], fractions[1], &totals);
    }
    if (unique && !known) continue;
    const std::set<std::string> found_kinds = kinds(totals);
    if (routes >= count && std::none_of(found_kinds.begin(), found_kinds.end(),
                                        [&missing](const std::string& kind) {
                                          return missing.count(kind) > 0;
                                        })) {
      continue;
    }
    for (const std::string& kind : found_kinds) missing.erase(kind);
    const double* p = queries[q].point;
    const std::string name = "route-" + std::to_string(routes++);
    const std::string base = data.dir + "/" + name;
    // The route's duration in seconds: the oracle's cost over the dataset's cost scale.
    const long seconds = std::lround(std::atof(cost.c_str()) / kCostScale);
    char record[160];
    if (known) {
      std::snprintf(record, sizeof(record), "route %s %s %.6f %.6f %d ", name.c_str(),
                    cost.c_str(), totals.seconds, totals.meters, totals.third_tile ? 1 : 0);
      std::string regions;
      for (const std::string& region : totals.regions) {
        regions += (regions.empty() ? "" : ",") + region;
      }
      *manifest += record + regions + "\n";
    } else {
      std::snprintf(record, sizeof(record), "route %s %s - - 0 -\n", name.c_str(), cost.c_str());
      *manifest += record;
    }
    if (!WriteFile(base + ".request", Request(p[0], p[1], p[2], p[3])) ||
        !WriteFile(base + ".txt", std::to_string(seconds) + "\n")) {
      return false;
    }
  }
  return routes > 0 && missing.empty();
}

bool WriteReroutingTiles(const Dataset& data) {
  const std::vector<roadnet::TiledCell> cells =
      roadnet::TileNetwork(data.network, kLevel, data.version, data.options);
  const corvid::RoutileDatasetMetadata metadata = data.Metadata();
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string tile = roadnet::MakeRerouteTile(cells[i], metadata, {});
    if (tile.empty() || !WriteFile(data.dir + "/routing-" + std::to_string(i) + ".tile", tile)) {
      return false;
    }
  }
  for (size_t i = 0; i < 2 && i < cells.size(); ++i) {
    const std::string base = data.dir + "/snap-" + std::to_string(i);
    const std::string tile = roadnet::MakeSnapRerouteTile(cells[i], data.version, {});
    // The middle of the cell on the level-15 grid.
    const int32_t half = 1 << (14 - kLevel);
    const int32_t x = (cells[i].key.cell_id().x() << (15 - kLevel)) + half;
    const int32_t y = (cells[i].key.cell_id().y() << (15 - kLevel)) + half;
    if (tile.empty() || !WriteFile(base + ".tile", tile) ||
        !WriteFile(base + ".expected", roadnet::SnapTileOf(cells[i]).SerializeAsString()) ||
        !WriteFile(base + ".txt", std::to_string(x) + " " + std::to_string(y) + "\n")) {
      return false;
    }
  }
  return true;
}

int Main(const std::string& dir) {
  Dataset plain = PlainDataset(dir);
  std::string manifest;
  if (!WriteResources(&plain, &manifest) ||
      !WriteRoutes(plain, 3, &manifest) ||
      !WriteFile(dir + "/manifest", manifest) || !WriteReroutingTiles(plain)) {
    return 1;
  }
  Dataset hierarchy = HierarchyDataset(dir + "/hierarchy");
  std::filesystem::create_directories(hierarchy.dir);
  manifest.clear();
  if (!WriteResources(&hierarchy, &manifest) ||
      !WriteRoutes(hierarchy, 3, &manifest) ||
      !WriteFile(hierarchy.dir + "/manifest", manifest)) {
    return 1;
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
