// SwipeImpl: walking from photo to photo by dragging along the rails of the area connectivity
// graph, and the throw that carries the camera on with a decaying speed until it settles on a
// photo. All time comes from the monotonic clock seam. GL thread only, like the renderer.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_SWIPE_IMPL_H_
#define ZUD_IMAGERY_VIEWER_RENDER_SWIPE_IMPL_H_

#include <cstdint>

#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/render/area_connectivity_graph.h"
#include "imagery/viewer/render/monotonic_clock.h"
#include "imagery/viewer/render/swipe.h"

namespace geo_imagery_viewer_lib_render {

class DominantPhotoSource;

// The slowest throw, its decay per second and the speed at which it stops.
inline constexpr double kMinThrowSpeed = 0.8250000000000001;
inline constexpr double kThrowDecay = 3.0;
inline constexpr double kThrowStopSpeed = 0.55;
// One move passes at most this many rail edges (far above any real path): photos placed at
// one position cannot make it run without end.
inline constexpr int kMaxEdgesPerMove = 64;

struct SwipeState {
  Vector2d lastNdc;
  bool dragging = false;
  PhotoTarget from;
  PhotoTarget to;
  float progress = 1.0f;
  int64_t lastMoveTime = 0;
  int64_t turnStartTime = 0;
  Vector3d velocity;
  Vector2d swipeScale;
  double turnAngle = 0;
  bool turnInitialized = false;
  double throwDecay = 0;
  double throwDuration = 0;
  double throwSpeed = 0;
  PhotoTarget throwFrom;
  PhotoTarget throwTo;
  float throwProgress = 0;
  Vector3d throwStart;
  Vector3d throwTargetPoint;
  Vector3d throwDirection;
  PhotoTarget finalTarget;
  bool throwEases = false;
};

class SwipeImpl : public api::Swipe {
 public:
  // All three are borrowed and outlive the gestures.
  SwipeImpl(api::PlatformContext* context, DominantPhotoSource* dominantPhotoSource,
            AreaConnectivityGraph* graph)
      : context(context), dominantPhotoSource(dominantPhotoSource), graph(graph) {}

  void DragStarted(bool resume, const api::RenderOptions& options,
                   const lumo_shared::geom::Camera& camera, double x, double y) override;
  api::PhotoTransition DragMoved(const lumo_shared::geom::Camera& camera, double x,
                                 double y) override;
  api::PhotoTransition DragEnded(const api::RenderOptions& options,
                                 const lumo_shared::geom::Camera& camera) override;
  api::PhotoTransition DragThrow(const lumo_shared::geom::Camera& camera, double t) override;

  // Moves `pos` along the rails by `move` from the current edge, choosing, reversing and
  // passing edges; what is left of the move stays in `move`.
  void MoveAlongRail(Vector3d& pos, Vector3d& move);
  // Turns the view's heading towards the smoothed motion.
  void AutoTurnHeading(ViewCamera& view, bool throwing, double t);
  api::PhotoTransition MakeTransition(const ViewCamera& view) const;
  void ResetTarget();
  // Metres per normalised device unit of pointer travel for `photo` seen by `view`.
  static Vector2d SwipeScale(const ViewCamera& view, const Photo& photo);

  void SetClock(const MonotonicClock* clock) { clock_ = clock; }

  api::PlatformContext* context;
  DominantPhotoSource* dominantPhotoSource;
  AreaConnectivityGraph* graph;
  SwipeState state;

 private:
  int64_t Now() const { return clock_->NowNanoseconds(); }

  const MonotonicClock* clock_ = &SystemMonotonicClock();
};

// Same photo id and bitwise-equal positions.
bool SameTarget(const PhotoTarget& a, const PhotoTarget& b);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_SWIPE_IMPL_H_
