/*
 * Parses a single-image search answer within the request's pending-state guard and holds the found
 * photo's metadata until the frame moves it out.
 */
#include "imagery/viewer/render/photo_search_request.h"

#include <utility>

namespace geo_imagery_viewer_lib_render {

// Detaches while the members the callbacks write still exist; by the time the base destructor runs
// they are gone.
PhotoSearchRequest::~PhotoSearchRequest() { DetachFromContainer(); }

void PhotoSearchRequest::OnSuccess(const char* data, int64_t length) {
  MoveIfPending(state, [&] { return TakeAnswer(data, length); });
}

int32_t PhotoSearchRequest::TakeAnswer(const char* data, int64_t length) {
  // Counted before anything is built: a refused answer allocates nothing.
  if (!WithinMetadataAnswerLimits(data, length)) return kRequestFailed;
  geo_photo_service::SingleImageSearchResponse response;
  if (!response.ParseFromArray(data, static_cast<int>(length)) || !response.has_photo_metadata()) {
    return kRequestFailed;
  }
  // Ownership passes from the stack-allocated response, so the photo outlives it without a copy.
  metadata.reset(response.release_photo_metadata());
  return kRequestAnswered;
}

std::unique_ptr<geo_photo_service::PhotoMetadata> PhotoSearchRequest::TakeMetadata() {
  zud::MutexLock lock(mutex());
  return std::move(metadata);
}

}  // namespace geo_imagery_viewer_lib_render
