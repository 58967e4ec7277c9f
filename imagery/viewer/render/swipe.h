// Swipe: the swipe gestures of a renderer made with swipe navigation. The Java side calls them
// with the current camera and pointer positions, on the GL thread, never concurrently with a
// frame or another gesture, and draws with the camera each returns.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_SWIPE_H_
#define ZUD_IMAGERY_VIEWER_RENDER_SWIPE_H_

#include "imagery/viewer/api/photo_transition.h"
#include "imagery/viewer/api/render_options.h"
#include "proto/client/geom.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class Swipe {
 public:
  virtual ~Swipe() = default;
  // A drag begins at pixel (x, y); with `resume` an interrupted throw keeps its rail edge.
  virtual void DragStarted(bool resume, const RenderOptions& options,
                           const lumo_shared::geom::Camera& camera, double x, double y) = 0;
  virtual PhotoTransition DragMoved(const lumo_shared::geom::Camera& camera, double x,
                                    double y) = 0;
  // Prepares the throw that carries the camera on to a photo.
  virtual PhotoTransition DragEnded(const RenderOptions& options,
                                    const lumo_shared::geom::Camera& camera) = 0;
  // The camera at fraction t of the throw (any order of t values).
  virtual PhotoTransition DragThrow(const lumo_shared::geom::Camera& camera, double t) = 0;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_SWIPE_H_
