/*
 * Cuts one path's points out of an earlier directions answer, then carries that polyline's field 4
 * over into the new answer. ReadPreviousRoute follows the trip, polyline and step indexes, testing
 * each before it is used, and its polyline_field_4 is the kind of value FinishRerouteAnswer takes
 * as its first argument. Neither function keeps state, so the caller has to hold that value
 * between the two calls.
 */
#include "proto/client/reroute_route.h"

#include <algorithm>

namespace zud {
namespace {

Status Failure() { return Status(kCodeFailure, 0); }

// A path's first step, or null when the path has no step.
const lumo_velkin::directions::Step* FirstStep(const lumo_velkin::directions::Path& path) {
  for (int g = 0; g < path.step_group_size(); ++g) {
    if (path.step_group(g).step_size() > 0) return &path.step_group(g).step(0);
  }
  return nullptr;
}

}  // namespace

StatusOr<PreviousRoute> ReadPreviousRoute(
    const directions::VelkinDirectionsResponseProto& previous, int64_t trip_index) {
  const directions::DirectionsProto& directions = previous.directions_response().directions();
  // Compared at 64 bits before the cast below, so 1 << 32 is refused and not cut down to trip 0.
  if (trip_index < 0 || trip_index >= directions.trips_size()) return Failure();
  const lumo_velkin::directions::Trip& trip = directions.trips(static_cast<int>(trip_index));
  const int32_t polyline_index = trip.polyline_index();
  if (polyline_index < 0 || polyline_index >= directions.polylines_size()) return Failure();
  const directions::CompactPolylineProto& polyline = directions.polylines(polyline_index);
  if (polyline.lat_deltas_size() != polyline.lng_deltas_size()) return Failure();
  if (trip.paths_size() == 0) return Failure();
  const lumo_velkin::directions::Step* first = FirstStep(trip.paths(0));
  if (first == nullptr) return Failure();
  const int32_t start = first->polyline_point_index();
  // With a single path, a polyline without points gives -1 here, and the range check below then
  // fails whatever start is.
  int32_t end = CompactPolylinePointCount(polyline) - 1;
  if (trip.paths_size() > 1) {
    const lumo_velkin::directions::Step* second = FirstStep(trip.paths(1));
    if (second == nullptr) return Failure();
    end = second->polyline_point_index();
  }
  if (start < 0 || start > end || end >= CompactPolylinePointCount(polyline)) return Failure();
  return PreviousRoute{DecodeCompactPolyline(polyline, start, end), polyline.field_4()};
}

Status FinishRerouteAnswer(int32_t previous_polyline_field_4,
                           directions::VelkinDirectionsResponseProto* answer) {
  // Checked through a const view, because a mutable accessor would create absent submessages and
  // so change an answer that is then refused.
  const directions::DirectionsProto& read = answer->directions_response().directions();
  if (read.trips_size() != 1 || read.trips(0).paths_size() != 1 || read.polylines_size() != 1) {
    return Failure();
  }
  directions::DirectionsProto* directions =
      answer->mutable_directions_response()->mutable_directions();
  directions::CompactPolylineProto* polyline = directions->mutable_polylines(0);
  // Field 4 can only rise: 70 with a previous 90 becomes 90.
  polyline->set_field_4(std::max(polyline->field_4(), previous_polyline_field_4));
  lumo_velkin::directions::Trip* trip = directions->mutable_trips(0);
  trip->clear_update_token();
  trip->clear_field_27();
  return Status();
}

}  // namespace zud
