// Decodes arbitrary bytes as a depth map and intersects rays across the whole panorama.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imagery/viewer/render/depth_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const geo_imagery_viewer_lib_render::DepthMap map(
      std::string(reinterpret_cast<const char*>(data), size));
  for (int i = -1; i <= 9; ++i) {
    for (int j = -1; j <= 9; ++j) {
      const double uv[2] = {i / 8.0, j / 8.0};
      map.DistanceAt(uv);
    }
  }
  return 0;
}
