#include "offline/paint/paint_tile_cache.h"

#include <utility>

namespace zud {

bool PaintTileCache::Lookup(const lumo_util::TileCoordinateProto& key, std::string* bytes) {
  LruCacheHandle<Cache> handle(&cache_, key);
  if (handle.value() == nullptr) return false;
  *bytes = *handle.value();
  return true;
}

void PaintTileCache::Put(const lumo_util::TileCoordinateProto& key, std::string bytes,
                         int64_t units) {
  // The cache keeps its own copy of the key: only zoom, x and y matter.
  lumo_util::TileCoordinateProto stored;
  stored.set_zoom(key.zoom());
  stored.set_x(key.x());
  stored.set_y(key.y());
  auto* value = new std::string(std::move(bytes));
  cache_.Insert(stored, value, units);
  cache_.Release(stored, value);
}

}  // namespace zud
