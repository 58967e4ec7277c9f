/*
 * Checks the tile key's hash and equality directly, then as the functors of a real
 * DeletingLRUCache. The hash depends on the product of zoom, x and y, so different tiles can share
 * it, and equality has to keep them apart. Coordinate supplies the accessors that the templates
 * call.
 */
#include "util/cache/tile_coordinate_key.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "util/cache/deleting_lru_cache.h"

namespace zud {
namespace {

// Stands in for the tile coordinate message: three identifying fields and a carried fourth.
class Coordinate {
 public:
  // Not explicit, and the fourth field has a default, so a braced list of three or four numbers
  // serves as a key.
  Coordinate(int32_t zoom, int32_t x, int32_t y, int32_t field_4 = 256)
      : zoom_(zoom), x_(x), y_(y), field_4_(field_4) {}
  int32_t zoom() const { return zoom_; }
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t field_4() const { return field_4_; }

 private:
  int32_t zoom_, x_, y_, field_4_;
};

using TileCache = DeletingLRUCache<Coordinate, std::string, TileCoordinateKeyHash<Coordinate>,
                                   TileCoordinateKeyEqual<Coordinate>>;

TEST(TileCoordinateKeyTest, IdentityIsZoomXAndYOnly) {
  const struct {
    Coordinate a, b;
    bool equal;
  } cases[] = {
      {{3, 4, 5}, {3, 4, 5, 7}, true},  // field 4 ignored
      {{3, 4, 5}, {3, 4, 6}, false},
      {{3, 4, 5}, {4, 3, 5}, false},    // same product, same hash, different tile
      {{-1, 1, 1}, {1, -1, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TileCoordinateKeyEqual<Coordinate>()(c.a, c.b), c.equal);
    // Only equal keys must share a hash; unequal ones may collide, so nothing is asserted for
    // them.
    if (c.equal) {
      EXPECT_EQ(TileCoordinateKeyHash<Coordinate>()(c.a), TileCoordinateKeyHash<Coordinate>()(c.b));
    }
  }
  EXPECT_EQ(TileCoordinateKeyHash<Coordinate>()({-1, 1, 1}), 0xffffffffffff8ba1u);
}

TEST(TileCoordinateKeyTest, CacheFindsTilesWhoseHashesCollide) {
  TileCache cache(100);
  auto* a = new std::string("tile 3/4/5");
  auto* b = new std::string("tile 4/3/5");
  cache.Insert({3, 4, 5}, a, 10);
  cache.Insert({4, 3, 5}, b, 10);
  // Found although field 4 is 0 here and 256 in the stored key.
  EXPECT_EQ(cache.Lookup({3, 4, 5, 0}), a);
  EXPECT_EQ(cache.Lookup({4, 3, 5}), b);
  // 5 * 4 * 3 is again 60, so this hash collides too, yet the tile is absent.
  EXPECT_EQ(cache.Lookup({5, 4, 3}), nullptr);
  // Two rounds, because each entry has one pin from Insert and one from Lookup.
  for (int i = 0; i < 2; ++i) {
    cache.Release({3, 4, 5}, a);
    cache.Release({4, 3, 5}, b);
  }
  cache.Clear();
}

}  // namespace
}  // namespace zud
