/*
 * The scale of a zoom is a power of two, built as a 32-bit integer and widened to double for
 * counts, origins and extents. TileFraction stays in integers until its division, so it can wrap
 * where the others do not. TileTextureTransformInDouble joins origin and fraction into one mapping
 * and asks TileCounts which column is last. Keys are not checked against the grid.
 */
#include "imagery/viewer/gl/math/grid_info.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace geo_imagery_viewer_lib_render {

namespace {

// A double to int32 without the undefined conversion of out-of-range values.
int32_t SaturatingToInt32(double value) {
  // std::clamp passes a NaN through, and converting one to an integer is undefined.
  if (std::isnan(value)) return 0;
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp(value, kMin, kMax));
}

// The shifted 1 as a 32-bit integer; 1 << 31 is the most negative one.
int32_t PyramidScaleInt(const GridInfo& g, int32_t zoom) {
  // Unsigned subtraction wraps instead of overflowing, and the mask keeps the shift in 0..31:
  // maxZoom 5 with zoom 3 gives shift 2 and scale 4, while zoom 6 gives shift 31.
  const uint32_t shift =
      (static_cast<uint32_t>(g.maxZoom) - static_cast<uint32_t>(zoom)) & 31u;
  return static_cast<int32_t>(1u << shift);
}

// a * b modulo 2^32, as a signed 32-bit integer.
int32_t WrappingMultiply(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace

double PyramidScale(const GridInfo& g, int32_t zoom) { return PyramidScaleInt(g, zoom); }

std::array<int32_t, 2> TileCounts(const GridInfo& g, int32_t zoom) {
  const double s = PyramidScale(g, zoom);
  return {SaturatingToInt32(std::ceil(g.width / (g.tileWidth * s))),
          SaturatingToInt32(std::ceil(g.height / (g.tileHeight * s)))};
}

Vector2d TileFraction(const GridInfo& g, int32_t zoom) {
  const int32_t s = PyramidScaleInt(g, zoom);
  return {static_cast<double>(WrappingMultiply(s, g.tileWidth)) / g.width,
          static_cast<double>(WrappingMultiply(s, g.tileHeight)) / g.height};
}

Vector2d TileOrigin(const GridInfo& g, const GridTileKey& key) {
  const double s = PyramidScale(g, key.zoom);
  const double scaled_width = g.width / s;
  const double scaled_height = g.height / s;
  return {static_cast<double>(key.x) * g.tileWidth / scaled_width,
          static_cast<double>(key.y) * g.tileHeight / scaled_height};
}

Vector2d TileExtent(const GridInfo& g, const GridTileKey& key) {
  const double s = PyramidScale(g, key.zoom);
  const double scaled_width = g.width / s;
  const double scaled_height = g.height / s;
  const double x0 = static_cast<double>(key.x) * g.tileWidth;
  const double y0 = static_cast<double>(key.y) * g.tileHeight;
  // With width 1000, tileWidth 256 and s = 2, column 1 covers (min(500, 512) - 256) / 500 = 0.488.
  // A key past the last column gives a negative extent.
  return {(std::min(scaled_width, x0 + g.tileWidth) - x0) / scaled_width,
          (std::min(scaled_height, y0 + g.tileHeight) - y0) / scaled_height};
}

std::array<double, 4> TileTextureTransformInDouble(const GridTileKey& key, bool cropsLastColumn,
                                                   const GridInfo& g) {
  const Vector2d origin = TileOrigin(g, key);
  Vector2d fraction = TileFraction(g, key.zoom);
  // Widened so that subtracting 1 from a count saturated at the int32 minimum cannot overflow.
  if (cropsLastColumn && key.x == static_cast<int64_t>(TileCounts(g, key.zoom)[0]) - 1) {
    const double scaled_width = g.width / PyramidScale(g, key.zoom);
    const double qx = (scaled_width - 1.5) / scaled_width;
    // Gives u = 1 the texture coordinate that qx had. For a scaled width of 500 and a 256-pixel
    // tile starting at 256, that is 242.5 / 256 instead of 244 / 256.
    fraction.x *= (1 - origin.x) / (qx - origin.x);
  }
  // Expands (u - origin) / fraction into a factor and an offset, so the tile's start maps to 0.
  return {1 / fraction.x, 1 / fraction.y, -origin.x / fraction.x, -origin.y / fraction.y};
}

std::array<float, 4> TileTextureTransform(const GridTileKey& key, bool cropsLastColumn,
                                          const GridInfo& g) {
  const std::array<double, 4> t = TileTextureTransformInDouble(key, cropsLastColumn, g);
  return {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]),
          static_cast<float>(t[3])};
}

}  // namespace geo_imagery_viewer_lib_render
