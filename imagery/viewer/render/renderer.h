// Renderer: the viewer's public interface to one GL surface showing street-level photos, their
// road labels, swipe rails, neighbour arrows and a route arrow. Every operation, frames
// included, is called on the Java side's GL thread and never concurrently.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_RENDERER_H_
#define ZUD_IMAGERY_VIEWER_RENDER_RENDERER_H_

#include <cstdint>

#include "imagery/viewer/api/click_result.h"
#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/render_options.h"
#include "imagery/viewer/api/services_config.h"
#include "imagery/viewer/render/swipe.h"
#include "proto/client/geom.pb.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class Renderer {
 public:
  // A renderer over `config` (copied) and the platform services of `platform` (borrowed; it
  // outlives the renderer). `pendingLimit` bounds both the ready photos kept and the pending
  // preparations; it is compared as an unsigned 64-bit count, so a negative limit sets no
  // bound at all (memory then grows with the photos used). The caller owns the result.
  static Renderer* createRenderer(const ServicesConfig& config, PlatformContext* platform,
                                  bool swipeNavigation, int pendingLimit);

  virtual ~Renderer() = default;

  // A new GL surface (and context): the old context's objects are replaced.
  virtual void OnSurfaceCreated() = 0;
  virtual void OnDrawFrame(const lumo_shared::geom::Camera& camera,
                           const RenderOptions& options) = 0;
  // SetPhotos(a, the empty id).
  virtual void SetPhotos(const PhotoId& a) = 0;
  // Shows a (and b over it); an id not ready in the photo cache is not shown.
  virtual void SetPhotos(const PhotoId& a, const PhotoId& b) = 0;
  virtual void PushBackRouteVertex(double x, double y, double z) = 0;
  virtual void InsertRouteEdge(int32_t from, int32_t to) = 0;
  virtual void ClearRoute() = 0;
  // Degrees; the route arrow's mesh is rebuilt by the next frame.
  virtual void SetRouteArrow(double arrowHeading, double referenceHeading) = 0;
  virtual void ClearRouteArrow() = 0;
  virtual void SetServicesConfig(const ServicesConfig& config) = 0;
  // Drops every ready photo except the two shown.
  virtual void ClearCache() = 0;
  // True when the preparation started; `callback` (borrowed, may be null) hears the outcome.
  virtual bool PreparePhoto(const PhotoId& id, Callback* callback) = 0;
  // Looks for a photo near (latitude, longitude); one request per distinct URL.
  virtual void Search(const PhotoId& id, Callback* callback, double latitude, double longitude,
                      double radius) = 0;
  // Every stored callback hears code 4 and is forgotten.
  virtual void AbandonPendingCallbacks() = 0;
  // Null without swipe navigation; the renderer keeps ownership.
  virtual Swipe* GetSwipe() = 0;
  virtual ClickResult FindClickTarget(const lumo_shared::geom::Camera& camera,
                                      int intersectionMask, const RenderOptions& options,
                                      float x, float y) = 0;
  // The id of the photo being prepared from `metadata`, or the empty id.
  virtual PhotoId CreatePhoto(const geo_photo_service::PhotoMetadata& metadata,
                              Callback* callback) = 0;
  // Writes four doubles to `out` and returns true when a rail was located.
  virtual bool LocateRail(const lumo_shared::geom::Camera& camera, const RenderOptions& options,
                          double* out) = 0;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_RENDERER_H_
