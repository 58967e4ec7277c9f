// S2LatLngRect: a latitude-longitude rectangle, a closed latitude interval within
// [-pi/2, pi/2] and a longitude interval of the circle (which may wrap through +-pi). Empty
// when both intervals are empty. Plain value; thread-safe to share.
//
// Byte encoding (33 bytes, doubles in little-endian byte order):
//   +---------+--------+--------+--------+--------+
//   | version | lat.lo | lat.hi | lng.lo | lng.hi |
//   | 1 byte  | 8      | 8      | 8      | 8      |
//   +---------+--------+--------+--------+--------+
// with version 1; a reader accepts versions up to 1.
#ifndef ZUD_UTIL_GEOMETRY_S2LATLNGRECT_H_
#define ZUD_UTIL_GEOMETRY_S2LATLNGRECT_H_

#include "util/geometry/r1interval.h"
#include "util/geometry/s1angle.h"
#include "util/geometry/s1interval.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2region.h"

namespace zud {

class S2LatLngRect final : public S2Region {
 public:
  static constexpr unsigned char kCurrentEncodingVersion = 1;
  static constexpr int kEncodedSize = 33;

  // The empty rectangle.
  S2LatLngRect() = default;
  S2LatLngRect(const R1Interval& lat, const S1Interval& lng) : lat_(lat), lng_(lng) {}
  // From two corners: lat [lo.lat, hi.lat], lng S1Interval(lo.lng, hi.lng).
  S2LatLngRect(const S2LatLng& lo, const S2LatLng& hi);

  static S2LatLngRect Empty() { return S2LatLngRect(); }
  static S2LatLngRect Full() { return S2LatLngRect(FullLat(), S1Interval::Full()); }
  static R1Interval FullLat() { return R1Interval(-S2::kPiOver2, S2::kPiOver2); }
  static S2LatLngRect FromPoint(const S2LatLng& p) { return S2LatLngRect(p, p); }
  // The smallest rectangle holding both points: latitudes in order, the shorter longitude
  // interval.
  static S2LatLngRect FromPointPair(const S2LatLng& a, const S2LatLng& b) {
    return S2LatLngRect(R1Interval::FromPointPair(a.lat().radians(), b.lat().radians()),
                        S1Interval::FromPointPair(a.lng().radians(), b.lng().radians()));
  }

  const R1Interval& lat() const { return lat_; }
  const S1Interval& lng() const { return lng_; }
  R1Interval* mutable_lat() { return &lat_; }
  S1Interval* mutable_lng() { return &lng_; }
  S1Angle lat_lo() const { return S1Angle::Radians(lat_.lo()); }
  S1Angle lat_hi() const { return S1Angle::Radians(lat_.hi()); }
  S1Angle lng_lo() const { return S1Angle::Radians(lng_.lo()); }
  S1Angle lng_hi() const { return S1Angle::Radians(lng_.hi()); }
  S2LatLng lo() const { return S2LatLng(lat_lo(), lng_lo()); }
  S2LatLng hi() const { return S2LatLng(lat_hi(), lng_hi()); }

  // Latitudes within [-pi/2, pi/2], a valid longitude interval, and both intervals empty or
  // neither.
  bool is_valid() const;
  bool is_empty() const { return lat_.is_empty(); }
  bool is_full() const { return lat_ == FullLat() && lng_.is_full(); }

  // Corner k = 0..3 counter-clockwise from (lat.lo, lng.lo).
  S2LatLng GetVertex(int k) const;
  S2LatLng GetCenter() const;

  bool Contains(const S2LatLng& ll) const;
  bool Contains(const S2LatLngRect& other) const;
  bool Intersects(const S2LatLngRect& other) const;

  void AddPoint(const S2LatLng& ll);
  void AddPoint(const S2Point& p) { AddPoint(S2LatLng::FromPoint(p)); }

  // Each latitude side moved by margin.lat (clamped to [-pi/2, pi/2]) and each longitude
  // side by margin.lng; empty when either side becomes empty.
  S2LatLngRect Expanded(const S2LatLng& margin) const;
  // Grown by the angle `distance` in every direction (shrunk when negative).
  S2LatLngRect ExpandedByDistance(S1Angle distance) const;
  // All longitudes when the latitude reaches a pole.
  S2LatLngRect PolarClosure() const;
  S2LatLngRect Union(const S2LatLngRect& other) const;

  // The angle from `ll` to the nearest point of this non-empty rectangle.
  S1Angle GetDistance(const S2LatLng& ll) const;

  // S2Region.
  S2LatLngRect* Clone() const override { return new S2LatLngRect(*this); }
  S2Cap GetCapBound() const override;
  S2LatLngRect GetRectBound() const override { return *this; }
  bool Contains(const S2Cell& cell) const override;
  bool MayIntersect(const S2Cell& cell) const override;
  bool VirtualContainsPoint(const S2Point& p) const override;
  void Encode(Encoder* encoder) const override;
  // Reads 33 bytes; false (the rectangle unchanged) on a short buffer, a version above 1 or a
  // rectangle that is not valid.
  bool Decode(Decoder* decoder) override;

  friend bool operator==(const S2LatLngRect& a, const S2LatLngRect& b) {
    return a.lat_ == b.lat_ && a.lng_ == b.lng_;
  }

 private:
  R1Interval lat_;
  S1Interval lng_;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2LATLNGRECT_H_
