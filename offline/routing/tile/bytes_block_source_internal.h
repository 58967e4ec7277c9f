// A tile block source over one buffer of bytes, for the fuzz targets of this directory: every
// slice it is asked for is that buffer, other tiles do not exist and failures are dropped.
#ifndef ZUD_OFFLINE_ROUTING_TILE_BYTES_BLOCK_SOURCE_INTERNAL_H_
#define ZUD_OFFLINE_ROUTING_TILE_BYTES_BLOCK_SOURCE_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "offline/routing/tile/road_graph_tile.h"

namespace zud {

class BytesBlockSource : public TileBlockSource {
 public:
  // Copies the bytes, with one spare byte so that an empty buffer still has an address.
  BytesBlockSource(const uint8_t* data, size_t size) {
    entry_.size = static_cast<int64_t>(size);
    entry_.bytes = std::make_unique<char[]>(size + 1);
    if (size > 0) std::memcpy(entry_.bytes.get(), data, size);
  }
  const SliceEntry* LoadTile(RoadGraphTile*, int32_t, int32_t) override { return &entry_; }
  int64_t DeclaredSliceSize(const RoadGraphTile*, int32_t) const override { return entry_.size; }
  RoadGraphTile* GetTile(TileKey) override { return nullptr; }
  void RecordFailure(Status) override {}
  int32_t search_indicator() const override { return 1; }

 private:
  SliceEntry entry_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_BYTES_BLOCK_SOURCE_INTERNAL_H_
