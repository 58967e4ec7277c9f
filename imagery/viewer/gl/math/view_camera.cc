/*
 * Turns a camera message into an earth-centred view matrix and a perspective projection, and casts
 * rays from NDC points back into the world. Update does all the derivation; the constructors and
 * SetLocation run it, while the ray and plane methods only read its results. The message and the
 * clip planes are public members, so code that writes them directly has to call Update before it
 * uses the matrices again.
 */
#include "imagery/viewer/gl/math/view_camera.h"

#include <algorithm>
#include <cmath>

namespace geo_imagery_viewer_lib_render {

namespace {

// Rays whose direction is this short, or that meet the plane at a smaller relative slope, are
// treated as missing it.
constexpr double kMinSquaredDirection = 8.881784197001252e-16;
constexpr double kMinRelativeSlope = 1e-7;

}  // namespace

ViewCamera::ViewCamera(const lumo_shared::geom::Camera& camera) : ViewCamera(camera, 0.001, 1000.0) {}

ViewCamera::ViewCamera(const lumo_shared::geom::Camera& camera, double nearPlane, double farPlane)
    : camera(camera), nearPlane(nearPlane), farPlane(farPlane) {
  Update();
}

void ViewCamera::Update() {
  const lumo_shared::geom::Location& location = camera.location();
  const double lng = location.lng_degrees() * kDegreesToRadians;
  const double lat = location.lat_degrees() * kDegreesToRadians;
  const double alt = location.altitude();

  // The message's angles are floats; they are converted in single precision.
  const lumo_shared::geom::Rotation& rotation = camera.rotation();
  const double heading = rotation.heading() * kDegreesToRadiansFloat;
  // The clamp is applied in degrees, before the conversion: a tilt of 200 becomes 180, then about
  // 3.1415927.
  const double tilt = std::clamp(rotation.tilt(), 0.0f, 180.0f) * kDegreesToRadiansFloat;
  const double roll = rotation.roll() * kDegreesToRadiansFloat;

  ViewMatrixFromPose(view, lng, lat, alt, heading, tilt, roll);
  Invert(view, inverseView);
  // The inverse view maps camera space to the world, so column 3 is the eye position and column 1
  // the up axis. The camera looks along its own -z, hence the negated column 2.
  eye = Column(inverseView, 3);
  forward = Scale(Column(inverseView, 2), -1.0);
  up = Column(inverseView, 1);

  const float fov = std::clamp(camera.field_of_view(), 1.0f, 179.0f);
  // The casts avoid integer division: 800 x 600 gives 1.333, not 1.
  const double aspect =
      static_cast<double>(camera.size().width()) / static_cast<double>(camera.size().height());
  Matrix4d projection;
  // Half the vertical angle. For 60 degrees f is about 1.732, and at 800 x 600 projection[0] is
  // about 1.299.
  const double x = static_cast<double>(fov * kDegreesToRadiansFloat) / 2;
  const double depth = farPlane - nearPlane;
  // An empty viewport (a zero height too: 0 / 0 or w / 0) leaves the projection zero rather
  // than filling it with NaN or infinity.
  if (std::sin(x) != 0 && depth != 0 && aspect != 0 && std::isfinite(aspect)) {
    const double f = std::cos(x) / std::sin(x);
    projection[0] = f / aspect;
    projection[5] = f;
    projection[10] = -(farPlane + nearPlane) / depth;
    projection[11] = -1;
    projection[14] = -(2 * nearPlane * farPlane) / depth;
  }
  viewProjection = Multiply(projection, view);
  Invert(viewProjection, inverseViewProjection);
}

Vector3d ViewCamera::Location() const {
  const lumo_shared::geom::Location& location = camera.location();
  return {location.lng_degrees(), location.lat_degrees(), location.altitude()};
}

void ViewCamera::SetLocation(double lng, double lat, double alt) {
  lumo_shared::geom::Location* location = camera.mutable_location();
  location->set_lng_degrees(lng);
  location->set_lat_degrees(lat);
  location->set_altitude(alt);
  Update();
}

Vector2d ViewCamera::PixelToNdc(const Vector2d& pixel) const {
  const double width = ViewportWidth();
  const double height = ViewportHeight();
  return {2 * pixel.x / width - 1, -2 * pixel.y / height + 1};
}

Ray ViewCamera::RayThroughNdc(const Vector2d& ndc) const {
  // NDC depth 1 is the far plane. The unprojected point is homogeneous and has to be divided by w
  // before the eye is subtracted.
  const Vector4d q = Transform(inverseViewProjection, {ndc.x, ndc.y, 1, 1});
  const Vector3d target{q.x / q.w, q.y / q.w, q.z / q.w};
  return {eye, Normalize(Subtract(target, eye))};
}

Vector3d ViewCamera::IntersectPlane(const Vector2d& ndc, const Vector4d& plane) const {
  const Ray ray = RayThroughNdc(ndc);
  const Vector3d normal{plane.x, plane.y, plane.z};
  const double squared = SquaredNorm(ray.direction);
  if (squared <= kMinSquaredDirection) return Vector3d::Zero();
  const double slope = Dot(ray.direction, normal);
  if (std::fabs(slope / squared) <= kMinRelativeSlope) return Vector3d::Zero();
  // Solves n.(origin + t * direction) + d = 0. From x = R + 2 looking along -x at the plane x = R,
  // t = (R - (R + 2)) / -1 = 2.
  const double t = (-plane.w - Dot(normal, ray.origin)) / slope;
  if (t < 0) return Vector3d::Zero();
  return Add(ray.origin, Scale(ray.direction, t));
}

}  // namespace geo_imagery_viewer_lib_render
