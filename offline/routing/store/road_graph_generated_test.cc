// Generated road networks written through the store's transactions read back through
// RoadGraph: every arc of the network (with its cost, across tiles through external
// references), every segment's cost and polyline.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "offline/routing/store/road_graph.h"
#include "offline/routing/testing/road_network.h"
#include "offline/routing/tile/packed_arc.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

// Writes a generated network through RoutingDataStore, opens the result again as an index and a
// RoadGraph, and compares what the tiles yield with the network in memory. The test runs once per
// encryption kind, which the choice of directories brings about. Tiles know a segment only by its
// position in a cell, so both sides are brought back to the network's segment ids before they are
// compared.
class GeneratedStoreTest : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedStoreTest, EveryArcAndSegmentReadsBack) {
  const int kind = GetParam();
  const roadnet::RoadNetwork network = roadnet::MakeGrid(7, 3000, 11);
  const TempDirectory metadata_directory, data_directory;
  const std::string metadata = metadata_directory.path();
  // Equal directories give counter mode per file (kind 1), separate ones GCM per slice.
  const std::string data = kind == 1 ? metadata : data_directory.path();
  RoadGraphIndexOwner owner;
  owner.metadata_directory = metadata;
  owner.data_directory = data;
  {
    // The store lives only in this block, so the writer is gone before the index is opened for
    // reading, while `owner` serves both.
    RoutingDataStore store(data, true, &owner);
    // Confirms that the directory layout really produced the kind under test; otherwise both
    // parameters could exercise the same one.
    ASSERT_EQ(store.encryption_kind(), kind);
    ASSERT_TRUE(roadnet::WriteStore(network, 12, 5, &store).ok());
  }
  std::shared_ptr<RoadGraphIndex> index;
  ASSERT_TRUE(OpenRoadGraphIndex(&owner, &index).ok());
  RoadGraph graph(data, index);
  int32_t layer;
  ASSERT_TRUE(graph.AddDataset(5, &layer).ok());

  // The arguments 12 and 5 must match those given to WriteStore, so that these cells describe the
  // tiles just stored.
  const auto cells = roadnet::TileNetwork(network, 12, 5);
  // With a single cell, no arc would cross into another tile.
  ASSERT_GT(cells.size(), 1u);
  std::map<TileKey, const roadnet::TiledCell*> by_key;
  for (const auto& cell : cells) {
    // The layer that AddDataset returned is part of the key, so the map can be searched with keys
    // the graph itself produces.
    by_key[PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), layer)] = &cell;
  }
  std::map<int, roadnet::Segment> segments;
  for (const roadnet::Segment& segment : roadnet::Segments(network)) segments[segment.id] = segment;
  // Being sets, these ignore order and merge arcs with equal ends and cost.
  std::set<std::tuple<int, int, int32_t>> expected_arcs, found_arcs;
  for (const auto& arc : roadnet::Arcs(network)) {
    expected_arcs.insert({arc.from_segment, arc.to_segment, arc.cost});
  }
  for (const auto& [key, cell] : by_key) {
    RoadGraphTile* tile = graph.GetTile(key);
    ASSERT_NE(tile, nullptr);
    for (uint32_t i = 0; i < cell->segment_ids.size(); ++i) {
      const roadnet::Segment& segment = segments.at(cell->segment_ids[i]);
      EXPECT_EQ(SegmentCost(0, tile, i), std::make_pair(true, uint32_t(segment.cost)));
      const SegmentDetail* detail = tile->DetailAt(i);
      ASSERT_NE(detail, nullptr);
      std::vector<std::pair<int32_t, int32_t>> points;
      // The last argument turns the points round when the stored direction is not 0, so they are
      // expected to run from `from` to `to` in either case.
      ASSERT_TRUE(GetPolylineE5(tile, *detail, &points, detail->direction != 0));
      const auto& from = network.intersections[segment.from];
      const auto& to = network.intersections[segment.to];
      EXPECT_EQ(points, (std::vector<std::pair<int32_t, int32_t>>{{from.lat5, from.lng5},
                                                                 {to.lat5, to.lng5}}));
      // Stops at the first arc whose owner is not -1, so only the leading arcs of direction 0 are
      // collected.
      for (ArcIterator it(tile, i, 0); !it.done() && it.owner() == -1; it.Next()) {
        RoadSegmentId target;
        // The arc's index field has meaning only within this tile. ResolveSegment turns it into an
        // id that may lie in another tile, whose key and segment index then lead back to a network
        // id.
        ASSERT_TRUE(tile->ResolveSegment(PackedArcRecord::IndexField(it.arc()), &target));
        auto target_cell = by_key.find(SegmentTileKey(target));
        ASSERT_NE(target_cell, by_key.end());
        int32_t cost;
        ASSERT_TRUE(RoadGraphArc::Decode(0, tile, it.arc(), -1, &cost));
        found_arcs.insert({segment.id, target_cell->second->segment_ids[SegmentIndexOf(target)],
                           cost});
      }
    }
  }
  // Equality catches both lost arcs and invented ones, as well as a wrong cost, since the cost is
  // part of each tuple.
  EXPECT_EQ(found_arcs, expected_arcs);
  EXPECT_TRUE(graph.deferred_status().ok()) << graph.deferred_status().ToString();
}

INSTANTIATE_TEST_SUITE_P(EncryptionKinds, GeneratedStoreTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace zud
