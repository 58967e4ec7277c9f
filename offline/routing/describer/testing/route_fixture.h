// Test routes over generated road networks: a network tiled into one cell of a test store,
// its segments as handles by network segment id, expanded paths over them, and a path
// describer run over such a path with an English localizer. Test-only; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_ROUTE_FIXTURE_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_ROUTE_FIXTURE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/path_describer.h"
#include "offline/routing/describer/road_lists.h"
#include "offline/routing/describer/road_name.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"

namespace zud {

class RouteFixture {
 public:
  static constexpr int kLevel = 12;
  static constexpr int kVersion = 5;

  // Tiles `network` (which must fit one cell) into the store and opens a road graph over it.
  explicit RouteFixture(const roadnet::RoadNetwork& network);
  // Closes the graph and removes the store's directory.
  ~RouteFixture();

  // The tile-wide index of network segment `id`.
  uint32_t TileIndex(int id) const { return tile_index_.at(id); }
  RoadSegmentHandle Segment(int id) const { return RoadSegmentHandle(tile_, TileIndex(id)); }
  // The path over network segments `ids` with the part's fractions.
  ExpandedPath Path(const std::vector<int>& ids, double start = 0.0, double end = 1.0) const;
  RoadGraph* graph() const { return graph_.get(); }
  RoadGraphTile* tile() const { return tile_; }
  const roadnet::TiledCell& cell() const { return cells_.front(); }

 private:
  std::vector<roadnet::TiledCell> cells_;
  std::map<int, uint32_t> tile_index_;
  TestStore store_;
  std::unique_ptr<RoadGraph> graph_;
  RoadGraphTile* tile_ = nullptr;
};

// One path described whole with the English localizer, through a fresh polyline.
struct DescribedPath {
  // Describes `path` with the dataset metadata `dataset` (null: time scale 1) and `lists` (the
  // waypoint candidates; null for none).
  DescribedPath(ExpandedPath path, const corvid::RoutileDatasetMetadata* dataset,
                const std::vector<std::vector<WaypointLocationRecord>>* lists = nullptr,
                int32_t units_mode = 0);

  ExpandedPath path;
  Localizer localizer;
  NameCache cache;
  RoadTotals totals{&localizer};
  directions::CompactPolylineProto polyline;
  CompactPolylineWriter writer{&polyline};
  directions::Options options;
  std::unique_ptr<PathDescriber> describer;
};

// Metadata of a dataset whose time scale is `scale`.
corvid::RoutileDatasetMetadata ScaledDataset(int32_t scale);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_ROUTE_FIXTURE_H_
