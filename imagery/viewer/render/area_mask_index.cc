/*
 * Finds the areas that hold a point by ANDing four precomputed bit masks, one per bound. The
 * constructor sorts each kind of bound and stores running unions of area bits beside it, so a
 * query makes one binary search per bound and no pass over the areas. Minimum bounds carry prefix
 * unions, read by AtMost; maximum bounds carry suffix unions, read by AtLeast.
 */
#include "imagery/viewer/render/area_mask_index.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/logging.h"
#include "imagery/viewer/render/area_lookup_counter.h"

namespace geo_imagery_viewer_lib_render {
namespace {

bool HasNaN(const AreaMaskIndex::Area& area) {
  return std::any_of(area.begin(), area.end(), [](double v) { return std::isnan(v); });
}

// (bound on `index` of every area without a NaN bound, area number), sorted.
std::vector<std::pair<double, int>> SortedBounds(const std::vector<AreaMaskIndex::Area>& areas,
                                                 int index) {
  std::vector<std::pair<double, int>> sorted;
  for (size_t i = 0; i < areas.size(); ++i) {
    // NaN has no place in the order that the sort and the searches rely on, so a single NaN bound
    // drops the area from all four sides.
    if (!HasNaN(areas[i])) sorted.emplace_back(areas[i][index], static_cast<int>(i));
  }
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

}  // namespace

AreaMaskIndex::AreaMaskIndex(const std::vector<Area>& areas) {
  CHECK(areas.size() <= static_cast<size_t>(kMaxAreas));
  minLongitudes_ = Minima(areas, 0);
  minLatitudes_ = Minima(areas, 1);
  maxLongitudes_ = Maxima(areas, 2);
  maxLatitudes_ = Maxima(areas, 3);
}

AreaMaskIndex::Side AreaMaskIndex::Minima(const std::vector<Area>& areas, int index) {
  Side side;
  for (const auto& [bound, i] : SortedBounds(areas, index)) {
    side.bounds.push_back(bound);
    // The mask list starts as {0}, so back() exists on the first pass. The 64-bit one keeps shifts
    // up to 63 defined.
    side.masks.push_back(side.masks.back() | uint64_t{1} << i);
  }
  return side;
}

AreaMaskIndex::Side AreaMaskIndex::Maxima(const std::vector<Area>& areas, int index) {
  Side side;
  const std::vector<std::pair<double, int>> sorted = SortedBounds(areas, index);
  side.masks.assign(sorted.size() + 1, 0);
  for (size_t p = sorted.size(); p-- > 0;) {
    side.masks[p] = side.masks[p + 1] | uint64_t{1} << sorted[p].second;
  }
  for (const auto& [bound, i] : sorted) side.bounds.push_back(bound);
  return side;
}

uint64_t AreaMaskIndex::AtMost(const Side& side, double v) {
  // Stepping past equal bounds includes a minimum equal to v: for bounds 0, 3, 5, 10 and v = 5 the
  // position is 3, and masks[3] covers 0, 3 and 5.
  const auto end = std::upper_bound(side.bounds.begin(), side.bounds.end(), v);
  return side.masks[end - side.bounds.begin()];
}

uint64_t AreaMaskIndex::AtLeast(const Side& side, double v) {
  const auto start = std::lower_bound(side.bounds.begin(), side.bounds.end(), v);
  return side.masks[start - side.bounds.begin()];
}

uint64_t AreaMaskIndex::Containing(double longitude, double latitude) const {
  ++AreaLookupCounter();
  // Comparisons with NaN are false, so without this test both searches would match every indexed
  // area.
  if (std::isnan(longitude) || std::isnan(latitude)) return 0;
  // An inverted area is in the first mask of an axis only for values at or above its minimum
  // and in the second only at or below its maximum: never in both.
  return AtMost(minLongitudes_, longitude) & AtLeast(maxLongitudes_, longitude) &
         AtMost(minLatitudes_, latitude) & AtLeast(maxLatitudes_, latitude);
}

}  // namespace geo_imagery_viewer_lib_render
