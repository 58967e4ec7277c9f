/*
 * Stores a one-cell network on disk, opens a road graph over it and describes paths built from its
 * segments. The steps depend on each other: the tile and dataset are stored before the graph
 * opens, and the tile is fetched last.
 */
#include "offline/routing/describer/testing/route_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace zud {

RouteFixture::RouteFixture(const roadnet::RoadNetwork& network) {
  cells_ = roadnet::TileNetwork(network, kLevel, kVersion);
  // Segment() makes its handles from the single tile_, so a network over several cells cannot be
  // served.
  if (cells_.size() != 1) {
    std::fprintf(stderr, "route fixture: the network spans %zu cells\n", cells_.size());
    std::abort();
  }
  for (size_t g = 0; g < cells_[0].segment_ids.size(); ++g) {
    // The position in segment_ids is the tile-wide index: ids {7, 3} map 7 to 0 and 3 to 1.
    tile_index_[cells_[0].segment_ids[g]] = static_cast<uint32_t>(g);
  }
  store_.AddTile(cells_[0].cell, kVersion, 1);
  store_.AddDataset(kVersion, kLevel, 1);
  graph_ = std::make_unique<RoadGraph>(store_.dir(), store_.index());
  int32_t layer = 0;
  if (!graph_->AddDataset(kVersion, &layer).ok()) std::abort();
  // The tile key includes the layer that AddDataset() reports, so the dataset has to be added
  // first.
  tile_ = graph_->GetTile(PackTileKey(cells_[0].key.cell_id().x(), cells_[0].key.cell_id().y(),
                                      static_cast<uint32_t>(layer)));
  if (tile_ == nullptr) std::abort();
}

RouteFixture::~RouteFixture() {
  // The graph is closed before its files go. A failed removal lands in `ignored` instead of
  // throwing from the destructor.
  graph_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(store_.dir(), ignored);
}

ExpandedPath RouteFixture::Path(const std::vector<int>& ids, double start, double end) const {
  std::vector<RoadSegmentHandle> handles;
  for (int id : ids) handles.push_back(Segment(id));
  return ExpandedPath(std::move(handles), start, end);
}

DescribedPath::DescribedPath(ExpandedPath described,
                             const corvid::RoutileDatasetMetadata* dataset,
                             const std::vector<std::vector<WaypointLocationRecord>>* lists,
                             int32_t units_mode)
    : path(std::move(described)) {
  // The inputs point at this object's own members. `describer` is declared last and so destroyed
  // first, before anything it was given here.
  PathDescriberInputs in;
  in.path = &path;
  in.dataset = dataset;
  in.units_mode = units_mode;
  in.localizer = &localizer;
  in.options = &options;
  in.location_lists = lists;
  in.name_cache = &cache;
  in.polyline = &polyline;
  in.polyline_writer = &writer;
  in.road_totals = &totals;
  describer = std::make_unique<PathDescriber>(in);
  describer->FormSteps();
}

corvid::RoutileDatasetMetadata ScaledDataset(int32_t scale) {
  corvid::RoutileDatasetMetadata metadata;
  metadata.add_cost_model_metadata()->set_field_1(scale);
  return metadata;
}

}  // namespace zud
