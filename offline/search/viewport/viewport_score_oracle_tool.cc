// Reads one viewport and feature per line and prints CameraViewport's score of the feature
// under the embedded model, for the transcription in viewport_score_oracle_test.py. A line
// holds "lat_lo lat_hi lng_lo lng_hi type lat lng" in radians (lat_lo > lat_hi for the empty
// viewport); the answer is the score with 17 digits.
#include <cinttypes>
#include <cstdio>

#include "offline/search/viewport/camera_viewport.h"
#include "offline/search/viewport/viewport_boost_model.h"

int main() {
  const zud::ViewportBoostFunctionTable table(zud::ParseViewportBoostModel());
  double lat_lo, lat_hi, lng_lo, lng_hi, lat, lng;
  uint32_t type;
  while (std::scanf("%lf %lf %lf %lf %" SCNu32 " %lf %lf", &lat_lo, &lat_hi, &lng_lo, &lng_hi,
                    &type, &lat, &lng) == 7) {
    zud::S2LatLngRect rect = lat_lo > lat_hi
                                 ? zud::S2LatLngRect::Empty()
                                 : zud::S2LatLngRect(zud::R1Interval(lat_lo, lat_hi),
                                                     zud::S1Interval(lng_lo, lng_hi));
    zud::CameraViewport viewport(&table, rect);
    std::printf("%.17g\n", viewport.ScoreAt(type, zud::S2LatLng::FromRadians(lat, lng)));
  }
  return 0;
}
