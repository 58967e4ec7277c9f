#include "imagery/viewer/render/rail_set.h"

#include <cstdint>
#include <map>
#include <queue>
#include <tuple>
#include <utility>

namespace geo_imagery_viewer_lib_render {
namespace {

Vector3d PositionOf(const PhotoTarget& target) {
  return {target.longitude, target.latitude, target.altitude};
}

struct QueueEntry {
  double distance;
  // Equal distances leave in the order they were pushed.
  uint64_t order;
  // The rail reached; no page for the start.
  RailVertex rail;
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
  // The queue holds references to page vertices, and a rail is queued again only when it is
  // reached at a shorter distance: an entry that could not leave the queue first for its rail
  // is never pushed, and the others leave in the same order as if every reach were queued.
  // Gathered rails are marked (negative distance) and not queued again; a rail that names a
  // gathered photo through another vertex is skipped when it leaves.
  std::map<RailVertex, double> reached;
  constexpr double kGathered = -1;
  std::priority_queue<QueueEntry, std::vector<QueueEntry>, FartherFirst> queue;
  uint64_t pushed = 0;
  queue.push({0.0, pushed++, RailVertex()});
  std::vector<RailVertex> rails;
  while (!queue.empty() && static_cast<int64_t>(vertices.size()) < maxVertices) {
    const QueueEntry entry = queue.top();
    queue.pop();
    const bool isStart = entry.rail.page == nullptr;
    if (!isStart && reached[entry.rail] == kGathered) continue;
    PhotoTarget target = isStart ? start : entry.rail.Target();
    if (vertexNumbers.count(target.id) != 0) continue;
    if (!isStart) reached[entry.rail] = kGathered;
    vertexNumbers[target.id] = static_cast<int32_t>(vertices.size());
    const Vector3d from = PositionOf(target);
    vertices.push_back(std::move(target));
    rails.clear();
    incomplete |= graph->GetRails(vertices.back().id, &rails);
    for (const RailVertex& rail : rails) {
      const double distance = entry.distance + Distance(from, rail.Position());
      const auto [it, first] = reached.emplace(rail, distance);
      if (!first) {
        if (it->second == kGathered || it->second <= distance) continue;
        it->second = distance;
      }
      queue.push({distance, pushed++, rail});
    }
  }
  if (vertices.size() == 1) vertices.clear();
  complete = !incomplete && graph->Query(start) != kNotKnownYet;
}

void RailSet::SetAnchor(const PhotoTarget& anchor) {
  if (!anchor.IsValid()) return;
  Collect(anchor);
  geometry.ClearLines();
  std::vector<RailVertex> rails;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const PhotoTarget& vertex = vertices[i];
    geometry.vertices.push_back({vertex.longitude, vertex.latitude, vertex.altitude});
    rails.clear();
    graph->GetRails(vertex.id, &rails);
    for (const RailVertex& rail : rails) {
      const auto it = vertexNumbers.find(rail.Target().id);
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
