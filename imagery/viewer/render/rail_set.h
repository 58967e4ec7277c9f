// RailSet: the nearest part of the area connectivity graph around an anchor photo, gathered in
// order of path distance, with the rail line geometry the frame draws, and the tests of whether
// a photo or a neighbour target is covered by the rails. GL thread only.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_RAIL_SET_H_
#define ZUD_IMAGERY_VIEWER_RENDER_RAIL_SET_H_

#include <cstdint>
#include <map>
#include <vector>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/render/area_connectivity_graph.h"
#include "imagery/viewer/render/area_page_request.h"
#include "imagery/viewer/render/line_geometry.h"

namespace geo_imagery_viewer_lib_render {

inline constexpr int32_t kRailSetMaxVertices = 20;

class RailSet {
 public:
  // `graph` is borrowed and outlives the rail set.
  explicit RailSet(AreaConnectivityGraph* graph) : graph(graph) {}

  // Gathers up to maxVertices targets from `start` in order of path distance (earth-centred
  // edge lengths); a lone start leaves `vertices` empty. `complete` is set when no neighbour
  // was missing from the loaded pages and the graph knows whether `start` is connected.
  void Collect(const PhotoTarget& start);
  // For a valid anchor: Collect from it and rebuild `geometry` (one vertex per target, one edge
  // per rail between two collected targets). An invalid anchor changes nothing.
  void SetAnchor(const PhotoTarget& anchor);
  // True while nothing is gathered and the set is incomplete, or when `target` is gathered.
  bool ContainsPhoto(const PhotoTarget& target) const;
  // True when nothing is gathered, the set is incomplete, `target` is gathered, or the graph
  // does not know `target` yet.
  bool CoversTarget(const PhotoTarget& target) const;

  AreaConnectivityGraph* graph;
  std::vector<PhotoTarget> vertices;
  std::map<api::PhotoId, int32_t> vertexNumbers;
  int32_t maxVertices = kRailSetMaxVertices;
  LineGeometry geometry;
  bool complete = false;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_RAIL_SET_H_
