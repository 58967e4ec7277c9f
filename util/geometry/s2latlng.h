// S2LatLng: a geographic position as a latitude and a longitude in radians, with conversions
// to and from S2Point, normalisation and the great-circle (haversine) distance. Plain value;
// thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_S2LATLNG_H_
#define ZUD_UTIL_GEOMETRY_S2LATLNG_H_

#include <cstdint>

#include "util/geometry/s1angle.h"
#include "util/geometry/s2point.h"

namespace zud {

class S2LatLng {
 public:
  constexpr S2LatLng() = default;
  constexpr S2LatLng(S1Angle lat, S1Angle lng) : lat_(lat.radians()), lng_(lng.radians()) {}

  static constexpr S2LatLng FromRadians(double lat, double lng) {
    return S2LatLng(S1Angle::Radians(lat), S1Angle::Radians(lng));
  }
  static constexpr S2LatLng FromDegrees(double lat, double lng) {
    return S2LatLng(S1Angle::Degrees(lat), S1Angle::Degrees(lng));
  }
  static constexpr S2LatLng FromE5(int32_t lat, int32_t lng) {
    return S2LatLng(S1Angle::E5(lat), S1Angle::E5(lng));
  }
  static constexpr S2LatLng FromE7(int32_t lat, int32_t lng) {
    return S2LatLng(S1Angle::E7(lat), S1Angle::E7(lng));
  }
  // lat = atan2(z, sqrt(x^2 + y^2)), lng = atan2(y, x); `p` need not be unit length.
  static S2LatLng FromPoint(const S2Point& p);
  static double Latitude(const S2Point& p);
  static double Longitude(const S2Point& p);

  constexpr S1Angle lat() const { return S1Angle::Radians(lat_); }
  constexpr S1Angle lng() const { return S1Angle::Radians(lng_); }

  // |lat| <= pi/2 and |lng| <= pi.
  bool is_valid() const;

  // (cos lat cos lng, cos lat sin lng, sin lat).
  S2Point ToPoint() const;

  // Latitude clamped to [-pi/2, pi/2] (NaN becomes pi/2), longitude brought into [-pi, pi]
  // with the IEEE remainder.
  S2LatLng Normalized() const;

  // The great-circle angle to `o` by the haversine formula, its term capped at 1 so that
  // antipodal points give pi.
  S1Angle GetDistance(const S2LatLng& o) const;

  friend constexpr S2LatLng operator+(const S2LatLng& a, const S2LatLng& b) {
    return FromRadians(a.lat_ + b.lat_, a.lng_ + b.lng_);
  }
  friend constexpr S2LatLng operator-(const S2LatLng& a, const S2LatLng& b) {
    return FromRadians(a.lat_ - b.lat_, a.lng_ - b.lng_);
  }
  friend constexpr S2LatLng operator*(double k, const S2LatLng& a) {
    return FromRadians(k * a.lat_, k * a.lng_);
  }
  friend constexpr bool operator==(const S2LatLng& a, const S2LatLng& b) {
    return a.lat_ == b.lat_ && a.lng_ == b.lng_;
  }
  friend constexpr bool operator!=(const S2LatLng& a, const S2LatLng& b) { return !(a == b); }

 private:
  double lat_ = 0;
  double lng_ = 0;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2LATLNG_H_
