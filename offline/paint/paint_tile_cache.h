// PaintTileCache: the paint controller's memory cache of tiles by (zoom, x, y), over the LRU
// cache with pins. A value is the tile's bytes; the empty string marks a tile known to have no
// data (outside every active region, or stored empty). Units are the caller's: the requested
// tile costs its length, a prefetched neighbour or an absence marker one.
//
// Not thread-safe: the controller holds its mutex around every call.
#ifndef ZUD_OFFLINE_PAINT_PAINT_TILE_CACHE_H_
#define ZUD_OFFLINE_PAINT_PAINT_TILE_CACHE_H_

#include <cstdint>
#include <string>

#include "proto/client/tile_coordinate.pb.h"
#include "util/cache/deleting_lru_cache.h"
#include "util/cache/tile_coordinate_key.h"

namespace zud {

class PaintTileCache {
 public:
  static constexpr int64_t kCapacityUnits = 0x80000;

  explicit PaintTileCache(int64_t capacity_units = kCapacityUnits) : cache_(capacity_units) {}
  PaintTileCache(const PaintTileCache&) = delete;
  PaintTileCache& operator=(const PaintTileCache&) = delete;
  ~PaintTileCache() { cache_.Clear(); }

  // True when `key` is cached, with its bytes copied into *bytes (empty for no data).
  bool Lookup(const lumo_util::TileCoordinateProto& key, std::string* bytes);
  // Caches `bytes` under `key` at `units`, replacing an entry of that key. The entry is
  // released at once, so it may be evicted right away when the cache is over capacity.
  void Put(const lumo_util::TileCoordinateProto& key, std::string bytes, int64_t units);
  void Clear() { cache_.Clear(); }

  size_t size() const { return cache_.size(); }
  int64_t units() const { return cache_.units(); }

 private:
  using Cache = DeletingLRUCache<lumo_util::TileCoordinateProto, std::string,
                                 TileCoordinateKeyHash<lumo_util::TileCoordinateProto>,
                                 TileCoordinateKeyEqual<lumo_util::TileCoordinateProto>>;
  Cache cache_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_TILE_CACHE_H_
