// IconRenderer: screen-facing icons (markers) of constant pixel size at geographic positions,
// drawn over the viewer's picture. AddIcon, UpdateIcon, DeleteIcon and ClearIcons may be called
// from any thread; OnSurfaceCreated, OnDrawFrame and ClearCache run on the GL thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_ICON_RENDERER_H_
#define ZUD_IMAGERY_VIEWER_RENDER_ICON_RENDERER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "imagery/viewer/api/icon_options.h"
#include "imagery/viewer/api/platform_services.h"
#include "proto/client/geom.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class IconRenderer {
 public:
  // A renderer fetching icon images through `context`'s image service (taken now; it must
  // outlive the renderer).
  static std::unique_ptr<IconRenderer> createRenderer(PlatformContext* context);

  virtual ~IconRenderer() = default;
  // Makes the GL objects for a new surface; icons and their decoded images are kept and
  // uploaded again by the next frame.
  virtual void OnSurfaceCreated() = 0;
  // Requests missing images, uploads decoded ones and draws every icon whose texture exists.
  virtual void OnDrawFrame(const lumo_shared::geom::Camera& camera) = 0;
  // An icon whose image is fetched by URL (its resource id is the URL's hash) ...
  virtual IconHandle AddIcon(const std::string& url, double latitude, double longitude,
                             double altitude) = 0;
  // ... or by numeric resource id. The handle is never 0 and never reused.
  virtual IconHandle AddIcon(int64_t resourceId, double latitude, double longitude,
                             double altitude) = 0;
  // Merges the fields set in `options`. A handle this renderer did not return, or one deleted
  // since, is ignored.
  virtual void UpdateIcon(IconHandle handle, const IconOptions& options) = 0;
  virtual void DeleteIcon(IconHandle handle) = 0;
  // Removes every icon; cached images and textures stay.
  virtual void ClearIcons() = 0;
  // Drops uploaded textures; the decoded images stay and are uploaded at the next draw.
  virtual void ClearCache() = 0;
  // Picking of icons is not provided: always the zero handle.
  virtual IconHandle Pick(const lumo_shared::geom::Camera& camera, float x, float y) = 0;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_ICON_RENDERER_H_
