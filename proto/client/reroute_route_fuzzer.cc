// Reads the route to follow from an arbitrary previous directions answer, as the reroute natives
// do with the bytes the Java side passes, and finishes an answer built from what it read.
#include <cstddef>
#include <cstdint>

#include "proto/client/reroute_route.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zud::directions::VelkinDirectionsResponseProto previous;
  if (!previous.ParsePartialFromArray(data, static_cast<int>(size))) return 0;
  for (int64_t trip_index : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{1} << 31}) {
    zud::StatusOr<zud::PreviousRoute> route = zud::ReadPreviousRoute(previous, trip_index);
    if (!route.ok()) continue;
    zud::directions::VelkinDirectionsResponseProto answer;
    zud::directions::DirectionsProto* directions =
        answer.mutable_directions_response()->mutable_directions();
    zud::CompactPolylineWriter writer(directions->add_polylines());
    for (const zud::PolylinePoint& point : route.value().points) {
      writer.Append(point.lat_e7, point.lng_e7);
    }
    directions->add_trips()->add_paths();
    zud::Status finished = zud::FinishRerouteAnswer(route.value().polyline_field_4, &answer);
    if (!finished.ok()) __builtin_trap();  // one trip, one path, one polyline: must succeed
  }
  return 0;
}
