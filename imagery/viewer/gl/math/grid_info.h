// GridInfo: the tile pyramid of one photo image and the arithmetic of its tiles (counts, the
// share of the image a tile covers, texture transforms). Plain values and pure functions.
#ifndef ZUD_IMAGERY_VIEWER_GL_MATH_GRID_INFO_H_
#define ZUD_IMAGERY_VIEWER_GL_MATH_GRID_INFO_H_

#include <array>
#include <cstdint>

#include "imagery/viewer/gl/math/vector_math.h"

namespace geo_imagery_viewer_lib_render {

// Sizes in pixels; at maxZoom one image pixel is one tile pixel.
struct GridInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t tileWidth = 0;
  int32_t tileHeight = 0;
  int32_t maxZoom = 0;
};

// One tile of the pyramid.
struct GridTileKey {
  int32_t x = 0;
  int32_t y = 0;
  int32_t zoom = 0;
};

// The scale-down of zoom z: 1 shifted left by (maxZoom - z) mod 32 as a 32-bit integer (the
// shift taken non-negative, so any zoom gives a defined value), as a double.
double PyramidScale(const GridInfo& g, int32_t zoom);

// (columns, rows) of zoom z: ceil(width / (tileWidth s)), ceil(height / (tileHeight s)).
// Results outside the int32 range saturate; a NaN (empty grid) gives 0.
std::array<int32_t, 2> TileCounts(const GridInfo& g, int32_t zoom);
// (s tileWidth / width, s tileHeight / height): the share of the image one tile covers; the
// products are 32-bit integers and wrap.
Vector2d TileFraction(const GridInfo& g, int32_t zoom);
// Where the tile starts, as a fraction of the image.
Vector2d TileOrigin(const GridInfo& g, const GridTileKey& key);
// How much of the image the tile really covers (less in a partial last column or row).
Vector2d TileExtent(const GridInfo& g, const GridTileKey& key);
// (a, b, c, d) with texture coordinate = (u a + c, v b + d) for image coordinates (u, v). With
// `cropsLastColumn` the last column is stretched so that u = 1 lands 1.5 pixels (at this zoom)
// inside the image's right edge.
std::array<float, 4> TileTextureTransform(const GridTileKey& key, bool cropsLastColumn,
                                          const GridInfo& g);
// The same four values before their conversion to float.
std::array<double, 4> TileTextureTransformInDouble(const GridTileKey& key, bool cropsLastColumn,
                                                   const GridInfo& g);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_MATH_GRID_INFO_H_
