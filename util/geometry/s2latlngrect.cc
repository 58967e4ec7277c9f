/*
 * Treats a rectangle as two separate intervals, so containment, intersection and union are
 * answered for latitude and longitude apart and then combined. Two things tie the intervals
 * together: both must be empty or neither, and distances are measured on the sphere, where a step
 * in longitude covers less ground nearer a pole. Cell and point queries are reduced to rectangle
 * tests, and Decode takes only a rectangle that passes is_valid.
 */
#include "util/geometry/s2latlngrect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "util/coding/coder.h"
#include "util/geometry/s2.h"
#include "util/geometry/s2cell.h"

namespace zud {
namespace {

// Copies the bit pattern instead of converting the value, so BitsToDouble restores the identical
// double.
void PutDouble(Encoder* encoder, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof(bits));
  encoder->Put64(bits);
}

double BitsToDouble(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof(d));
  return d;
}

}  // namespace

S2LatLngRect::S2LatLngRect(const S2LatLng& lo, const S2LatLng& hi)
    : lat_(lo.lat().radians(), hi.lat().radians()), lng_(lo.lng().radians(), hi.lng().radians()) {}

bool S2LatLngRect::is_valid() const {
  // A NaN latitude fails these comparisons, which Decode relies on to refuse such bytes.
  return std::fabs(lat_.lo()) <= S2::kPiOver2 && std::fabs(lat_.hi()) <= S2::kPiOver2 &&
         lng_.is_valid() && lat_.is_empty() == lng_.is_empty();
}

S2LatLng S2LatLngRect::GetVertex(int k) const {
  // Corners in the order (lo, lo), (lo, hi), (hi, hi), (hi, lo) of (lat, lng).
  int lat_side = k >> 1;
  // For k = 0 to 3 this gives 0, 1, 1, 0 while lat_side gives 0, 0, 1, 1, so consecutive corners
  // differ in one coordinate.
  int lng_side = (k >> 1) ^ (k & 1);
  return S2LatLng::FromRadians(lat_.bound(lat_side), lng_.bound(lng_side));
}

S2LatLng S2LatLngRect::GetCenter() const {
  return S2LatLng::FromRadians(lat_.GetCenter(), lng_.GetCenter());
}

bool S2LatLngRect::Contains(const S2LatLng& ll) const {
  double lng = ll.lng().radians();
  // -pi and pi are one meridian, and the interval is asked about it as pi.
  if (lng == -S2::kPi) lng = S2::kPi;
  return lat_.Contains(ll.lat().radians()) && lng_.Contains(lng);
}

bool S2LatLngRect::Contains(const S2LatLngRect& other) const {
  return lat_.Contains(other.lat_) && lng_.Contains(other.lng_);
}

bool S2LatLngRect::Intersects(const S2LatLngRect& other) const {
  return lat_.Intersects(other.lat_) && lng_.Intersects(other.lng_);
}

void S2LatLngRect::AddPoint(const S2LatLng& ll) {
  lat_.AddPoint(ll.lat().radians());
  lng_.AddPoint(ll.lng().radians());
}

S2LatLngRect S2LatLngRect::Expanded(const S2LatLng& margin) const {
  R1Interval lat = lat_.Expanded(margin.lat().radians());
  S1Interval lng = lng_.Expanded(margin.lng().radians());
  // A negative margin may empty one interval and not the other; returning Empty() keeps the two in
  // step.
  if (lat.is_empty() || lng.is_empty()) return Empty();
  return S2LatLngRect(lat.Intersection(FullLat()), lng);
}

S2LatLngRect S2LatLngRect::PolarClosure() const {
  // All longitudes meet at a pole, so a rectangle touching one there touches every meridian.
  if (lat_.lo() == -S2::kPiOver2 || lat_.hi() == S2::kPiOver2) {
    return S2LatLngRect(lat_, S1Interval::Full());
  }
  return *this;
}

S2LatLngRect S2LatLngRect::Union(const S2LatLngRect& other) const {
  return S2LatLngRect(lat_.Union(other.lat_), lng_.Union(other.lng_));
}

S2LatLngRect S2LatLngRect::ExpandedByDistance(S1Angle distance) const {
  if (is_empty()) return *this;
  double d = distance.radians();
  if (d >= 0) {
    // The union with the bounds of the caps of radius d around the four corners.
    S2LatLngRect result = *this;
    double height = S2Cap::GetHeightForAngle(d);
    for (int k = 0; k < 4; ++k) {
      S2Cap cap = S2Cap::FromAxisHeight(GetVertex(k).ToPoint(), height);
      result = result.Union(cap.GetRectBound());
    }
    return result;
  }
  // Shrinking: each latitude side moves in by |d| unless it is a pole of a rectangle of all
  // longitudes; the longitude sides move in by the angle that |d| spans at the latitude
  // farthest from the equator.
  double lo = (lat_.lo() <= -S2::kPiOver2 && lng_.is_full()) ? -S2::kPiOver2 : lat_.lo() - d;
  // d is negative here, so adding it lowers the top: latitudes 0.2 to 0.5 with d = -0.1 become 0.3
  // to 0.4.
  double hi = (lat_.hi() >= S2::kPiOver2 && lng_.is_full()) ? S2::kPiOver2 : lat_.hi() + d;
  if (lo > hi) return Empty();
  // As lo <= hi, this is the larger of |lo| and |hi|: -0.6 and 0.4 give 0.6.
  double max_abs_lat = std::max(-lo, hi);
  double sin_d = std::sin(-d);
  double cos_lat = std::cos(max_abs_lat);
  // At latitude 60 degrees the cosine is 0.5, so a shrink of 0.1 takes about 0.201 off each
  // longitude side. Once the quotient would reach 1, asin has no further answer and pi/2 is used.
  double margin = sin_d < cos_lat ? std::asin(sin_d / cos_lat) : S2::kPiOver2;
  S1Interval lng = lng_.Expanded(-margin);
  if (lng.is_empty()) return Empty();
  return S2LatLngRect(R1Interval(lo, hi), lng);
}

S1Angle S2LatLngRect::GetDistance(const S2LatLng& ll) const {
  double lat = ll.lat().radians();
  double lng = ll.lng().radians();
  if (lng_.Contains(lng == -S2::kPi ? S2::kPi : lng)) {
    return S1Angle::Radians(std::max({0.0, lat - lat_.hi(), lat_.lo() - lat}));
  }
  // The nearer of the two longitude edges: the one on ll's side of the middle of the
  // longitudes the rectangle leaves out.
  S1Interval hi_side(lng_.hi(), lng_.GetComplementCenter());
  // For longitudes 0 to 1 the middle of the gap is 0.5 + pi, so a point at 2 is measured to the
  // side at 1 and a point at -1 to the side at 0.
  double edge_lng = hi_side.Contains(lng == -S2::kPi ? S2::kPi : lng) ? lng_.hi() : lng_.lo();
  S2Point a = S2LatLng::FromRadians(lat_.lo(), edge_lng).ToPoint();
  S2Point b = S2LatLng::FromRadians(lat_.hi(), edge_lng).ToPoint();
  // A meridian is a great circle, so this side is a true edge and the edge distance applies.
  return S2::GetDistance(ll.ToPoint(), a, b);
}

S2Cap S2LatLngRect::GetCapBound() const {
  if (is_empty()) return S2Cap::Empty();
  double pole_angle;
  S2Point pole_axis;
  // The cap sits on the pole nearer the middle latitude and reaches to the farther side: latitudes
  // 0.2 to 0.8 give the north pole and an angle of pi/2 - 0.2.
  if (lat_.lo() + lat_.hi() >= 0) {
    pole_axis = S2Point(0, 0, 1);
    pole_angle = S2::kPiOver2 - lat_.lo();
  } else {
    pole_axis = S2Point(0, 0, -1);
    pole_angle = S2::kPiOver2 + lat_.hi();
  }
  S2Cap pole_cap = S2Cap::FromAxisHeight(pole_axis, S2Cap::GetHeightForAngle(pole_angle));
  // A rectangle of less than all longitudes may have a smaller cap about its centre.
  double lng_span = lng_.hi() - lng_.lo();
  // The remainder is negative for spans between pi and 2 * pi, such as 4, which skips them. A
  // wrapped interval from 3 to -3 has span -6 and remainder 0.283, its real width, and passes. A
  // span of 2 * pi has remainder 0, so the second test excludes it.
  if (std::remainder(lng_span, S2::kTwoPi) >= 0 && lng_span < S2::kTwoPi) {
    S2Cap mid_cap = S2Cap::FromAxisHeight(GetCenter().ToPoint(), 0);
    for (int k = 0; k < 4; ++k) mid_cap.AddPoint(GetVertex(k).ToPoint());
    if (mid_cap.height() < pole_cap.height()) return mid_cap;
  }
  return pole_cap;
}

// Tests the cell's bound, so a cell that fits may be refused when its bound is looser.
bool S2LatLngRect::Contains(const S2Cell& cell) const { return Contains(cell.GetRectBound()); }

bool S2LatLngRect::MayIntersect(const S2Cell& cell) const {
  return Intersects(cell.GetRectBound());
}

bool S2LatLngRect::VirtualContainsPoint(const S2Point& p) const {
  return Contains(S2LatLng::FromPoint(p));
}

void S2LatLngRect::Encode(Encoder* encoder) const {
  encoder->Ensure(kEncodedSize);
  encoder->Put8(kCurrentEncodingVersion);
  PutDouble(encoder, lat_.lo());
  PutDouble(encoder, lat_.hi());
  PutDouble(encoder, lng_.lo());
  PutDouble(encoder, lng_.hi());
}

bool S2LatLngRect::Decode(Decoder* decoder) {
  // With all 33 bytes present the reads below cannot run short, so their results are not checked.
  if (decoder->avail() < static_cast<size_t>(kEncodedSize)) return false;
  uint8_t version;
  decoder->Get8(&version);
  if (version > kCurrentEncodingVersion) return false;
  uint64_t bits[4];
  for (uint64_t& b : bits) decoder->Get64(&b);
  S2LatLngRect decoded(R1Interval(BitsToDouble(bits[0]), BitsToDouble(bits[1])),
                       S1Interval(BitsToDouble(bits[2]), BitsToDouble(bits[3])));
  if (!decoded.is_valid()) return false;
  *this = decoded;
  return true;
}

}  // namespace zud
