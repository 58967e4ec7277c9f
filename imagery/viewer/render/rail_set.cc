#include "imagery/viewer/render/rail_set.h"

#include <cstdint>
#include <queue>
#include <tuple>

namespace geo_imagery_viewer_lib_render {
namespace {

Vector3d PositionOf(const PhotoTarget& target) {
  return {target.longitude, target.latitude, target.altitude};
}

struct QueueEntry {
  double distance;
  // Equal distances leave in the order they were pushed.
  uint64_t order;
  PhotoTarget target;
};

struct FartherFirst {
  bool operator()(const QueueEntry& a, const QueueEntry& b) const {
    return std::tie(a.distance, a.order) > std::tie(b.distance, b.order);
  }
};

}  // namespace

void RailSet::Collect(const PhotoTarget& start) {
  vertices.clear();
  vertexNumbers.clear();
  bool incomplete = false;
  std::priority_queue<QueueEntry, std::vector<QueueEntry>, FartherFirst> queue;
  uint64_t pushed = 0;
  queue.push({0.0, pushed++, start});
  std::vector<PhotoTarget> rails;
  while (!queue.empty() && static_cast<int64_t>(vertices.size()) < maxVertices) {
    const QueueEntry entry = queue.top();
    queue.pop();
    if (vertexNumbers.count(entry.target.id) != 0) continue;
    vertexNumbers[entry.target.id] = static_cast<int32_t>(vertices.size());
    vertices.push_back(entry.target);
    rails.clear();
    incomplete |= graph->GetRails(entry.target.id, &rails);
    for (const PhotoTarget& rail : rails) {
      if (vertexNumbers.count(rail.id) != 0) continue;
      queue.push({entry.distance + Distance(PositionOf(entry.target), PositionOf(rail)), pushed++,
                  rail});
    }
  }
  if (vertices.size() == 1) vertices.clear();
  complete = !incomplete && graph->Query(start) != kNotKnownYet;
}

void RailSet::SetAnchor(const PhotoTarget& anchor) {
  if (!anchor.IsValid()) return;
  Collect(anchor);
  geometry.ClearLines();
  std::vector<PhotoTarget> rails;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const PhotoTarget& vertex = vertices[i];
    geometry.vertices.push_back({vertex.longitude, vertex.latitude, vertex.altitude});
    rails.clear();
    graph->GetRails(vertex.id, &rails);
    for (const PhotoTarget& rail : rails) {
      const auto it = vertexNumbers.find(rail.id);
      if (it != vertexNumbers.end()) {
        geometry.edges.emplace_back(static_cast<int32_t>(i), it->second);
      }
    }
  }
}

bool RailSet::ContainsPhoto(const PhotoTarget& target) const {
  if (vertices.empty() && !complete) return true;
  for (const PhotoTarget& vertex : vertices) {
    if (vertex.id == target.id) return true;
  }
  return false;
}

bool RailSet::CoversTarget(const PhotoTarget& target) const {
  if (vertices.empty() || !complete) return true;
  for (const PhotoTarget& vertex : vertices) {
    if (vertex.id == target.id) return true;
  }
  return graph->Query(target) == kNotKnownYet;
}

}  // namespace geo_imagery_viewer_lib_render
