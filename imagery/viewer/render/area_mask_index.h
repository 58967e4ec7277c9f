// AreaMaskIndex: among up to 64 closed latitude-longitude rectangles, all of those that contain
// a point, as a bit mask, in four binary searches. The area connectivity graph keeps its
// answered pages' bounds in one, so that a rail neighbour finds the pages around it without a
// test against every page. Immutable after construction; safe to read from any thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_AREA_MASK_INDEX_H_
#define ZUD_IMAGERY_VIEWER_RENDER_AREA_MASK_INDEX_H_

#include <array>
#include <cstdint>
#include <vector>

namespace geo_imagery_viewer_lib_render {

class AreaMaskIndex {
 public:
  // (minimum longitude, minimum latitude, maximum longitude, maximum latitude), bounds
  // included, as an area page's bounds.
  using Area = std::array<double, 4>;
  static constexpr int kMaxAreas = 64;

  AreaMaskIndex() = default;
  // At most kMaxAreas areas (a fatal check: the caller bounds them). An area with a NaN bound,
  // or a minimum above its maximum, contains nothing.
  explicit AreaMaskIndex(const std::vector<Area>& areas);

  // Bit i set when area i contains (longitude, latitude); 0 for a NaN coordinate.
  uint64_t Containing(double longitude, double latitude) const;

 private:
  // One bound (the element `index` of the areas) of every area without a NaN bound, sorted,
  // and bounds.size() + 1 masks: for Minima, masks[p] holds the areas of bounds[0 .. p - 1];
  // for Maxima, those of bounds[p ..]. Empty, it holds no area.
  struct Side {
    std::vector<double> bounds;
    std::vector<uint64_t> masks = {0};
  };
  static Side Minima(const std::vector<Area>& areas, int index);
  static Side Maxima(const std::vector<Area>& areas, int index);
  // The areas whose bound is <= v (Minima), or >= v (Maxima).
  static uint64_t AtMost(const Side& side, double v);
  static uint64_t AtLeast(const Side& side, double v);

  Side minLongitudes_, maxLongitudes_, minLatitudes_, maxLatitudes_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_AREA_MASK_INDEX_H_
