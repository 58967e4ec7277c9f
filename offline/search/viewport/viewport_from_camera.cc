#include "offline/search/viewport/viewport_from_camera.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include "util/geometry/s2cap.h"

namespace zud {

namespace {

using lumo_shared::geom::Camera;

constexpr double kHalfPi = 1.5707963267948966;
// Spheres through the deepest and the highest points of the earth: the far plane reaches the
// lower one, the near plane stays clear of the higher one.
constexpr double kLowestSurfaceRadius = 6360112;
constexpr double kHighestSurfaceRadius = 6379856;
// Cameras tilted further than this see too much of the horizon for the projection to bound.
constexpr double kSteepTiltDegrees = 65;
constexpr double kSteepHalfLatDegrees = 0.09;
constexpr double kSteepHalfLngDegrees = 0.15;
// Views reaching within a degree of a pole are bounded by a shrunk cap instead.
constexpr double kPolarLatDegrees = 89;

struct CameraSphere {
  Eigen::Vector3d centre;
  double radius;
};

const CameraSphere kEarthSphere{Eigen::Vector3d::Zero(), kCameraEarthRadius};

Eigen::Matrix4d Rotation(double angle, const Eigen::Vector3d& axis) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.topLeftCorner<3, 3>() = Eigen::AngleAxisd(angle, axis).toRotationMatrix();
  return m;
}

Eigen::Matrix4d Translation(double x, double y, double z) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m(0, 3) = x;
  m(1, 3) = y;
  m(2, 3) = z;
  return m;
}

bool InRange(double value, double low, double high) { return value >= low && value <= high; }

bool IsUsable(const Camera& camera) {
  if (!camera.has_location() || !camera.has_size() || !camera.has_field_of_view()) return false;
  const auto& location = camera.location();
  if (!location.has_lng_degrees() || !location.has_lat_degrees() || !location.has_altitude()) {
    return false;
  }
  const auto& size = camera.size();
  if (!size.has_width() || !size.has_height()) return false;
  if (!InRange(location.lat_degrees(), -90, 90) || !InRange(location.lng_degrees(), -180, 180)) {
    return false;
  }
  if (!(location.altitude() >= kLowestCameraAltitude)) return false;
  if (!InRange(camera.field_of_view(), 1, 179)) return false;
  if (size.height() < 1 || size.width() < 1) return false;
  if (camera.has_rotation()) {
    const auto& rotation = camera.rotation();
    if (!InRange(rotation.tilt(), 0, 180)) return false;
    if (!(rotation.roll() >= 0 && rotation.roll() < 360)) return false;
  }
  return true;
}

// Distance to the far plane: along the ray at `angle` from the nadir (the screen corner of a
// tilted camera) to the lowest-surface sphere, or to that sphere's horizon when the ray misses.
double FarDistance(double distance_to_centre, double angle) {
  double t = std::tan(angle);
  double a = t * t + 1;
  double c = distance_to_centre * distance_to_centre - kLowestSurfaceRadius * kLowestSurfaceRadius;
  double discriminant = 4 * distance_to_centre * distance_to_centre - 4 * a * c;
  if (discriminant > 0) {
    double z = (2 * distance_to_centre - std::sqrt(discriminant)) / (2 * a);
    return std::sqrt((t * z) * (t * z) + z * z);
  }
  if (c > 0) return std::sqrt(c);
  return 0;
}

S2Point ToPoint(const S2LatLng& ll) { return ll.ToPoint(); }

double LatDegrees(const S2LatLngRect& rect, bool high) {
  return (high ? rect.lat().hi() : rect.lat().lo()) * kRadiansToDegrees;
}

bool ReachesPolarBand(const S2LatLngRect& bound) {
  return LatDegrees(bound, true) >= kPolarLatDegrees ||
         LatDegrees(bound, false) <= -kPolarLatDegrees;
}

}  // namespace

S2LatLng ScreenPointToLatLng(int32_t x, int32_t y, int32_t width, int32_t height,
                             const Eigen::Matrix4d& inverse_view_projection) {
  double u = 2.0 * x / width - 1;
  double v = -(2.0 * y / height - 1);
  Eigen::Vector4d near_point = inverse_view_projection * Eigen::Vector4d(u, v, -1, 1);
  Eigen::Vector4d far_point = inverse_view_projection * Eigen::Vector4d(u, v, 1, 1);
  Eigen::Vector3d a = near_point.head<3>() / near_point[3];
  Eigen::Vector3d b = far_point.head<3>() / far_point[3];
  Eigen::Vector3d d = b - a;
  if (d.squaredNorm() > 0) d.normalize();

  const Eigen::Vector3d origin = a - kEarthSphere.centre;
  const double r = kEarthSphere.radius;
  Eigen::Vector3d surface;
  if (origin.squaredNorm() < r * r || origin.dot(d) > 0) {
    // Inside the sphere, or the sphere lies behind the ray: the point straight below.
    surface = origin * (r / origin.norm());
  } else {
    double s = -origin.dot(d);
    Eigen::Vector3d closest = origin + s * d;
    double closest2 = closest.squaredNorm();
    if (closest2 >= r * r) {
      surface = closest * (r / std::sqrt(closest2));
    } else {
      surface = origin + (s - std::sqrt(r * r - closest2)) * d;
    }
  }
  double lat = std::atan2(surface.z(), std::sqrt(surface.x() * surface.x() +
                                                 surface.y() * surface.y()));
  double lng = std::atan2(surface.y(), surface.x());
  return S2LatLng::FromRadians(lat, lng);
}

S2LatLngRect ViewportFromCamera(const Camera& camera) {
  if (!IsUsable(camera)) return S2LatLngRect::Empty();
  const double lat_degrees = camera.location().lat_degrees();
  const double lng_degrees = camera.location().lng_degrees();
  const double altitude = camera.location().altitude();
  const double tilt_degrees = camera.rotation().tilt();
  if (tilt_degrees > kSteepTiltDegrees) {
    return S2LatLngRect(
        S2LatLng::FromRadians((lat_degrees - kSteepHalfLatDegrees) * kDegreesToRadians,
                              (lng_degrees - kSteepHalfLngDegrees) * kDegreesToRadians),
        S2LatLng::FromRadians((lat_degrees + kSteepHalfLatDegrees) * kDegreesToRadians,
                              (lng_degrees + kSteepHalfLngDegrees) * kDegreesToRadians));
  }
  const double lat = lat_degrees * kDegreesToRadians;
  const double lng = lng_degrees * kDegreesToRadians;
  const double tilt = tilt_degrees * kDegreesToRadians;
  const double heading = static_cast<double>(camera.rotation().heading()) * kDegreesToRadians;
  const double distance = kCameraEarthRadius + altitude;
  const int32_t width = camera.size().width();
  const int32_t height = camera.size().height();

  const Eigen::Vector3d x_axis = Eigen::Vector3d::UnitX();
  Eigen::Matrix4d view = Rotation(-tilt, x_axis) * Translation(0, 0, -distance) *
                         Rotation(-kHalfPi, x_axis) *
                         Rotation(-heading, Eigen::Vector3d::UnitY()) * Rotation(lat, x_axis) *
                         Rotation(-lng - kHalfPi, Eigen::Vector3d::UnitZ());

  const double half_fov = static_cast<double>(camera.field_of_view()) * kDegreesToRadians / 2;
  const double aspect = static_cast<double>(width) / height;
  const double half_diagonal = std::atan(std::sqrt(aspect * aspect + 1) * std::tan(half_fov));
  const double far = FarDistance(distance, tilt + half_diagonal);
  const double near = 0.95 * std::max(12.5 / std::tan(half_fov), distance - kHighestSurfaceRadius);
  const double sin_half = std::sin(half_fov);
  if (sin_half == 0 || aspect == 0 || far - near == 0) return S2LatLngRect::Empty();
  const double cot = std::cos(half_fov) / sin_half;
  Eigen::Matrix4d projection = Eigen::Matrix4d::Zero();
  projection(0, 0) = cot / aspect;
  projection(1, 1) = cot;
  projection(2, 2) = -(far + near) / (far - near);
  projection(2, 3) = -2 * near * far / (far - near);
  projection(3, 2) = -1;

  const Eigen::Matrix4d inverse = (projection * view).inverse();
  const int32_t half_w = width / 2;
  const int32_t half_h = height / 2;
  const S2LatLng left = ScreenPointToLatLng(0, half_h, width, height, inverse);
  const S2LatLng top = ScreenPointToLatLng(half_w, 0, width, height, inverse);
  const S2LatLng right = ScreenPointToLatLng(width, half_h, width, height, inverse);
  const S2LatLng bottom = ScreenPointToLatLng(half_w, height, width, height, inverse);
  const S2LatLng centre = ScreenPointToLatLng(half_w, half_h, width, height, inverse);
  // A camera on the lowest-surface sphere has a far distance of 0 and a singular projection;
  // its casts are not numbers, and no bound is made of them.
  for (const S2LatLng& point : {left, top, right, bottom, centre}) {
    if (!std::isfinite(point.lat().radians()) || !std::isfinite(point.lng().radians())) {
      return S2LatLngRect::Empty();
    }
  }

  S2Cap cap = S2Cap::FromAxisHeight(ToPoint(centre), 0);
  for (const S2LatLng& edge : {left, top, bottom, right}) cap.AddPoint(ToPoint(edge));
  S2LatLngRect bound = cap.GetRectBound();

  if (!ReachesPolarBand(bound)) {
    S2LatLngRect edges(left, left);
    edges.AddPoint(top);
    edges.AddPoint(bottom);
    edges.AddPoint(right);
    const double half_lat = (edges.lat().hi() - edges.lat().lo()) / 2;
    const double half_lng = edges.lng().GetLength() / 2;
    return S2LatLngRect(centre, centre).Expanded(S2LatLng::FromRadians(half_lat, half_lng));
  }
  // Near a pole the edge points say little about the view: halve the cap about the centre
  // until its bound keeps clear of the polar band or the cap is under a degree.
  double angle_degrees = cap.GetAngle().radians() * kRadiansToDegrees;
  while (angle_degrees >= 1 && ReachesPolarBand(bound)) {
    angle_degrees /= 2;
    cap = S2Cap::FromAxisAngle(ToPoint(centre),
                               S1Angle::Radians(angle_degrees * kDegreesToRadians));
    bound = cap.GetRectBound();
  }
  return bound;
}

}  // namespace zud
