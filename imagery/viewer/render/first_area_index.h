// FirstAreaIndex: among a list of closed latitude-longitude rectangles, the first one (in list
// order) that contains a point. An area page names its neighbouring pages with such a list
// (the continuation tokens), and every rail that leaves the page is looked up in it; a
// hostile answer may list as many areas as it has bytes for, so the lookup must not scan them.
// Immutable after construction; safe to read from any thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_FIRST_AREA_INDEX_H_
#define ZUD_IMAGERY_VIEWER_RENDER_FIRST_AREA_INDEX_H_

#include <array>
#include <cstdint>
#include <vector>

namespace geo_imagery_viewer_lib_render {

class FirstAreaIndex {
 public:
  // (minimum longitude, minimum latitude, maximum longitude, maximum latitude), bounds
  // included, as an area page's bounds.
  using Area = std::array<double, 4>;

  FirstAreaIndex() = default;
  // An area with a NaN bound, or a minimum above its maximum, contains nothing. For n areas
  // it takes O(n log^2 n) time and holds O(n log n) values.
  explicit FirstAreaIndex(const std::vector<Area>& areas);

  // The position in `areas` of the first area that contains (longitude, latitude), or -1.
  // O(log^2 n).
  int32_t First(double longitude, double latitude) const;

 private:
  // A sorted list of distinct coordinates c0 < c1 < ... < c(m-1) cuts the line into cells:
  // cell 2i is the point ci, cell 2i + 1 the open gap between ci and c(i+1). The cell of `v`,
  // or -1 when v is outside [c0, c(m-1)] or NaN.
  static int32_t CellOf(const double* coordinates, int32_t count, double v);

  // The longitudes of every area's bounds, distinct and sorted; the segment tree's leaves are
  // their 2m - 1 cells (leafCount_), node p's children are 2p and 2p + 1, and leaf c is node
  // leafCount_ + c.
  std::vector<double> longitudes_;
  int32_t leafCount_ = 0;
  // Per node p, the areas whose longitude range covers p's cells but not its parent's: their
  // latitude cells (latitudes_[latitudeStart_[p] .. latitudeStart_[p + 1])) and, per cell,
  // the first of those areas that covers it, or -1 (first_[firstStart_[p] ..]).
  std::vector<int32_t> latitudeStart_;
  std::vector<double> latitudes_;
  std::vector<int32_t> firstStart_;
  std::vector<int32_t> first_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_FIRST_AREA_INDEX_H_
