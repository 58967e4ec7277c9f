// TileBlockSource: what a decoded road-graph tile needs of its road graph: the slices that
// hold its blocks, the other tiles of the graph, and the deferred status where tile data
// access records its failures. The road graph of the store implements it. One request, one
// thread: implementations are not locked.
#ifndef ZUD_OFFLINE_ROUTING_TILE_TILE_BLOCK_SOURCE_H_
#define ZUD_OFFLINE_ROUTING_TILE_TILE_BLOCK_SOURCE_H_

#include <cstdint>
#include <memory>

#include "offline/routing/tile/tile_key.h"
#include "util/status.h"

namespace zud {

class RoadGraphTile;

// One cached slice: its plain bytes (null until loaded), their count, and whether a caller
// has asked for it (false while it was only loaded ahead).
struct SliceEntry {
  std::unique_ptr<char[]> bytes;
  int64_t size = 0;
  bool requested = false;
};

class TileBlockSource {
 public:
  virtual ~TileBlockSource() = default;
  // The slice `slice` of `tile`'s header, loaded so that block `block` of the tile can be
  // decoded; null on failure (recorded in the deferred status). The entry lives as long as
  // the source's slice cache.
  virtual const SliceEntry* LoadTile(RoadGraphTile* tile, int32_t slice, int32_t block) = 0;
  // The most plain bytes slice `slice` of `tile`'s header can hold once loaded, as far as the
  // header tells before the slice is read (no I/O, so a tile under construction may ask): 0
  // for a slice the header does not describe, -1 when it leaves the size to the file (a slice
  // that is a whole file). A tile refuses a block that reaches past it.
  virtual int64_t DeclaredSliceSize(const RoadGraphTile* tile, int32_t slice) const = 0;
  // The decoded tile of `key`, or null when there is none (failures recorded).
  virtual RoadGraphTile* GetTile(TileKey key) = 0;
  // Keeps `status` as the deferred status unless one is kept already.
  virtual void RecordFailure(Status status) = 0;
  // 0 while a route search runs, 1 otherwise.
  virtual int32_t search_indicator() const = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_TILE_BLOCK_SOURCE_H_
