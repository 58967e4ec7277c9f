// The parts of one route: the legs of the route search gathered into path segments, one per
// stretch between two waypoints that the route stops at (vias). A route's assembler keeps one
// PathSegmentList, filled by the engine through AppendLeg and FinishPath. Not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_SEGMENTS_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_SEGMENTS_H_

#include <memory>
#include <vector>

#include "offline/routing/search/road_graph_search.h"
#include "proto/client/velkin_directions.pb.h"

namespace zud {

struct PathSegment {
  std::vector<RoadSegmentId> segment_ids;
  double start_fraction = -1.0;
  double end_fraction = -1.0;
  // The address of the waypoint that ends the segment; none until FinishPath gives one.
  std::unique_ptr<lumo_velkin::directions::Address> destination;
};

class PathSegmentList {
 public:
  // Adds a leg's segments to the open path segment (a new one when the list is finished). A leg
  // continuing the open segment starts where it ended: its first id is dropped (logged when it
  // differs). A leg without segments changes nothing.
  void AppendLeg(const SearchLegResult& leg);
  // Closes the open segment at `waypoint`, taking the address of its location when present;
  // true.
  bool FinishPath(const lumo_velkin::directions::WaypointResult& waypoint);

  bool finished() const { return finished_; }
  std::vector<PathSegment>& segments() { return segments_; }
  const std::vector<PathSegment>& segments() const { return segments_; }

 private:
  std::vector<PathSegment> segments_;
  bool finished_ = true;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_SEGMENTS_H_
