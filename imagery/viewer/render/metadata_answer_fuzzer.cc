// Feeds arbitrary bytes to a photo metadata request as the service's answer, with and without
// swipe navigation, so that the channel choice, the pose and the neighbour links run on them;
// and checks that the count of objects before parsing refuses no answer the parser takes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/photo_metadata_request.h"
#include "imagery/viewer/render/wire_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int64_t objects = 0;
  geo_photo_service::MetadataResponse parsed;
  if (parsed.ParseFromArray(data, static_cast<int>(size)) &&
      !geo_imagery_viewer_lib_render::CountMessageObjects(bytes, &objects)) {
    __builtin_trap();
  }
  for (const bool swipe : {false, true}) {
    geo_imagery_viewer_lib_render::PhotoMetadataRequest request("", swipe);
    geo_imagery_viewer_lib_render::api::NetworkRequestContainer(&request).OnSuccess(
        reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
  }
  return 0;
}
