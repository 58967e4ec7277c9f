// PhotoPose: the position and orientation of a photo (or of an observer placed like one) with
// its derived matrices. A plain value; safe to copy between threads.
#ifndef ZUD_IMAGERY_VIEWER_GL_MATH_PHOTO_POSE_H_
#define ZUD_IMAGERY_VIEWER_GL_MATH_PHOTO_POSE_H_

#include "imagery/viewer/gl/math/vector_math.h"

namespace geo_imagery_viewer_lib_render {

struct PhotoPose {
  // The pose without location: longitude 0, latitude 0, altitude -6371010, all angles 0.
  PhotoPose();
  // A level pose: heading 0, tilt 90, roll 0.
  PhotoPose(double longitude, double latitude, double altitude);
  PhotoPose(double longitude, double latitude, double altitude, double heading, double tilt,
            double roll);

  // Degrees, and metres above the earth sphere (-6371010: no location).
  double longitude = 0, latitude = 0, altitude = -kEarthRadiusMeters;
  // Degrees; tilt 90 is level.
  double heading = 0, tilt = 0, roll = 0;
  // From the photo's local frame to the world frame; the inverse of worldToPhoto.
  Matrix4d photoToWorld;
  // ViewMatrixFromPose of the pose with tilt - 90.
  Matrix4d worldToPhoto;
  // photoToWorld applied to (0, 0, 0) and to (0, 0, 1).
  Vector3d position;
  Vector3d upPoint;

 private:
  void Derive();
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_MATH_PHOTO_POSE_H_
