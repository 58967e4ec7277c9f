/*
 * Each constructor sets the angles and location, then runs Derive to fill both matrices and the
 * two points. Nothing recomputes them later, so assigning a public field such as heading leaves
 * the derived members stale.
 */
#include "imagery/viewer/gl/math/photo_pose.h"

namespace geo_imagery_viewer_lib_render {

PhotoPose::PhotoPose() { Derive(); }

PhotoPose::PhotoPose(double longitude, double latitude, double altitude)
    : longitude(longitude), latitude(latitude), altitude(altitude), tilt(90) {
  Derive();
}

PhotoPose::PhotoPose(double longitude, double latitude, double altitude, double heading,
                     double tilt, double roll)
    : longitude(longitude),
      latitude(latitude),
      altitude(altitude),
      heading(heading),
      tilt(tilt),
      roll(roll) {
  Derive();
}

void PhotoPose::Derive() {
  // Tilt 90 becomes 0 here, so a level photo's local z axis is the vertical.
  ViewMatrixFromPose(worldToPhoto, longitude * kDegreesToRadians, latitude * kDegreesToRadians,
                     altitude, heading * kDegreesToRadians, (tilt - 90) * kDegreesToRadians,
                     roll * kDegreesToRadians);
  // Must precede the two points, which are read through photoToWorld.
  Invert(worldToPhoto, photoToWorld);
  position = TransformPoint(photoToWorld, {0, 0, 0});
  upPoint = TransformPoint(photoToWorld, {0, 0, 1});
}

}  // namespace geo_imagery_viewer_lib_render
