// Feeds arbitrary bytes to a photo metadata request as the service's answer, with and without
// swipe navigation, so that the channel choice, the pose and the neighbour links run on them.
#include <cstddef>
#include <cstdint>

#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/photo_metadata_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const bool swipe : {false, true}) {
    geo_imagery_viewer_lib_render::PhotoMetadataRequest request("", swipe);
    geo_imagery_viewer_lib_render::api::NetworkRequestContainer(&request).OnSuccess(
        reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
  }
  return 0;
}
