#include "offline/routing/testing/road_network.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/columnar_test_encoder.h"
#include "offline/routing/store/routile_block_writer.h"
#include "proto/client/offline_api_protos.pb.h"
#include "strings/stringprintf.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace roadnet {
namespace {

uint32_t ZigZag(int32_t value) {
  return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

}  // namespace

std::vector<Segment> Segments(const RoadNetwork& network) {
  std::vector<Segment> segments;
  for (size_t r = 0; r < network.roads.size(); ++r) {
    const Road& road = network.roads[r];
    const int id = static_cast<int>(2 * r);
    segments.push_back({id, static_cast<int>(r), false, road.from, road.to, road.cost});
    if (!road.one_way) segments.push_back({id + 1, static_cast<int>(r), true, road.to, road.from,
                                           road.cost});
  }
  return segments;
}

std::vector<Arc> Arcs(const RoadNetwork& network) {
  const std::vector<Segment> segments = Segments(network);
  std::multimap<int, const Segment*> leaving;
  for (const Segment& s : segments) leaving.insert({s.from, &s});
  std::vector<Arc> arcs;
  for (const Segment& s : segments) {
    auto [begin, end] = leaving.equal_range(s.to);
    std::vector<const Segment*> targets;
    for (auto it = begin; it != end; ++it) targets.push_back(it->second);
    std::sort(targets.begin(), targets.end(),
              [](const Segment* a, const Segment* b) { return a->id < b->id; });
    for (const Segment* t : targets) {
      if (network.restricted_turns.count({s.id, t->id}) != 0) continue;
      const bool u_turn = t->road == s.road;
      arcs.push_back({s.id, t->id, u_turn ? network.u_turn_cost : network.turn_cost});
    }
  }
  return arcs;
}

RoadNetwork MakeGrid(int n, int32_t spacing5, uint32_t seed, int32_t lat5, int32_t lng5) {
  RoadNetwork network;
  network.countries = {"CH", "AT"};
  std::mt19937 random(seed);
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      network.intersections.push_back({lat5 + row * spacing5, lng5 + col * spacing5});
    }
  }
  auto at = [n](int row, int col) { return row * n + col; };
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      for (int direction = 0; direction < 2; ++direction) {
        const int r2 = row + direction, c2 = col + 1 - direction;
        if (r2 >= n || c2 >= n) continue;
        Road road;
        road.from = at(row, col);
        road.to = at(r2, c2);
        road.cost = static_cast<int32_t>(10 + random() % 100);
        road.one_way = network.roads.size() % 7 == 3;
        road.country = col * 2 >= n ? 1 : 0;
        network.roads.push_back(road);
      }
    }
  }
  return network;
}

std::string EdgeList(const RoadNetwork& network) {
  std::string out = "# segment <id> <cost> <lat>,<lng>... (1e-5 degree); arc <from> <to> <cost>\n";
  for (const Segment& s : Segments(network)) {
    const Intersection& a = network.intersections[s.from];
    const Intersection& b = network.intersections[s.to];
    out += StringPrintf("segment s%d %d %d,%d %d,%d\n", s.id, s.cost, a.lat5, a.lng5, b.lat5,
                        b.lng5);
  }
  for (const Arc& arc : Arcs(network)) {
    out += StringPrintf("arc s%d s%d %d\n", arc.from_segment, arc.to_segment, arc.cost);
  }
  return out;
}

std::pair<int32_t, int32_t> TileOf(const Intersection& at, int level) {
  const double scale = std::ldexp(1.0, level);
  const double lng = at.lng5 * 1e-5;
  const double column = scale * (lng / 360 + 0.5 - std::floor(lng / 360 + 0.5));
  const double lat = at.lat5 * 1e-5 * M_PI / 180;
  const double row = (0.5 - std::log(std::tan(lat / 2 + M_PI / 4)) / (2 * M_PI)) * scale;
  return {static_cast<int32_t>(column), static_cast<int32_t>(row)};
}

std::vector<TiledCell> TileNetwork(const RoadNetwork& network, int level,
                                   int32_t dataset_version) {
  const std::vector<Segment> segments = Segments(network);
  // Tiles in key order; each segment's tile and local index.
  std::map<std::pair<int32_t, int32_t>, TiledCell> tiles;
  std::map<int, std::pair<std::pair<int32_t, int32_t>, int>> where;
  for (const Segment& s : segments) {
    const auto tile = TileOf(network.intersections[network.roads[s.road].from], level);
    TiledCell& cell = tiles[tile];
    where[s.id] = {tile, static_cast<int>(cell.segment_ids.size())};
    cell.segment_ids.push_back(s.id);
  }
  std::map<int, const Segment*> by_id;
  for (const Segment& s : segments) by_id[s.id] = &s;
  std::multimap<int, Arc> arcs_from;
  for (const Arc& arc : Arcs(network)) arcs_from.insert({arc.from_segment, arc});

  std::vector<TiledCell> out;
  for (auto& [tile, cell] : tiles) {
    cell.key.mutable_cell_id()->set_x(tile.first);
    cell.key.mutable_cell_id()->set_y(tile.second);
    cell.key.set_level(level);
    cell.key.set_dataset_version(dataset_version);
    cell.key.set_field_4(1);
    corvid::RoutileCellHeader* header = cell.cell.mutable_cell_header();
    header->mutable_cell_id()->set_x(tile.first);
    header->mutable_cell_id()->set_y(tile.second);
    header->set_level(level);
    const int local = static_cast<int>(cell.segment_ids.size());
    header->set_field_3(local);
    corvid::Routile* routile = cell.cell.add_routile();
    routile->mutable_header()->set_routile_index(0);
    for (const std::string& code : network.countries) routile->add_country()->set_country_code(code);

    // Shared segments: one per road, in first-use order.
    std::map<int, int> shared_of_road;
    std::vector<int> roads;
    for (int id : cell.segment_ids) {
      const int road = by_id[id]->road;
      if (shared_of_road.count(road) == 0) {
        shared_of_road[road] = static_cast<int>(roads.size());
        roads.push_back(road);
        routile->add_shared_segment()->set_country_index(network.roads[road].country);
      }
    }
    // One polyline over all shared segments, two points each, zig-zag deltas in 1e-5 degree.
    corvid::RoutileMultiPolyline* polyline = routile->add_multi_polyline();
    std::string points;
    int32_t last_lat = 0, last_lng = 0;
    for (size_t k = 0; k < roads.size(); ++k) {
      const Road& road = network.roads[roads[k]];
      for (int end : {road.from, road.to}) {
        const Intersection& p = network.intersections[end];
        PrefixVarint::Append32(&points, ZigZag(p.lat5 - last_lat));
        PrefixVarint::Append32(&points, ZigZag(p.lng5 - last_lng));
        last_lat = p.lat5;
        last_lng = p.lng5;
      }
      if (k + 1 < roads.size()) polyline->add_vertex_value(2);
    }
    polyline->set_encoded_polyline(points);

    std::map<std::pair<std::pair<int32_t, int32_t>, int>, int> external_index;
    for (int id : cell.segment_ids) {
      const Segment& s = *by_id[id];
      corvid::RoutileSegment* segment = routile->add_segment();
      segment->set_shared_segment_index(shared_of_road[s.road]);
      segment->set_reversed(s.reversed);
      corvid::RoutileNode* node = routile->add_node();
      node->set_segment_cost(s.cost);
      auto [begin, end] = arcs_from.equal_range(id);
      for (auto it = begin; it != end; ++it) {
        const auto& [target_tile, target_index] = where[it->second.to_segment];
        int target = target_index;
        if (target_tile != tile) {
          auto found = external_index.find({target_tile, target_index});
          if (found == external_index.end()) {
            corvid::RoutileExternalRef* ref = routile->add_external_ref();
            ref->mutable_cell_id()->set_x(target_tile.first);
            ref->mutable_cell_id()->set_y(target_tile.second);
            ref->set_index(target_index);
            found = external_index
                        .insert({{target_tile, target_index}, routile->external_ref_size() - 1})
                        .first;
          }
          target = local + found->second;
        }
        corvid::RoutileArc* arc = node->add_outgoing_arc();
        arc->set_target_index(target);
        arc->set_cost(it->second.cost);
      }
    }
    out.push_back(std::move(cell));
  }
  return out;
}

corvid::RoutileDatasetMetadata DatasetMetadata(int level, int32_t dataset_version) {
  corvid::RoutileDatasetMetadata metadata;
  metadata.set_dataset_version(dataset_version);
  metadata.mutable_tiling()->set_tile_level(level);
  metadata.mutable_tiling()->set_level_limit(1);
  metadata.mutable_tiling()->set_field_6(1000);
  metadata.add_cost_model_metadata()->set_field_1(10);
  return metadata;
}

RoadNetwork ParseAsciiMap(const std::vector<std::string>& rows, int32_t spacing5,
                          std::map<char, int>* names, int32_t lat5, int32_t lng5) {
  RoadNetwork network;
  std::map<std::pair<int, int>, int> at;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (!std::isalpha(static_cast<unsigned char>(rows[r][c]))) continue;
      at[{static_cast<int>(r), static_cast<int>(c)}] = static_cast<int>(network.intersections.size());
      if (names != nullptr) (*names)[rows[r][c]] = static_cast<int>(network.intersections.size());
      network.intersections.push_back({lat5 - static_cast<int32_t>(r) * spacing5,
                                       lng5 + static_cast<int32_t>(c) * spacing5});
    }
  }
  auto char_at = [&rows](int r, int c) {
    return r >= 0 && r < static_cast<int>(rows.size()) && c >= 0 &&
                   c < static_cast<int>(rows[r].size())
               ? rows[r][c]
               : ' ';
  };
  for (const auto& [position, from] : at) {
    for (int down = 0; down < 2; ++down) {
      const int dr = down, dc = 1 - down;
      const char line = down ? '|' : '-';
      const char forward = down ? 'v' : '>';
      const char backward = down ? '^' : '<';
      int r = position.first + dr, c = position.second + dc;
      std::string digits;
      bool one_way = false, reversed = false;
      int length = 1;
      for (;; r += dr, c += dc, ++length) {
        const char ch = char_at(r, c);
        if (ch == line) continue;
        if (std::isdigit(static_cast<unsigned char>(ch))) {
          digits += ch;
        } else if (ch == forward) {
          one_way = true;
        } else if (ch == backward) {
          one_way = reversed = true;
        } else {
          break;
        }
      }
      auto end = at.find({r, c});
      if (length == 1 || end == at.end()) continue;
      Road road;
      road.from = reversed ? end->second : from;
      road.to = reversed ? from : end->second;
      road.cost = digits.empty() ? 10 * length : std::atoi(digits.c_str());
      road.one_way = one_way;
      network.roads.push_back(road);
    }
  }
  return network;
}

RoadNetwork MakeRandomGeometric(int count, int degree, int32_t extent5, uint32_t seed,
                                int32_t lat5, int32_t lng5) {
  RoadNetwork network;
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    network.intersections.push_back({lat5 + static_cast<int32_t>(random() % extent5),
                                     lng5 + static_cast<int32_t>(random() % extent5)});
  }
  auto distance = [&network](int a, int b) {
    const double dlat = network.intersections[a].lat5 - network.intersections[b].lat5;
    const double dlng = network.intersections[a].lng5 - network.intersections[b].lng5;
    return std::sqrt(dlat * dlat + dlng * dlng);
  };
  std::set<std::pair<int, int>> joined;
  for (int a = 0; a < count; ++a) {
    std::vector<std::pair<double, int>> others;
    for (int b = 0; b < count; ++b) {
      if (b != a) others.push_back({distance(a, b), b});
    }
    std::sort(others.begin(), others.end());
    for (int k = 0; k < degree && k < static_cast<int>(others.size()); ++k) {
      const int b = others[k].second;
      if (!joined.insert({std::min(a, b), std::max(a, b)}).second) continue;
      Road road;
      road.from = a;
      road.to = b;
      road.cost = static_cast<int32_t>(1 + others[k].first / 10);
      road.one_way = random() % 9 == 0;
      network.roads.push_back(road);
    }
  }
  return network;
}

std::vector<GeneratedResource> MakeResources(const RoadNetwork& network, int level,
                                             int32_t dataset_version, int cells_per_group,
                                             const ResourceFileSpec& spec, bool columnar) {
  const std::vector<TiledCell> cells = TileNetwork(network, level, dataset_version);
  std::vector<GeneratedResource> out;
  for (size_t begin = 0; begin < cells.size(); begin += cells_per_group) {
    GeneratedResource generated;
    lumo_zud_offline::routing::RoutingResourceIdentifier identifier;
    auto* group = identifier.mutable_routile_group();
    group->set_level(level);
    group->set_dataset_version(dataset_version);
    group->set_field_4(1);
    generated.resource.add_format_version(kRoutileFormatVersion);
    for (size_t i = begin; i < cells.size() && i < begin + cells_per_group; ++i) {
      *group->add_cell_id() = cells[i].key.cell_id();
      *generated.resource.add_routiles_for_cell() = cells[i].cell;
    }
    generated.identifier = identifier.SerializeAsString();
    out.push_back(std::move(generated));
  }
  GeneratedResource metadata;
  lumo_zud_offline::routing::RoutingResourceIdentifier identifier;
  identifier.mutable_routing_metadata()->set_dataset_version(dataset_version);
  metadata.identifier = identifier.SerializeAsString();
  metadata.resource.add_format_version(kRoutileFormatVersion);
  *metadata.resource.mutable_metadata()->mutable_dataset_metadata() =
      DatasetMetadata(level, dataset_version);
  out.push_back(std::move(metadata));
  for (GeneratedResource& generated : out) {
    ResourceFileSpec file_spec = spec;
    file_spec.content = generated.resource.SerializeAsString();
    if (columnar) {
      ColumnarMessage tree;
      ColumnarTreeOf(file_spec.content, &tree);
      file_spec.content = EncodeColumnarPayload(tree);
      lumo_zud_offline::ResourceResponseHeader continuation;
      continuation.mutable_payload_encoding()->set_field_3(true);
      file_spec.continuation = continuation.SerializeAsString();
    }
    generated.file = BuildResourceFile(file_spec);
  }
  return out;
}

namespace {

// One encoded payload of a reroute tile; false when a step fails.
bool EncodePayload(const std::string& message, const RerouteTileForm& form,
                   corvid::RoadGraphTileProto::EncodedPayload* payload) {
  std::string bytes = message;
  if (form.columnar) {
    ColumnarMessage tree;
    if (!ColumnarTreeOf(bytes, &tree)) return false;
    bytes = EncodeColumnarPayload(tree);
    payload->set_transcoded(true);
  }
  payload->set_compression(static_cast<corvid::PayloadCompression>(form.compression));
  if (form.compression != 1) {
    payload->set_uncompressed_size(static_cast<int64_t>(bytes.size()));
    bytes = form.compression == 2
                ? XzCompressBlock(bytes.data(), bytes.size())
                : DeflateToString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (bytes.empty()) return false;
  }
  if (!form.key.empty()) {
    EncryptionParams params;
    params.key = form.key;
    params.nonce = form.nonce;
    params.kind = kEncryptionCtr;
    StatusOr<std::unique_ptr<ResourceEncryptor>> encryptor = CreateEncryptorWithKey(params);
    if (!encryptor.ok()) return false;
    StatusOr<int64_t> sealed = encryptor.value()->Transform(
        static_cast<int64_t>(bytes.size()), bytes.data(), static_cast<int64_t>(bytes.size()),
        bytes.data());
    if (!sealed.ok()) return false;
    payload->set_encryption(corvid::PAYLOAD_ENCRYPTION_AES_GCM);
    payload->set_encryption_parameters(form.nonce);
  }
  payload->set_data(bytes);
  return true;
}

}  // namespace

std::string MakeRerouteTile(const TiledCell& cell, const corvid::RoutileDatasetMetadata& metadata,
                            const RerouteTileForm& form) {
  corvid::RoadGraphTileProto tile;
  tile.set_tile_type(corvid::ROAD_GRAPH_TILE_ROUTILES);
  if (!EncodePayload(metadata.SerializeAsString(), form, tile.mutable_dataset_metadata()) ||
      !EncodePayload(cell.cell.SerializeAsString(), form, tile.mutable_payload())) {
    return std::string();
  }
  return tile.SerializeAsString();
}

Status WriteStore(const RoadNetwork& network, int level, int32_t dataset_version,
                  RoutingDataStore* store) {
  ZUD_RETURN_IF_ERROR(store->BeginTransaction());
  for (const TiledCell& cell : TileNetwork(network, level, dataset_version)) {
    ZUD_RETURN_IF_ERROR(store->BuildTile(cell.key, cell.cell, 0));
  }
  ZUD_RETURN_IF_ERROR(store->index()->PutDataset(DatasetMetadata(level, dataset_version)));
  return store->CommitTransaction();
}

}  // namespace roadnet
}  // namespace zud
