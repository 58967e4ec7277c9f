// RouteEngine: answers one directions request of a routing controller. It lets the search side
// resolve the waypoints, builds a road graph over the stored tiles and loads the tiles around
// the waypoints, matches each waypoint's locations to road segments, runs one route search per
// leg (each leg starting where the previous one arrived) and hands the legs to the describer,
// filling an optional statistics message with timings and counters. Built per call under the
// controller's lock and deleted after it; one thread.
#ifndef ZUD_OFFLINE_ROUTING_ENGINE_ROUTE_ENGINE_H_
#define ZUD_OFFLINE_ROUTING_ENGINE_ROUTE_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/route_describer.h"
#include "offline/routing/engine/waypoint_lookup.h"
#include "offline/routing/matcher/waypoint_matcher.h"
#include "offline/routing/search/road_graph_search.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/waypoint_location_record.h"
#include "util/geometry/s2point.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/zud_directions.pb.h"
#include "proto/client/zud_offline_parameters.pb.h"
#include "proto/routing/routing.pb.h"
#include "util/status.h"

namespace zud {

// An optional text sink for per-leg trace lines.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void Write(const std::string& text) = 0;
};

// Wall-clock stopwatch in nanoseconds.
class Stopwatch {
 public:
  void Start();
  // Accumulated plus running time, in whole milliseconds.
  int64_t Milliseconds() const;
  void Stop();
  void Restart() {
    accumulated_ = 0;
    Start();
  }

 private:
  int64_t start_ = 0;
  int64_t accumulated_ = 0;
};

// Where a rerouted device rejoins the followed section: `ahead` radians along the section from
// the device's projection onto it, ahead = max(min_ahead, min(3 x the device's distance,
// max_ahead)). Past the section's end: its last vertex, unknown heading (+infinity) and
// vertex index = number of vertices. `section` must not be empty.
struct RejoinPoint {
  S2Point point;
  double heading;
  int vertex_index;  // the vertex after the point
};
RejoinPoint FindRejoinPoint(const std::vector<S2Point>& section, const S2Point& device,
                            double min_ahead, double max_ahead);

class RouteEngine {
 public:
  using GraphFactory = std::function<Status(std::unique_ptr<RoadGraph>*)>;

  // `trace` (borrowed, may be null) receives the trace lines.
  RouteEngine(GraphFactory graph_factory, TraceSink* trace)
      : graph_factory_(std::move(graph_factory)), trace_(trace) {}
  virtual ~RouteEngine();

  // The search-side object that stamps click-tracking tokens on reroute answers (borrowed;
  // none by default: reroutes call no waypoint lookup).
  void set_tracking(DirectionsTracking* tracking) { tracking_ = tracking; }

  // Answers `request` into *response. Requests that get no route (travel mode other than 0,
  // unresolved waypoints, waypoints outside the tiles, no path) return OK with the directions'
  // status 4. Failures the engine detects are (kCodeFailure, 0); the waypoint lookup's, the
  // graph factory's, the tiles' and the describer's pass through. `stats` may be null.
  virtual Status GetDirections(WaypointLookup* lookup,
                               const lumo_zud_offline::common::RequestContext& context,
                               const zud::directions::VelkinDirectionsRequestProto& request,
                               zud::directions::VelkinDirectionsResponseProto* response,
                               lumo_zud_offline::routing::GetDirectionsStatsProto* stats);

  // Brings the device of `context` back onto trip `trip_index` of `current`: one leg from the
  // device to a rejoin point a look-ahead distance along the followed section, described, with
  // the rest of the followed trip spliced behind it. No route (OK, status 4) when the
  // locations lie outside the tiles or no path is found. Failures the engine detects are
  // (kCodeFailure, 0). `stats` may be null.
  virtual Status GetReroute(const lumo_zud_offline::common::RequestContext& context,
                            const zud::OfflineReroutingParametersProto& parameters,
                            const zud::directions::VelkinDirectionsRequestProto& request,
                            const zud::directions::VelkinDirectionsResponseProto& current,
                            int trip_index,
                            zud::directions::VelkinDirectionsResponseProto* response,
                            lumo_zud_offline::routing::GetDirectionsStatsProto* stats);

 protected:
  virtual std::unique_ptr<WaypointMatcher> CreateWaypointMatcher(RoadGraph* graph);
  virtual std::unique_ptr<RoadGraphSearch> CreateRouteSearch();
  virtual std::unique_ptr<RouteDescriber> CreateDescriber(
      const lumo_zud_offline::common::RequestContext& context,
      const std::vector<LocationList>& lists, int32_t units_mode,
      const zud::directions::Options& options,
      zud::directions::VelkinDirectionsResponseProto* response, RoadGraph* graph);

  // Builds the graph and loads the tiles of every list; *all_found tells whether every
  // location lies in the loaded tiles.
  Status LoadGraphForWaypoints(std::vector<LocationList>* lists, bool* all_found);
  // One search per leg into *legs; an empty *legs (OK) when a leg has no path.
  Status SearchLegs(const std::vector<LocationList>& lists, uint64_t low, uint64_t high,
                    std::vector<SearchLegResult>* legs);
  Status AssembleDirectionsResponse(const std::vector<LocationList>& lists,
                                    const lumo_zud_offline::common::RequestContext& context,
                                    int32_t units_mode, const zud::directions::Options& options,
                                    const std::vector<SearchLegResult>& legs,
                                    zud::directions::VelkinDirectionsResponseProto* response);
  // Steps common to both requests: answer field 20, the no-route status and the request's
  // travel mode (returned).
  int StartAnswer(const zud::directions::VelkinDirectionsRequestProto& request,
                  zud::directions::VelkinDirectionsResponseProto* response);
  // Copies the road graph's counters into the statistics and takes its deferred status.
  Status FinishWithGraph(Status kept);

  // Adds `value` to a statistics field (when there is a statistics message).
  void AddStat(int64_t (lumo_zud_offline::routing::GetDirectionsStatsProto::*get)() const,
               void (lumo_zud_offline::routing::GetDirectionsStatsProto::*set)(int64_t),
               int64_t value);

  GraphFactory graph_factory_;
  TraceSink* trace_;
  DirectionsTracking* tracking_ = nullptr;
  std::unique_ptr<RoadGraph> graph_;
  lumo_zud_offline::routing::GetDirectionsStatsProto* stats_ = nullptr;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_ENGINE_ROUTE_ENGINE_H_
