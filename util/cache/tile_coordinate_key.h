// Hash and equality of tile-coordinate keys for the paint store's tile cache. Generic over the
// coordinate class, which offers zoom(), x() and y() (fields 1 to 3 of the tile coordinate
// message); any further field takes part in neither hashing nor equality:
//
//   DeletingLRUCache<lumo_util::TileCoordinateProto, std::string,
//                    TileCoordinateKeyHash<lumo_util::TileCoordinateProto>,
//                    TileCoordinateKeyEqual<lumo_util::TileCoordinateProto>>
//
// Thread-safe: pure functions.
#ifndef ZUD_UTIL_CACHE_TILE_COORDINATE_KEY_H_
#define ZUD_UTIL_CACHE_TILE_COORDINATE_KEY_H_

#include <cstddef>

#include "util/cache/lru_key_hashes.h"

namespace zud {

template <typename TileCoordinate>
struct TileCoordinateKeyHash {
  size_t operator()(const TileCoordinate& t) const {
    return TileCoordinateHashValue(t.zoom(), t.x(), t.y());
  }
};

template <typename TileCoordinate>
struct TileCoordinateKeyEqual {
  bool operator()(const TileCoordinate& a, const TileCoordinate& b) const {
    return a.zoom() == b.zoom() && a.x() == b.x() && a.y() == b.y();
  }
};

}  // namespace zud

#endif  // ZUD_UTIL_CACHE_TILE_COORDINATE_KEY_H_
