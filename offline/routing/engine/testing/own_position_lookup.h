// Test helper: a waypoint lookup that resolves every requested waypoint to its own position,
// without access points, giving waypoint k the status statuses[k] (0 when absent), and counts
// its lookups and the tracking texts it was asked to stamp. Test-only; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_ENGINE_TESTING_OWN_POSITION_LOOKUP_H_
#define ZUD_OFFLINE_ROUTING_ENGINE_TESTING_OWN_POSITION_LOOKUP_H_

#include <string>
#include <vector>

#include "offline/routing/engine/waypoint_lookup.h"

namespace zud {

class OwnPositionLookup : public WaypointLookup {
 public:
  Status LookupWaypoints(const lumo_zud_offline::common::RequestContext&,
                         const zud::directions::VelkinDirectionsRequestProto& request,
                         zud::directions::VelkinDirectionsResponseProto* response,
                         lumo_zud_offline::routing::InternalDirectionsRequestData* internal) override {
    ++lookups;
    size_t k = 0;
    for (const auto& waypoint : request.directions_request().waypoints()) {
      auto* result =
          response->mutable_directions_response()->mutable_directions()->add_waypoint_results();
      *result->mutable_location()->mutable_query() = waypoint;
      const int status = k < statuses.size() ? statuses[k] : 0;
      result->set_status(static_cast<lumo_velkin::directions::WaypointResult::Status>(status));
      internal->add_waypoint_result();
      ++k;
    }
    return Status();
  }
  void AnnotateSubElementTracking(const std::string& text, const lumo_velkin::LoggingParams&,
                                  zud::directions::DirectionsResponse*, int* counter) override {
    annotated.push_back(text);
    first_counters.push_back(*counter);
  }

  int lookups = 0;
  std::vector<int> statuses;
  std::vector<std::string> annotated;
  std::vector<int> first_counters;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_ENGINE_TESTING_OWN_POSITION_LOOKUP_H_
