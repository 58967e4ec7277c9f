// Decodes arbitrary bytes as a tile block's spatial index.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "offline/routing/matcher/waypoint_matcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<zud::SpatialIndexNode> nodes;
  zud::DecodeSegmentSpatialIndex(reinterpret_cast<const char*>(data), size, &nodes);
  return 0;
}
