// What a reroute takes from the previous directions answer, and the rules its own answer must
// meet. The previous answer comes from the Java side and is untrusted: every index it holds is
// checked. Failures are Status(kCodeFailure, 0). Thread-safe: pure functions over the messages
// passed in.
#ifndef ZUD_PROTO_CLIENT_REROUTE_ROUTE_H_
#define ZUD_PROTO_CLIENT_REROUTE_ROUTE_H_

#include <cstdint>
#include <vector>

#include "proto/client/compact_polyline.h"
#include "proto/client/zud_directions.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

struct PreviousRoute {
  // The points from the first step of the trip's first path to the first step of its second path
  // (or to the polyline's last point when the trip has one path), both included.
  std::vector<PolylinePoint> points;
  // Field 4 of the trip's polyline.
  int32_t polyline_field_4;
};

// Reads trip `trip_index` of previous.directions_response.directions and its polyline. Fails
// when the trip or polyline index is out of range, the polyline's two lists differ in length,
// the trip has no path, a path that names an end has no step, or the range is not
// 0 <= start <= end < number of points. The first step of a path is the first step of its
// first step group that has any.
StatusOr<PreviousRoute> ReadPreviousRoute(
    const directions::VelkinDirectionsResponseProto& previous, int64_t trip_index);

// Checks that `answer` holds exactly one trip with exactly one path and exactly one polyline,
// then raises the polyline's field 4 to `previous_polyline_field_4` and clears the trip's
// update_token and field_27. On failure the answer is unchanged.
Status FinishRerouteAnswer(int32_t previous_polyline_field_4,
                           directions::VelkinDirectionsResponseProto* answer);

}  // namespace zud

#endif  // ZUD_PROTO_CLIENT_REROUTE_ROUTE_H_
