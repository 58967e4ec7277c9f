// ViewCamera: the per-frame camera built from a lumo_shared.geom.Camera message, with its view
// and projection matrices, pixel-to-NDC conversion and rays back into the world. Built and
// used on one thread (the GL thread, or a Java thread for picking); never shared.
#ifndef ZUD_IMAGERY_VIEWER_GL_MATH_VIEW_CAMERA_H_
#define ZUD_IMAGERY_VIEWER_GL_MATH_VIEW_CAMERA_H_

#include "imagery/viewer/gl/math/vector_math.h"
#include "proto/client/geom.pb.h"

namespace geo_imagery_viewer_lib_render {

class ViewCamera {
 public:
  // Near plane 0.001, far plane 1000.
  explicit ViewCamera(const lumo_shared::geom::Camera& camera);
  ViewCamera(const lumo_shared::geom::Camera& camera, double nearPlane, double farPlane);

  // Recomputes every derived member from `camera`. An absent sub-message reads as zeros; the
  // tilt is clamped to [0, 180] and the field of view to [1, 179] degrees. An empty viewport
  // (zero width or height) or equal clip planes leave the projection zero; a failed inversion keeps the previous inverse.
  void Update();

  // (longitude, latitude, altitude) of the camera message.
  Vector3d Location() const;
  // Writes the message's location and updates.
  void SetLocation(double lng, double lat, double alt);
  int ViewportWidth() const { return camera.size().width(); }
  int ViewportHeight() const { return camera.size().height(); }

  // Pixel (0, 0) is the top-left corner and maps to (-1, 1).
  Vector2d PixelToNdc(const Vector2d& pixel) const;
  // The ray from the eye through the far point of `ndc`.
  Ray RayThroughNdc(const Vector2d& ndc) const;
  // Where the ray through `ndc` meets the plane n.p + d = 0 (plane = (nx, ny, nz, d)); the zero
  // vector for a ray (nearly) parallel to the plane or a plane behind the eye.
  Vector3d IntersectPlane(const Vector2d& ndc, const Vector4d& plane) const;

  lumo_shared::geom::Camera camera;
  Vector3d eye;
  Vector3d forward;
  Vector3d up;
  Matrix4d view;
  Matrix4d inverseView;
  Matrix4d viewProjection;
  Matrix4d inverseViewProjection;
  double nearPlane;
  double farPlane;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_MATH_VIEW_CAMERA_H_
