// PhotoTileRequest: the fetch, decode and GL upload of one tile of a photo's pyramid;
// ImageTileKey, its key in the renderer's TileRequestCache. Java threads move a request to
// states 1 to 3 through its container; the GL thread uploads and drops its texture.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_PHOTO_TILE_REQUEST_H_
#define ZUD_IMAGERY_VIEWER_RENDER_PHOTO_TILE_REQUEST_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "imagery/viewer/api/gl_texture.h"
#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/render/photo_metadata_request.h"
#include "imagery/viewer/render/service_urls.h"

namespace geo_imagery_viewer_lib_render {

class PhotoTileRequest : public api::ImageRequest {
 public:
  // State 0, no image, no texture. `cropsLastColumn` is true unless the photo's frontend is 2.
  PhotoTileRequest(const std::string& url, TileKey key, bool cropsLastColumn);
  ~PhotoTileRequest() override;

  bool IsRootTileRequest() override { return x == 0 && y == 0 && zoom == 0; }

  // GL thread: takes the request out of its container, drops its image and texture and puts
  // it back to state 0, so that it is handed to the service afresh (an image that made no
  // texture).
  void Retry();
  // GL thread, after CancelImageRequest: takes the request out of its container; one not yet
  // decoded goes back to state 0 and is handed out afresh when it is wanted again, while a
  // decoded or uploaded one keeps what it has.
  void Withdraw();

  int32_t x, y, zoom;
  std::unique_ptr<GlTexture> texture;
  std::atomic<int32_t> state{kRequestNone};
  bool cropsLastColumn;

 protected:
  // Answers to a request already decoded, uploaded or failed are ignored.
  void OnRequestScheduled() override { MoveIfPending(state, kRequestScheduled); }
  void OnFailure(int code) override { MoveIfPending(state, kRequestFailed); }
  void OnDecodeComplete() override { MoveIfPending(state, kRequestAnswered); }
};

// GL thread: in state 3 with an image, its texture replaces the request's and the state
// becomes 4; when the image makes no texture the request is detached from its container, the
// image dropped and the state becomes 0, in that order, so that no late answer from the old
// container meets the fresh attempt. For every image request with a `texture` and an atomic
// `state` (tiles and road labels).
template <typename Request>
void UploadDecodedTexture(Request& request) {
  if (request.state != kRequestAnswered) return;
  api::Image* image = request.DecodedImage();
  if (image == nullptr) return;
  request.texture = image->CreateTexture();
  if (request.texture == nullptr) {
    request.Retry();
    return;
  }
  request.state = kRequestUploaded;
}
inline void UploadTexture(PhotoTileRequest& request) { UploadDecodedTexture(request); }
// GL thread: in state 4 the texture is destroyed and the state becomes 3 (the image stays).
void DropUploadedTexture(PhotoTileRequest& request);

struct ImageTileKey {
  api::PhotoId id;
  int32_t x = 0;
  int32_t y = 0;
  int32_t zoom = 0;
};

// By photo id, then zoom, y and x as signed integers.
bool operator<(const ImageTileKey& a, const ImageTileKey& b);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_PHOTO_TILE_REQUEST_H_
