// Decodes arbitrary bytes as a photo's target map and looks up cells across and beyond the
// panorama, edges and non-finite positions included.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "imagery/viewer/render/target_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const geo_imagery_viewer_lib_render::TargetMap map(data, size);
  const double inf = std::numeric_limits<double>::infinity();
  const double positions[] = {-inf, -1.0, -1e-9, 0.0, 0.25, 0.5, 0.999999, 1.0, 1.5, 1e300, inf,
                              std::numeric_limits<double>::quiet_NaN()};
  for (const double u : positions) {
    for (const double v : positions) map.TargetAt(u, v);
  }
  return 0;
}
