// PhotoTransition: the state of an animated move between photos, as the swipe gestures return
// it. A copyable value, zero or empty after construction; not synchronised.
#ifndef ZUD_IMAGERY_VIEWER_API_PHOTO_TRANSITION_H_
#define ZUD_IMAGERY_VIEWER_API_PHOTO_TRANSITION_H_

#include "imagery/viewer/api/photo_id.h"
#include "proto/client/geom.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class PhotoTransition {
 public:
  float GetProgressFraction() const { return progressFraction_; }
  void SetProgressFraction(float value) { progressFraction_ = value; }
  float GetThrowDuration() const { return throwDuration_; }
  void SetThrowDuration(float value) { throwDuration_ = value; }
  PhotoId GetAnimationFinalPhoto() const { return animationFinalPhoto_; }
  void SetAnimationFinalPhoto(const PhotoId& id) { animationFinalPhoto_ = id; }
  lumo_shared::geom::Camera GetCamera() const { return camera_; }
  void SetCamera(const lumo_shared::geom::Camera& camera) { camera_.CopyFrom(camera); }

 private:
  float progressFraction_ = 0;
  PhotoId animationFinalPhoto_;
  float throwDuration_ = 0;
  lumo_shared::geom::Camera camera_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_PHOTO_TRANSITION_H_
