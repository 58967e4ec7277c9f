// Reads one camera per line and prints the viewport that ViewportFromCamera gives for it, for
// the numpy transcription in viewport_oracle_test.py. A line holds
//   lat lng altitude has_rotation heading tilt roll width height field_of_view
// and the answer is "empty" or "lat_lo lat_hi lng_lo lng_hi" in radians.
#include <cstdio>

#include "offline/search/viewport/viewport_from_camera.h"

int main() {
  double lat, lng, altitude, heading, tilt, roll, fov;
  int has_rotation, width, height;
  while (std::scanf("%lf %lf %lf %d %lf %lf %lf %d %d %lf", &lat, &lng, &altitude, &has_rotation,
                    &heading, &tilt, &roll, &width, &height, &fov) == 10) {
    lumo_shared::geom::Camera camera;
    camera.mutable_location()->set_lat_degrees(lat);
    camera.mutable_location()->set_lng_degrees(lng);
    camera.mutable_location()->set_altitude(altitude);
    if (has_rotation != 0) {
      camera.mutable_rotation()->set_heading(static_cast<float>(heading));
      camera.mutable_rotation()->set_tilt(static_cast<float>(tilt));
      camera.mutable_rotation()->set_roll(static_cast<float>(roll));
    }
    camera.mutable_size()->set_width(width);
    camera.mutable_size()->set_height(height);
    camera.set_field_of_view(static_cast<float>(fov));
    zud::S2LatLngRect rect = zud::ViewportFromCamera(camera);
    if (rect.is_empty()) {
      std::printf("empty\n");
    } else {
      std::printf("%.17g %.17g %.17g %.17g\n", rect.lat().lo(), rect.lat().hi(), rect.lng().lo(),
                  rect.lng().hi());
    }
  }
  return 0;
}
