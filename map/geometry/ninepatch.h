// Ninepatch: an image with stretchable rows and columns and a content area, stretched to hold
// a requested content size by repeating source pixels (nearest sample, no filtering).
//
// The marks come either from a one-pixel border of opaque black (0xFF000000) pixels around
// the image or from a compiled nine-patch chunk:
//
//   offset  size        field
//   0       1           byte order: non-zero little-endian, zero big-endian
//   1       1           x division count (unsigned; count / 2 pairs)
//   2       1           y division count (likewise)
//   3       1           colour count (ignored)
//   4       4 + 4       x and y division offsets (ignored)
//   12      4 x 4       padding left, right, top, bottom
//   28      4           colour offset (skipped)
//   32      8 per pair  x divisions (start, end), then y divisions
//
// Immutable after creation: queries from several threads need no lock.
#ifndef ZUD_MAP_GEOMETRY_NINEPATCH_H_
#define ZUD_MAP_GEOMETRY_NINEPATCH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zud {

// Pixels start .. start + length - 1 of one axis of the image without border.
struct NinepatchSpan {
  int32_t start;
  int32_t length;
  bool operator==(const NinepatchSpan&) const = default;
};

class Ninepatch {
 public:
  // A nine-patch of the first width x height ARGB pixels with the marks of `chunk`, or, with an
  // empty chunk, of the interior of the bordered width x height image. Null when the sizes are
  // negative, the pixels fewer than width x height, a bordered image smaller than 2 x 2, the
  // chunk shorter than 32 bytes or cut before its last division, a padding negative or larger
  // than the image, a span outside the image, and when the marks do not validate: no stretchable
  // length within the content area on an axis, an empty image, spans out of order or
  // overlapping. Growth of a stretched span is rounded up to a multiple of `granularity` when it
  // is 2 or more.
  static std::unique_ptr<Ninepatch> Create(std::span<const uint32_t> pixels, int32_t width,
                                           int32_t height, std::span<const uint8_t> chunk,
                                           int32_t granularity);

  // Every query takes the requested content size (w, h) and fails (false, nothing written)
  // when the stretched width, height or pixel count does not fit an int32.

  // The size of the stretched image.
  bool ComputeStretchedDimensions(int32_t w, int32_t h, int* out_width, int* out_height) const;
  // The stretched image, row by row, and its size.
  bool Render(int32_t w, int32_t h, std::vector<uint32_t>* out, int* out_width,
              int* out_height) const;
  // Writes the stretched image into `out`, which must hold `out_size` >= width x height of
  // ComputeStretchedDimensions pixels (false otherwise).
  bool RenderInto(int32_t w, int32_t h, uint32_t* out, size_t out_size) const;
  // The content area in the stretched image as {left, right, top, bottom}; an axis whose mapped
  // span is empty stays (1, 0).
  bool ComputeContentRegion(int32_t w, int32_t h, double rect[4]) const;
  // The same values truncated to int.
  bool ComputeContentRegionInt(int32_t w, int32_t h, int* left, int* top, int* right,
                               int* bottom) const;

  // The stretched length of a span of n >= 0 pixels at `scale` >= 1: n + ceil(n * scale) - n,
  // the growth rounded up to the granularity. Saturates far above the int32 range.
  int64_t ScaleStretchSpan(int32_t n, double scale) const;
  // Maps the source span (start, length) through `spans` stretched at `scale`, giving the
  // output's (first, end); (-1, -1) when the span starts after the last stretch span or there
  // are none.
  std::pair<int64_t, int64_t> ProjectSpanThroughStretchRegions(
      const std::vector<NinepatchSpan>& spans, int32_t start, int32_t length, double scale) const;

  const std::vector<NinepatchSpan>& x_stretch() const { return x_stretch_; }
  const std::vector<NinepatchSpan>& y_stretch() const { return y_stretch_; }
  int32_t content_left() const { return content_left_; }
  int32_t content_width() const { return content_width_; }
  int32_t content_top() const { return content_top_; }
  int32_t content_height() const { return content_height_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  // Stretchable length that falls within the content extent, per axis.
  int64_t x_stretch_in_content() const { return x_stretch_in_content_; }
  int64_t y_stretch_in_content() const { return y_stretch_in_content_; }

 private:
  struct Stretch {
    int64_t width;
    int64_t height;
    double sx;
    double sy;
  };

  Ninepatch() = default;
  bool ParseChunk(std::span<const uint8_t> chunk);
  void ScanBorders(std::span<const uint32_t> pixels, int32_t width, int32_t height);
  bool Validate() const;
  bool ComputeStretch(int32_t w, int32_t h, Stretch* stretch) const;
  // Source index of each stretched position along one axis.
  std::vector<int32_t> SourceMap(const std::vector<NinepatchSpan>& spans, int32_t size,
                                 double scale) const;

  std::vector<NinepatchSpan> y_stretch_;
  std::vector<NinepatchSpan> x_stretch_;
  int32_t content_top_ = 0;
  int32_t content_height_ = 0;
  int32_t content_left_ = 0;
  int32_t content_width_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
  int64_t y_stretch_in_content_ = 0;
  int64_t x_stretch_in_content_ = 0;
  int32_t granularity_ = 0;
};

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_NINEPATCH_H_
