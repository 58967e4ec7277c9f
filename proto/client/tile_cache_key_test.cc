// The paint store's tile cache keyed by the tile coordinate message itself.
#include <string>

#include "gtest/gtest.h"
#include "proto/client/tile_coordinate.pb.h"
#include "util/cache/deleting_lru_cache.h"
#include "util/cache/tile_coordinate_key.h"

namespace {

using TileKey = lumo_util::TileCoordinateProto;
using TileCache = zud::DeletingLRUCache<TileKey, std::string, zud::TileCoordinateKeyHash<TileKey>,
                                        zud::TileCoordinateKeyEqual<TileKey>>;

TileKey Tile(int zoom, int x, int y) {
  TileKey key;
  key.set_zoom(zoom);
  key.set_x(x);
  key.set_y(y);
  return key;
}

TEST(TileCacheKeyTest, CopiedKeyFindsItsTileWhateverItsFourthField) {
  TileCache cache(10);
  TileKey inserted = Tile(12, 1, 2);
  inserted.set_field_4(512);
  auto* tile = new std::string("tile");
  cache.Insert(inserted, tile);  // inserted pinned, as after a lookup
  cache.Release(inserted, tile);
  inserted.set_x(9);  // the cache holds its own copy of the key

  TileKey probe = Tile(12, 1, 2);
  std::string* found = cache.Lookup(probe);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, "tile");
  cache.Release(probe, found);
  EXPECT_EQ(cache.Lookup(Tile(12, 9, 2)), nullptr);
  cache.Clear();
}

}  // namespace
