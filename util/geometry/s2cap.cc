#include "util/geometry/s2cap.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "util/geometry/s2.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2coords.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

// Margins of one rounding on the grown height: 0.5 (1 + 2^-52) and 1 + 2^-52.
constexpr double kAddPointFactor = 0.5000000000000001;
constexpr double kAddCapFactor = 1.0000000000000002;

}  // namespace

double S2Cap::GetHeightForAngle(double radians) {
  if (radians < 0) return -1;
  if (radians >= S2::kPi) return 2;
  double d = std::sin(0.5 * radians);
  return 2 * d * d;
}

S1Angle S2Cap::GetAngle() const {
  if (is_empty()) return S1Angle::Radians(-1);
  return S1Angle::Radians(2 * std::asin(std::sqrt(0.5 * height_)));
}

S2Cap S2Cap::Complement() const {
  double height = height_ == 2 ? -1 : 2 - std::max(height_, 0.0);
  return S2Cap(-axis_, height);
}

void S2Cap::AddPoint(const S2Point& p) {
  if (is_empty()) {
    axis_ = p;
    height_ = 0;
    return;
  }
  height_ = std::max(height_, kAddPointFactor * (axis_ - p).Norm2());
}

void S2Cap::AddCap(const S2Cap& other) {
  if (other.is_empty()) return;
  if (is_empty()) {
    *this = other;
    return;
  }
  double angle = axis_.Angle(other.axis_) + other.GetAngle().radians();
  height_ = std::max(height_, kAddCapFactor * GetHeightForAngle(angle));
}

S2LatLngRect S2Cap::GetRectBound() const {
  if (is_empty()) return S2LatLngRect::Empty();
  S2LatLng center = S2LatLng::FromPoint(axis_);
  double c_lat = center.lat().radians();
  double c_lng = center.lng().radians();
  double angle = GetAngle().radians();
  double lat_lo = c_lat - angle;
  double lat_hi = c_lat + angle;
  bool all_longitudes = false;
  if (lat_lo <= -S2::kPiOver2) {
    lat_lo = -S2::kPiOver2;
    all_longitudes = true;
  }
  if (lat_hi >= S2::kPiOver2) {
    lat_hi = S2::kPiOver2;
    all_longitudes = true;
  }
  S1Interval lng = S1Interval::Full();
  if (!all_longitudes) {
    // The widest longitude span is where the cap's boundary touches a meridian:
    // sin(d) = sin(angle) / cos(latitude of the axis).
    double sin_a = std::sqrt(height_ * (2 - height_));
    double sin_c = std::cos(c_lat);
    if (sin_a <= sin_c) {
      double d = std::asin(sin_a / sin_c);
      lng = S1Interval(std::remainder(c_lng - d, S2::kTwoPi),
                       std::remainder(c_lng + d, S2::kTwoPi));
    }
  }
  return S2LatLngRect(R1Interval(lat_lo, lat_hi), lng);
}

bool S2Cap::Intersects(const S2Cell& cell, const S2Point vertices[4]) const {
  // A cap of a hemisphere or more and a cell are both convex once the cap holds no vertex, so
  // they cannot meet.
  if (height_ >= 1 || is_empty()) return false;
  if (cell.Contains(axis_)) return true;
  double sin2_angle = height_ * (2 - height_);
  for (int k = 0; k < 4; ++k) {
    S2Point edge = cell.GetEdgeRaw(k);
    double dot = axis_.DotProd(edge);
    if (dot > 0) continue;  // the axis lies on the inner side of this edge
    if (dot * dot > sin2_angle * edge.Norm2()) return false;  // the cap lies beyond the edge
    // The point of the edge's great circle nearest the axis must lie inside the edge.
    S2Point dir = edge.CrossProd(axis_);
    if (dir.DotProd(vertices[k]) < 0 && dir.DotProd(vertices[(k + 1) & 3]) > 0) return true;
  }
  return false;
}

bool S2Cap::Contains(const S2Cell& cell) const {
  S2Point vertices[4];
  for (int k = 0; k < 4; ++k) {
    vertices[k] = cell.GetVertex(k);
    if (!Contains(vertices[k])) return false;
  }
  return !Complement().Intersects(cell, vertices);
}

bool S2Cap::MayIntersect(const S2Cell& cell) const {
  S2Point vertices[4];
  for (int k = 0; k < 4; ++k) {
    vertices[k] = cell.GetVertex(k);
    if (Contains(vertices[k])) return true;
  }
  return Intersects(cell, vertices);
}

void S2Cap::Encode(Encoder* encoder) const { LOG(FATAL) << "Unimplemented"; }

bool S2Cap::Decode(Decoder* decoder) { return false; }

}  // namespace zud
