// WaypointLookup: what the route engine asks of the search side. It resolves the requested
// waypoints of a directions request into waypoint results and their access points, and stamps
// click-tracking tokens on a finished directions answer. The search side owns the object; it
// outlives every controller that borrows it. Calls come under the routing controller's lock.
#ifndef ZUD_OFFLINE_ROUTING_ENGINE_WAYPOINT_LOOKUP_H_
#define ZUD_OFFLINE_ROUTING_ENGINE_WAYPOINT_LOOKUP_H_

#include <string>

#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/zud_directions.pb.h"
#include "proto/routing/routing.pb.h"
#include "util/status.h"

namespace zud {

// The click-tracking half of what the search side offers: reroutes, which look no waypoint up,
// need only this.
class DirectionsTracking {
 public:
  virtual ~DirectionsTracking() = default;

  // Stamps tokens built from `tracking_text`, `logging` and the running *counter (1 at the
  // call) on the sub-elements of *response that carry none yet.
  virtual void AnnotateSubElementTracking(const std::string& tracking_text,
                                          const lumo_velkin::LoggingParams& logging,
                                          zud::directions::DirectionsResponse* response,
                                          int* counter) = 0;
};

class WaypointLookup : public DirectionsTracking {
 public:
  // Writes one waypoint result per requested waypoint into the directions of *response and one
  // internal entry (its access points) per waypoint into *internal. Its failures pass through
  // the engine unchanged.
  virtual Status LookupWaypoints(const lumo_zud_offline::common::RequestContext& context,
                                 const zud::directions::VelkinDirectionsRequestProto& request,
                                 zud::directions::VelkinDirectionsResponseProto* response,
                                 lumo_zud_offline::routing::InternalDirectionsRequestData* internal) = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_ENGINE_WAYPOINT_LOOKUP_H_
