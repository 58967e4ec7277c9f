// PanoramaProjection: maps a photo's grid coordinates (u, v over the photo's image, w a
// distance) onto directions of the full equirectangular panorama and back. Immutable after
// construction; safe to share.
#ifndef ZUD_IMAGERY_VIEWER_GL_MATH_PANORAMA_PROJECTION_H_
#define ZUD_IMAGERY_VIEWER_GL_MATH_PANORAMA_PROJECTION_H_

#include <array>

#include "imagery/viewer/gl/math/vector_math.h"

namespace geo_imagery_viewer_lib_render {

class PanoramaProjection {
 public:
  // u' = u * scaleX + offsetX, v' = v * scaleY + offsetY over the full panorama.
  PanoramaProjection() = default;
  PanoramaProjection(double scaleX, double scaleY, double offsetX, double offsetY)
      : scaleX_(scaleX), scaleY_(scaleY), offsetX_(offsetX), offsetY_(offsetY) {}
  virtual ~PanoramaProjection() = default;

  // w * (sin yaw cos pitch, cos yaw cos pitch, sin pitch) with yaw = (u' - 0.5) * 2 pi and
  // pitch = (v' - 0.5) * -pi: the mapping of the photo-sphere vertex shader.
  virtual Vector3d ToPoint(const Vector3d& uvw) const;
  // The inverse of ToPoint: (u, v, |p|).
  virtual Vector3d FromPoint(const Vector3d& p) const;
  // which 0: d/du of ToPoint; 1: d/dv; 2: the unit direction; anything else: zero.
  virtual Vector3d Derivative(int which, const Vector3d& uvw) const;
  // (scaleX, scaleY, offsetX, offsetY).
  virtual std::array<double, 4> Parameters() const;
  // Parameters() is exactly (1, 1, 0, 0).
  virtual bool IsIdentity() const;

 private:
  double scaleX_ = 1, scaleY_ = 1, offsetX_ = 0, offsetY_ = 0;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_MATH_PANORAMA_PROJECTION_H_
