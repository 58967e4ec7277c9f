// Test helper: a road-graph store in a temporary directory filled through the tile writer,
// and generated cells that exercise every part of a stored tile (all three arc record forms,
// modifiers, shortcuts, external references, costs, countries, feature ids, polylines).
// Fixture failures abort: a fixture that cannot be written is a broken test. A store removes
// its directory when it goes. Not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_TEST_STORE_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_TEST_STORE_H_

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/store/memory_tile_data_file_writer.h"
#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/routile_tile_encoder.h"
#include "proto/routing/routile.pb.h"
#include "proto/routing/routing.pb.h"
#include "testing/temp_directory.h"
#include "util/coding/prefix_varint.h"

namespace zud {

using Points = std::vector<std::pair<int32_t, int32_t>>;

inline void FixtureCheck(const Status& status) {
  if (status.ok()) return;
  std::fprintf(stderr, "fixture failed: %s\n", status.ToString().c_str());
  std::abort();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t FixtureZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }

// The points of shared segment j of the generated tiles.
inline Points SharedPoints(int j) {
  Points points;
  for (int k = 0; k < 2 + j % 3; ++k) points.emplace_back(4000000 + j * 50 + k, -1200000 - j * 30 + k * 7);
  return points;
}

// A cell at (x, y) of `level` with one routile of n segments: two directions per shared
// segment, arcs of all three record forms (some with modifiers, shortcuts and external
// targets), costs, countries, feature ids and polylines.
inline corvid::RoutilesForCell MakeCell(int x, int y, int level, int n, bool zlib) {
  corvid::RoutilesForCell cell;
  auto* header = cell.mutable_cell_header();
  header->mutable_cell_id()->set_x(x);
  header->mutable_cell_id()->set_y(y);
  header->set_level(level);
  header->set_field_3(n);
  header->set_field_6(zlib ? 1 : 0);
  corvid::Routile* routile = cell.add_routile();
  routile->mutable_header()->set_routile_index(0);
  routile->add_country()->set_country_code("AU");
  routile->add_country()->set_country_code("NZ");
  for (int i = 0; i < 2; ++i) {
    auto* ref = routile->add_external_ref();
    ref->mutable_cell_id()->set_x(x + 1 - 2 * i);
    ref->mutable_cell_id()->set_y(y + i);
    ref->set_index(5 + i);
  }
  const int shared = (n + 1) / 2;
  corvid::RoutileMultiPolyline* polyline = routile->add_multi_polyline();
  int32_t lat = 0, lng = 0;
  for (int j = 0; j < shared; ++j) {
    auto* s = routile->add_shared_segment();
    s->set_country_index(j % 2);
    s->mutable_feature_id()->set_field_1(0x1000000000ull + j);
    s->mutable_feature_id()->set_field_2(77 + j);
    const Points points = SharedPoints(j);
    if (j + 1 < shared) polyline->add_vertex_value(static_cast<int32_t>(points.size()));
    std::string* stream = polyline->mutable_encoded_polyline();
    for (auto [a, b] : points) {
      PrefixVarint::Append32(stream, FixtureZigZag(a - lat));
      PrefixVarint::Append32(stream, FixtureZigZag(b - lng));
      lat = a;
      lng = b;
    }
  }
  for (int i = 0; i < n; ++i) {
    auto* segment = routile->add_segment();
    segment->set_shared_segment_index(i / 2);
    segment->set_reversed(i % 2 == 1);
    segment->set_segment_flag_2(i % 3 == 0);
    corvid::RoutileNode* node = routile->add_node();
    node->set_segment_cost(i % 11 == 0 ? 0 : 20 + i);
    node->set_mode_0_cost_delta(i % 4 - 2);
    auto* a = node->add_outgoing_arc();
    a->set_target_index((i + 1) % n);
    a->set_cost(i % 200);
    auto* b = node->add_outgoing_arc();
    b->set_target_index(i % 10 == 0 ? n + (i / 10) % 2 : (i + 5) % n);
    b->set_cost(300 + i);
    if (i % 13 == 0) b->set_flag_code(4 + i);
    auto* m = b->add_cost_modifier();
    m->set_kind(15);
    m->set_value(i % 7 == 0 ? 0 : 10 + i % 5);
    m->set_exempt_in_mode_1(i % 2 == 0);
    auto* c = node->add_incoming_arc();
    c->set_target_index((i + n - 1) % n);
    c->set_cost(i % 17 == 0 ? 70000 + i : 3);
    c->set_second_class_range(i % 3);
    if (i % 6 == 0) c->set_flag_index(i);
  }
  return cell;
}

// A road-graph store in a temporary directory, filled with the tile writer.
class TestStore {
 public:
  TestStore() { Reopen(SystemCalls::Default()); }
  // The directory and its files go with the store, after its index.
  ~TestStore() { index_.reset(); }
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  void Reopen(SystemCalls::Holder* holder) {
    index_ = std::make_shared<RoadGraphIndex>(dir_, dir_, holder);
  }

  // Writes `cell` as a stored tile of dataset `version`, owned by one region. Returns the
  // header stored.
  // `slot_count` is the number of routiles of the cell. `edit_header`, when given, changes the
  // encoded header before it is stored (headers the writer does not produce).
  lumo_zud_offline::routing::RCellHeader AddTile(
      const corvid::RoutilesForCell& cell, int version, int kind, int slot_count = 1,
      const std::function<void(lumo_zud_offline::routing::RCellHeader*)>& edit_header = nullptr) {
    const std::string names[2] = {Name(), Name()};
    EncodedTile tile = EncodeTile(cell, kind, slot_count, names);
    if (edit_header) edit_header(&tile.header);
    AddEncodedTile(tile, version, slot_count);
    return tile.header;
  }

  // A tile as AddTile writes it, encoded but not stored: its header and its two payload files.
  struct EncodedTile {
    lumo_zud_offline::routing::RCellHeader header;
    std::string names[2];
    std::string files[2];
  };
  // Encodes `cell` as AddTile does, into payload files named `names` (any names unlike
  // those of Name(), "t0", "t1", ...). Touches nothing of a store: several threads may encode
  // at once.
  static EncodedTile EncodeTile(const corvid::RoutilesForCell& cell, int kind, int slot_count,
                                const std::string names[2]) {
    EncodedTile tile;
    *tile.header.mutable_cell_header() = cell.cell_header();
    MemoryTileDataFileWriter files[2];
    RoutileBlockBuilder builder;
    const bool prefetch[2] = {false, true};
    TileDataFileWriter* writers[2] = {&files[0], &files[1]};
    builder.Init(slot_count, kind, names, prefetch, writers, &tile.header);
    FixtureCheck(EncodeRoutileTile(cell, &builder));
    for (int i = 0; i < 2; ++i) {
      tile.names[i] = names[i];
      tile.files[i] = files[i].data();
    }
    return tile;
  }
  // Writes an encoded tile's files and stores its header, as AddTile does.
  void AddEncodedTile(const EncodedTile& tile, int version, int slot_count = 1) {
    for (int i = 0; i < 2; ++i) WriteFile(Path(tile.names[i]), tile.files[i]);
    Store(tile.header.cell_header(), version, tile.header, slot_count);
  }

  void Store(const corvid::RoutileCellHeader& cell, int version,
             const lumo_zud_offline::routing::RCellHeader& header, int slot_count = 1) {
    lumo_zud_offline::routing::RoutilePrimaryKeyProto key;
    key.mutable_cell_id()->set_x(cell.cell_id().x());
    key.mutable_cell_id()->set_y(cell.cell_id().y());
    key.set_level(cell.level());
    key.set_dataset_version(version);
    key.set_field_4(slot_count);
    FixtureCheck(index_->SetCellHeader(key, header));
    FixtureCheck(index_->AddRegionToCellEntry("region", key));
  }

  void AddDataset(int version, int level, int expected_blocks = 1) {
    corvid::RoutileDatasetMetadata metadata;
    metadata.set_dataset_version(version);
    metadata.mutable_tiling()->set_tile_level(level);
    metadata.mutable_tiling()->set_level_limit(expected_blocks);
    FixtureCheck(index_->PutDataset(metadata));
  }

  void AddDataset(const corvid::RoutileDatasetMetadata& metadata) {
    FixtureCheck(index_->PutDataset(metadata));
  }

  std::string Name() { return "t" + std::to_string(next_name_++); }
  std::string Path(const std::string& name) const { return dir_ + "/rgraph-" + name + ".data"; }
  std::shared_ptr<RoadGraphIndex> index() const { return index_; }
  const std::string& dir() const { return dir_; }

 private:
  TempDirectory scratch_;
  std::string dir_ = scratch_.path();
  std::shared_ptr<RoadGraphIndex> index_;
  int next_name_ = 0;
};


}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_TEST_STORE_H_
