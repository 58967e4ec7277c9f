#include "imagery/viewer/render/first_area_index.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>

#include "imagery/viewer/render/area_lookup_counter.h"

namespace geo_imagery_viewer_lib_render {

int32_t FirstAreaIndex::CellOf(const double* coordinates, int32_t count, double v) {
  if (std::isnan(v)) return -1;
  const int32_t i =
      static_cast<int32_t>(std::lower_bound(coordinates, coordinates + count, v) - coordinates);
  if (i < count && coordinates[i] == v) return 2 * i;
  if (i == 0 || i == count) return -1;
  return 2 * (i - 1) + 1;
}

FirstAreaIndex::FirstAreaIndex(const std::vector<Area>& areas) {
  // A comparison with NaN is false: such an area, like an inverted one, is left out.
  std::vector<int32_t> usable;
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    if (a[0] <= a[2] && a[1] <= a[3]) usable.push_back(static_cast<int32_t>(i));
  }
  if (usable.empty()) return;
  for (const int32_t i : usable) {
    longitudes_.push_back(areas[i][0]);
    longitudes_.push_back(areas[i][2]);
  }
  std::sort(longitudes_.begin(), longitudes_.end());
  longitudes_.erase(std::unique(longitudes_.begin(), longitudes_.end()), longitudes_.end());
  const int32_t distinct = static_cast<int32_t>(longitudes_.size());
  leafCount_ = 2 * distinct - 1;
  const int32_t nodes = 2 * leafCount_;

  // The nodes whose cells together are exactly the area's longitude cells, O(log n) of them.
  const auto cover = [&](int32_t i, const auto& visit) {
    int32_t l = CellOf(longitudes_.data(), distinct, areas[i][0]) + leafCount_;
    int32_t r = CellOf(longitudes_.data(), distinct, areas[i][2]) + leafCount_ + 1;
    for (; l < r; l >>= 1, r >>= 1) {
      if (l & 1) visit(l++);
      if (r & 1) visit(--r);
    }
  };
  std::vector<int32_t> memberStart(static_cast<size_t>(nodes) + 1, 0);
  for (const int32_t i : usable) cover(i, [&](int32_t p) { ++memberStart[p + 1]; });
  for (int32_t p = 0; p < nodes; ++p) memberStart[p + 1] += memberStart[p];
  // Each node's members in increasing area order, as `usable` is.
  std::vector<int32_t> members(static_cast<size_t>(memberStart[nodes]));
  std::vector<int32_t> next(memberStart.begin(), memberStart.end() - 1);
  for (const int32_t i : usable) cover(i, [&](int32_t p) { members[next[p]++] = i; });

  latitudeStart_.assign(static_cast<size_t>(nodes) + 1, 0);
  firstStart_.assign(static_cast<size_t>(nodes) + 1, 0);
  std::vector<std::pair<int32_t, int32_t>> spans;  // (first cell, member)
  using Active = std::pair<int32_t, int32_t>;      // (area, last cell), first area on top
  for (int32_t p = 0; p < nodes; ++p) {
    latitudeStart_[p] = static_cast<int32_t>(latitudes_.size());
    firstStart_[p] = static_cast<int32_t>(first_.size());
    if (memberStart[p] == memberStart[p + 1]) continue;
    const size_t base = latitudes_.size();
    for (int32_t j = memberStart[p]; j < memberStart[p + 1]; ++j) {
      latitudes_.push_back(areas[members[j]][1]);
      latitudes_.push_back(areas[members[j]][3]);
    }
    std::sort(latitudes_.begin() + base, latitudes_.end());
    latitudes_.erase(std::unique(latitudes_.begin() + base, latitudes_.end()), latitudes_.end());
    const double* cuts = latitudes_.data() + base;
    const int32_t count = static_cast<int32_t>(latitudes_.size() - base);
    spans.clear();
    for (int32_t j = memberStart[p]; j < memberStart[p + 1]; ++j) {
      spans.emplace_back(CellOf(cuts, count, areas[members[j]][1]), members[j]);
    }
    std::sort(spans.begin(), spans.end());
    // A sweep over the cells with the areas that cover them: an area that ended stays in the
    // queue until it comes to the top, and is dropped then.
    std::priority_queue<Active, std::vector<Active>, std::greater<Active>> active;
    size_t s = 0;
    for (int32_t cell = 0; cell < 2 * count - 1; ++cell) {
      for (; s < spans.size() && spans[s].first == cell; ++s) {
        const int32_t area = spans[s].second;
        active.emplace(area, CellOf(cuts, count, areas[area][3]));
      }
      while (!active.empty() && active.top().second < cell) active.pop();
      first_.push_back(active.empty() ? -1 : active.top().first);
    }
  }
  latitudeStart_[nodes] = static_cast<int32_t>(latitudes_.size());
  firstStart_[nodes] = static_cast<int32_t>(first_.size());
}

int32_t FirstAreaIndex::First(double longitude, double latitude) const {
  if (leafCount_ == 0) return -1;
  const int32_t cell =
      CellOf(longitudes_.data(), static_cast<int32_t>(longitudes_.size()), longitude);
  if (cell < 0) return -1;
  int32_t best = -1;
  // The areas that cover the cell are those kept at the leaf and at its ancestors.
  for (int32_t p = cell + leafCount_; p >= 1; p >>= 1) {
    ++AreaLookupCounter();
    const int32_t count = latitudeStart_[p + 1] - latitudeStart_[p];
    if (count == 0) continue;
    const int32_t row = CellOf(latitudes_.data() + latitudeStart_[p], count, latitude);
    if (row < 0) continue;
    const int32_t area = first_[firstStart_[p] + row];
    if (area >= 0 && (best < 0 || area < best)) best = area;
  }
  return best;
}

}  // namespace geo_imagery_viewer_lib_render
