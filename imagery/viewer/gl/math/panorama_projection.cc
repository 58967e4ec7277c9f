/*
 * ToPoint and Derivative share one conversion from grid coordinates to yaw and pitch, so the
 * derivatives stay consistent with the mapping. FromPoint undoes it for positive distances, which
 * needs both scales to be nonzero. Yaw 0 points along +y and turns towards +x.
 */
#include "imagery/viewer/gl/math/panorama_projection.h"

#include <cmath>

namespace geo_imagery_viewer_lib_render {

namespace {

struct Angles {
  double yaw, pitch;
};

// The negative factor makes v run downwards: v' = 0 is pitch pi/2 and v' = 1 is -pi/2.
Angles AnglesOf(const Vector3d& uvw, double sx, double sy, double ox, double oy) {
  const double u = uvw.x * sx + ox;
  const double v = uvw.y * sy + oy;
  return {(u - 0.5) * kTwoPi, (v - 0.5) * -kPi};
}

}  // namespace

Vector3d PanoramaProjection::ToPoint(const Vector3d& uvw) const {
  const Angles a = AnglesOf(uvw, scaleX_, scaleY_, offsetX_, offsetY_);
  const double w = uvw.z;
  return {w * std::sin(a.yaw) * std::cos(a.pitch), w * std::cos(a.yaw) * std::cos(a.pitch),
          w * std::sin(a.pitch)};
}

Vector3d PanoramaProjection::FromPoint(const Vector3d& p) const {
  const double r = Norm(p);
  const Vector3d n = Divide(p, r);
  // The arguments are x, then y, because yaw is measured from the y axis.
  const double u = (std::atan2(n.x, n.y) / kTwoPi + 0.5 - offsetX_) / scaleX_;
  // n.z is sin(pitch), so acos(n.z) / pi equals 0.5 - pitch / pi, which is v'.
  const double v = (std::acos(n.z) / kPi - offsetY_) / scaleY_;
  return {u, v, r};
}

Vector3d PanoramaProjection::Derivative(int which, const Vector3d& uvw) const {
  const Angles a = AnglesOf(uvw, scaleX_, scaleY_, offsetX_, offsetY_);
  const double w = uvw.z;
  const double sy = std::sin(a.yaw), cy = std::cos(a.yaw);
  const double sp = std::sin(a.pitch), cp = std::cos(a.pitch);
  switch (which) {
    case 0:
      return Scale({cy * cp, -sy * cp, 0}, w * kTwoPi * scaleX_);
    case 1:
      // Pitch falls as v grows; that minus sign is already folded into the vector.
      return Scale({sy * sp, cy * sp, -cp}, w * kPi * scaleY_);
    case 2:
      return {sy * cp, cy * cp, sp};
    default:
      return Vector3d::Zero();
  }
}

std::array<double, 4> PanoramaProjection::Parameters() const {
  return {scaleX_, scaleY_, offsetX_, offsetY_};
}

bool PanoramaProjection::IsIdentity() const {
  // Asks the virtual Parameters(), so an override there changes this answer too.
  return Parameters() == std::array<double, 4>{1, 1, 0, 0};
}

}  // namespace geo_imagery_viewer_lib_render
