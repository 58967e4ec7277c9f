#include "imagery/viewer/render/photo_search_request.h"

#include <limits>

namespace geo_imagery_viewer_lib_render {

PhotoSearchRequest::~PhotoSearchRequest() { DetachFromContainer(); }

void PhotoSearchRequest::OnSuccess(const char* data, int64_t length) {
  // The parser takes an int length: a longer answer is refused, never narrowed.
  geo_photo_service::SingleImageSearchResponse response;
  if (data == nullptr || length <= 0 || length > std::numeric_limits<int>::max() ||
      !response.ParseFromArray(data, static_cast<int>(length)) || !response.has_photo_metadata()) {
    state = kRequestFailed;
    return;
  }
  metadata.reset(response.release_photo_metadata());
  state = kRequestAnswered;
}

}  // namespace geo_imagery_viewer_lib_render
