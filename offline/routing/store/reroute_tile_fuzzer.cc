// Opens arbitrary bytes as a stored reroute tile's encoded payload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "offline/routing/store/road_graph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvid::RoadGraphTileProto::EncodedPayload payload;
  if (!payload.ParseFromArray(data, static_cast<int>(size))) return 0;
  corvid::RoutilesForCell cell;
  zud::ReadRerouteTile(payload, std::string(16, '\x01'), &cell);
  return 0;
}
