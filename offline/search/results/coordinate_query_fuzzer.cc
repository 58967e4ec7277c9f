// Any query text: ParseCoordinateQuery must not crash, and every position it accepts lies
// within +-90 degrees of latitude and +-180 of longitude. The camera lets short location
// codes complete.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "offline/search/results/coordinate_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zud::ResponseCameraBuilder builder;
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lat_degrees(47.4);
  camera.mutable_location()->set_lng_degrees(8.6);
  camera.mutable_location()->set_altitude(1000);
  camera.mutable_size()->set_width(1024);
  camera.mutable_size()->set_height(768);
  camera.set_field_of_view(30);
  const std::string query(reinterpret_cast<const char*>(data), size);
  zud::VelkinPlaceProto place;
  if (zud::ParseCoordinateQuery(query, builder, &camera, &place)) {
    const double lat = place.location().lat_degrees();
    const double lng = place.location().lng_degrees();
    if (!(lat >= -90 && lat <= 90 && lng >= -180 && lng <= 180)) std::abort();
  }
  return 0;
}
