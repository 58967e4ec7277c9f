/*
 * Converts between latitude-longitude pairs and vectors, and measures great-circle angles. Only
 * Normalized brings angles into range; the rest take them as given.
 */
#include "util/geometry/s2latlng.h"

#include <algorithm>
#include <cmath>

#include "util/geometry/s2.h"

namespace zud {

double S2LatLng::Latitude(const S2Point& p) {
  return std::atan2(p.z(), std::sqrt(p.x() * p.x() + p.y() * p.y()));
}

double S2LatLng::Longitude(const S2Point& p) { return std::atan2(p.y(), p.x()); }

S2LatLng S2LatLng::FromPoint(const S2Point& p) { return FromRadians(Latitude(p), Longitude(p)); }

bool S2LatLng::is_valid() const {
  return std::fabs(lat_) <= S2::kPiOver2 && std::fabs(lng_) <= S2::kPi;
}

S2Point S2LatLng::ToPoint() const {
  double cos_lat = std::cos(lat_);
  return S2Point(cos_lat * std::cos(lng_), cos_lat * std::sin(lng_), std::sin(lat_));
}

S2LatLng S2LatLng::Normalized() const {
  double lat;
  // NaN fails this test and the next, so it ends in the last branch.
  if (lat_ > -S2::kPiOver2 && lat_ < S2::kPiOver2) {
    lat = lat_;
  } else if (lat_ <= -S2::kPiOver2) {
    lat = -S2::kPiOver2;
  } else {
    lat = S2::kPiOver2;  // also NaN
  }
  // 4.0 becomes 4 - 2 * pi, about -2.283; an exact -pi stays -pi.
  return FromRadians(lat, std::remainder(lng_, S2::kTwoPi));
}

S1Angle S2LatLng::GetDistance(const S2LatLng& o) const {
  double dlat = std::sin(0.5 * (o.lat_ - lat_));
  double dlng = std::sin(0.5 * (o.lng_ - lng_));
  double x = dlat * dlat + dlng * dlng * std::cos(lat_) * std::cos(o.lat_);
  // A NaN term gives pi, since std::min keeps its first argument when the comparison fails.
  return S1Angle::Radians(2 * std::asin(std::sqrt(std::min(1.0, x))));
}

}  // namespace zud
