#include "imagery/viewer/render/area_mask_index.h"

#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using Area = AreaMaskIndex::Area;

// The oracle: every area with minimum <= coordinate <= maximum in both axes.
uint64_t Scan(const std::vector<Area>& areas, double longitude, double latitude) {
  uint64_t mask = 0;
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    if (a[0] <= longitude && longitude <= a[2] && a[1] <= latitude && latitude <= a[3]) {
      mask |= uint64_t{1} << i;
    }
  }
  return mask;
}

TEST(AreaMaskIndexTest, EdgesOfAreas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Area> areas = {
      {nan, 0, 5, 5},   // contains nothing
      {3, 3, 1, 1},     // inverted: nothing
      {0, 0, 10, 10},   //
      {10, 0, 20, 10},  // shares the edge longitude 10 with area 2
      {5, 5, 5, 5},     // a point, inside area 2
  };
  const AreaMaskIndex index(areas);
  struct Case {
    double longitude, latitude;
    uint64_t mask;
  };
  const Case cases[] = {
      {5, 5, 0b10100},  {10, 5, 0b01100}, {10, 10, 0b01100}, {2, 2, 0b00100},
      {20, 0, 0b01000}, {20.5, 5, 0},     {nan, 5, 0},       {5, nan, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.Containing(c.longitude, c.latitude), c.mask)
        << c.longitude << " " << c.latitude;
  }
  EXPECT_EQ(AreaMaskIndex().Containing(0, 0), 0u);
}

// Random areas on a coarse grid (so that bounds coincide often), up to the most areas, against
// the scan at every grid point and between them.
TEST(AreaMaskIndexTest, AgreesWithTheScan) {
  std::mt19937 random(61);
  std::uniform_int_distribution<int> coordinate(0, 12);
  for (int round = 0; round < 40; ++round) {
    std::vector<Area> areas(static_cast<size_t>(1 + round * 63 / 39));
    for (Area& a : areas) {
      for (double& bound : a) bound = coordinate(random);
      if (random() % 8 != 0) {
        if (a[0] > a[2]) std::swap(a[0], a[2]);
        if (a[1] > a[3]) std::swap(a[1], a[3]);
      }
    }
    const AreaMaskIndex index(areas);
    for (int x = -1; x <= 26; ++x) {
      for (int y = -1; y <= 26; ++y) {
        ASSERT_EQ(index.Containing(x / 2.0, y / 2.0), Scan(areas, x / 2.0, y / 2.0))
            << round << ": " << x / 2.0 << " " << y / 2.0;
      }
    }
  }
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
