#include "imagery/viewer/api/click_result.h"

#include <cmath>

#include "imagery/viewer/gl/math/photo_pose.h"
#include "imagery/viewer/gl/math/vector_math.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

namespace {

// Points this far above or below the camera are seen as level.
constexpr double kLevelBand = 5.0;

// Brings `heading` into [h0 - 180, h0 + 180] by whole turns. The turns are counted in double:
// a non-finite h0 leaves the heading as it is, and no count is narrowed out of range.
double WrapHeadingNear(double heading, double h0) {
  if (!std::isfinite(h0) || !std::isfinite(heading)) return heading;
  if (heading < h0 - 180) {
    heading += std::ceil((h0 - 180 - heading) / 360) * 360;
  } else if (heading > h0 + 180) {
    heading -= std::ceil((heading - (h0 + 180)) / 360) * 360;
  }
  return heading;
}

}  // namespace

lumo_shared::geom::Camera ClickResult::ComputeRelativeOrientation(
    const lumo_shared::geom::Camera* camera) const {
  const lumo_shared::geom::Camera& from =
      camera != nullptr ? *camera : lumo_shared::geom::Camera::default_instance();
  const lumo_shared::geom::Location& position = from.location();
  const PhotoPose pose(position.lng_degrees(), position.lat_degrees(), position.altitude());

  const lumo_shared::geom::Location& clicked = clickLocation_.location();
  Vector3d p = TransformPoint(
      pose.worldToPhoto,
      LngLatAltToWorld(clicked.lng_degrees(), clicked.lat_degrees(), clicked.altitude()));
  if (std::fabs(p.z) > kLevelBand) p.z = 0;
  if (Norm(p) != 0) p = Normalize(p);
  const double yaw = std::atan2(p.y, p.x) * 180 / kPi;
  const double pitch = std::asin(p.z) * 180 / kPi;
  const double heading = WrapHeadingNear(90 - yaw, from.rotation().heading());
  const double tilt = 90 + pitch;

  lumo_shared::geom::Camera out;
  out.mutable_rotation()->set_heading(static_cast<float>(heading));
  out.mutable_rotation()->set_tilt(static_cast<float>(tilt));
  return out;
}

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render
