// ClickResult: what a click hit (a code, the photo, the clicked point) and the orientation
// under which a camera sees that point. A copyable value; not synchronised.
#ifndef ZUD_IMAGERY_VIEWER_API_CLICK_RESULT_H_
#define ZUD_IMAGERY_VIEWER_API_CLICK_RESULT_H_

#include <cstdint>

#include "imagery/viewer/api/photo_id.h"
#include "proto/client/geom.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class ClickResult {
 public:
  // Nothing hit: intersection 0, the empty id, an empty camera.
  ClickResult() = default;
  ClickResult(int32_t intersection, const PhotoId& id, const lumo_shared::geom::Camera& clickLocation)
      : intersection_(intersection), id_(id), clickLocation_(clickLocation) {}

  int32_t GetIntersection() const { return intersection_; }
  PhotoId GetId() const { return id_; }
  lumo_shared::geom::Camera GetClickLocation() const { return clickLocation_; }
  bool DidHit() const { return !id_.IsEmpty(); }

  // The heading and tilt under which the clicked point is seen from `camera`'s position, the
  // heading brought within 180 degrees of the camera's own: a camera message holding only its
  // rotation. A null camera reads as the default one.
  lumo_shared::geom::Camera ComputeRelativeOrientation(const lumo_shared::geom::Camera* camera) const;
  lumo_shared::geom::Camera ComputeRelativeOrientation(const lumo_shared::geom::Camera& camera) const {
    return ComputeRelativeOrientation(&camera);
  }

 private:
  int32_t intersection_ = 0;
  PhotoId id_;
  lumo_shared::geom::Camera clickLocation_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_CLICK_RESULT_H_
