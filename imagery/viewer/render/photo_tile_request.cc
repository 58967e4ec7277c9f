/*
 * Moves a photo tile's request between its states on the GL thread, giving up its container, image
 * and texture in an order that keeps late answers out, and orders the cache's tile keys.
 */
#include "imagery/viewer/render/photo_tile_request.h"

#include <tuple>

namespace geo_imagery_viewer_lib_render {

PhotoTileRequest::PhotoTileRequest(const std::string& url, TileKey key, bool cropsLastColumn)
    : api::ImageRequest(url), x(key.x), y(key.y), zoom(key.zoom), cropsLastColumn(cropsLastColumn) {}

// A container may outlive the request, so the link is cut here and later answers to it reach no
// destroyed object.
PhotoTileRequest::~PhotoTileRequest() { DetachFromContainer(); }

void PhotoTileRequest::Retry() {
  ReleaseForRetry();
  DropDecodedImage();
  texture.reset();
  state = kRequestNone;
}

void PhotoTileRequest::Withdraw() {
  ReleaseForRetry();
  // Detached, the request is no longer written by any Java thread.
  MoveIfPending(state, [this] {
    DropDecodedImage();
    return kRequestNone;
  });
}

void DropUploadedTexture(PhotoTileRequest& request) {
  if (request.state != kRequestUploaded) return;
  request.texture.reset();
  request.state = kRequestAnswered;
}

bool operator<(const ImageTileKey& a, const ImageTileKey& b) {
  if (a.id < b.id) return true;
  if (b.id < a.id) return false;
  return std::tie(a.zoom, a.y, a.x) < std::tie(b.zoom, b.y, b.x);
}

}  // namespace geo_imagery_viewer_lib_render
