// IconRendererImpl: the icon renderer. One image request per resource id is kept for the
// renderer's lifetime (a failed upload removes it so that it is fetched again); the icons and
// the requests are guarded by one mutex, which a frame holds for its whole icon loop, so icons
// change only between frames. Handles are sequence numbers looked up in the icon table.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_ICON_RENDERER_IMPL_H_
#define ZUD_IMAGERY_VIEWER_RENDER_ICON_RENDERER_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "imagery/viewer/gl/gl_buffer.h"
#include "imagery/viewer/gl/gl_program_backend.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/gl/shader_programs.h"
#include "imagery/viewer/render/icon_renderer.h"
#include "imagery/viewer/render/photo_tile_request.h"

namespace geo_imagery_viewer_lib_render {

// The resource id of an icon fetched by URL.
uint64_t IconResourceId(const std::string& url);

class IconRendererImpl : public api::IconRenderer {
 public:
  // `imageService` (not owned, may be null: nothing is fetched) must outlive the renderer.
  explicit IconRendererImpl(api::ImageService* imageService);
  ~IconRendererImpl() override;

  void OnSurfaceCreated() override;
  void OnDrawFrame(const lumo_shared::geom::Camera& camera) override;
  api::IconHandle AddIcon(const std::string& url, double latitude, double longitude,
                          double altitude) override;
  api::IconHandle AddIcon(int64_t resourceId, double latitude, double longitude,
                          double altitude) override;
  void UpdateIcon(api::IconHandle handle, const api::IconOptions& options) override;
  void DeleteIcon(api::IconHandle handle) override;
  void ClearIcons() override;
  void ClearCache() override;
  api::IconHandle Pick(const lumo_shared::geom::Camera& camera, float x, float y) override;

  // For tests: the number of icons and of cached image requests; a copy of one icon (false
  // for a handle not in the table).
  size_t icon_count();
  size_t request_count();
  bool GetIcon(api::IconHandle handle, api::IconOptions* icon);

 private:
  api::IconHandle Insert(const api::IconOptions& options);
  void ClearCacheLocked() ZUD_REQUIRES(mutex_);
  // The icon's request, made and handed to the image service when missing; null when it had
  // to be dropped after a failed upload.
  PhotoTileRequest* RequestFor(const api::IconOptions& icon) ZUD_REQUIRES(mutex_);
  void DrawIcon(const api::IconOptions& icon, PhotoTileRequest& request,
                const ViewCamera& view);

  api::ImageService* imageService_;
  std::unique_ptr<GlProgramBackend> backend_;
  std::unique_ptr<IconProgram> program_;
  std::unique_ptr<GlBuffer> quadBuffer_;
  zud::Mutex mutex_;
  std::map<uint64_t, std::unique_ptr<PhotoTileRequest>> textures_ ZUD_GUARDED_BY(mutex_);
  // By handle, so in the order the icons were added.
  std::map<uint64_t, api::IconOptions> icons_ ZUD_GUARDED_BY(mutex_);
  uint64_t nextHandle_ ZUD_GUARDED_BY(mutex_) = 1;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_ICON_RENDERER_IMPL_H_
