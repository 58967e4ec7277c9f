// PhotoSearchRequest: one single-image search of the renderer, answered on a Java thread
// through its container; the frame takes the found photo's metadata once it sees state 3.
// The callbacks move the request only while it is pending (request_state.h), so a late
// schedule report or a repeated answer leaves an answered or failed search as it was.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_PHOTO_SEARCH_REQUEST_H_
#define ZUD_IMAGERY_VIEWER_RENDER_PHOTO_SEARCH_REQUEST_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/render/photo_metadata_request.h"
#include "imagery/viewer/render/request_state.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {

class PhotoSearchRequest : public api::NetworkRequest {
 public:
  // `callback` is borrowed and may be null.
  PhotoSearchRequest(const std::string& url, api::Callback* callback)
      : api::NetworkRequest(url), callback(callback) {}
  ~PhotoSearchRequest() override;

  // GL thread, once it has seen state 3: the found photo's metadata, moved out under the
  // request's mutex (null on a second call).
  std::unique_ptr<geo_photo_service::PhotoMetadata> TakeMetadata();

  std::atomic<int32_t> state{kRequestNone};
  std::unique_ptr<geo_photo_service::PhotoMetadata> metadata;  // guarded by mutex()
  api::Callback* callback;

 protected:
  void OnRequestScheduled() override { MoveIfPending(state, kRequestScheduled); }
  // State 3 with `metadata` for a SingleImageSearchResponse holding a photo; anything else
  // (no bytes, unparsable, no photo, over the metadata answer limits of
  // photo_metadata_request.h, which are checked before parsing) is state 2.
  void OnSuccess(const char* data, int64_t length) override;
  void OnFailure(int code) override { MoveIfPending(state, kRequestFailed); }

 private:
  // Reads an answer into the request; the state it reaches (see OnSuccess).
  int32_t TakeAnswer(const char* data, int64_t length);
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_PHOTO_SEARCH_REQUEST_H_
