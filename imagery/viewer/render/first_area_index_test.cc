#include "imagery/viewer/render/first_area_index.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using Area = FirstAreaIndex::Area;

// The oracle: the first area, in order, with minimum <= coordinate <= maximum in both axes.
int32_t Scan(const std::vector<Area>& areas, double longitude, double latitude) {
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    if (a[0] <= longitude && longitude <= a[2] && a[1] <= latitude && latitude <= a[3]) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

TEST(FirstAreaIndexTest, EdgesOfAreas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Area> areas = {
      {nan, 0, 5, 5},   // contains nothing
      {3, 3, 1, 1},     // inverted: nothing
      {0, 0, 10, 10},   //
      {0, 0, 10, 10},   // the same again: never first
      {10, 0, 20, 10},  // shares the edge longitude 10 with area 2
      {5, 5, 5, 5},     // a point, inside area 2
      {-30, -30, 30, 30},
  };
  const FirstAreaIndex index(areas);
  struct Case {
    double longitude, latitude;
    int32_t first;
  };
  const Case cases[] = {
      {5, 5, 2},    {0, 0, 2},     {10, 10, 2},  {10.5, 5, 4}, {20, 10, 4},
      {20.5, 5, 6}, {-30, 30, 6},  {31, 0, -1},  {nan, 0, -1}, {0, nan, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.First(c.longitude, c.latitude), c.first) << c.longitude << " " << c.latitude;
  }
  EXPECT_EQ(FirstAreaIndex().First(0, 0), -1);
  EXPECT_EQ(FirstAreaIndex({{nan, nan, nan, nan}}).First(0, 0), -1);
}

// Random areas on a coarse grid (so that bounds coincide often) against the scan, at every
// grid point and between them.
TEST(FirstAreaIndexTest, AgreesWithTheScan) {
  std::mt19937 random(127);
  std::uniform_int_distribution<int> coordinate(0, 12);
  for (int round = 0; round < 40; ++round) {
    std::vector<Area> areas(static_cast<size_t>(1 + round * 5));
    for (Area& a : areas) {
      for (double& bound : a) bound = coordinate(random);
      // Mostly proper areas, some inverted.
      if (random() % 8 != 0) {
        if (a[0] > a[2]) std::swap(a[0], a[2]);
        if (a[1] > a[3]) std::swap(a[1], a[3]);
      }
    }
    const FirstAreaIndex index(areas);
    for (int x = -1; x <= 26; ++x) {
      for (int y = -1; y <= 26; ++y) {
        ASSERT_EQ(index.First(x / 2.0, y / 2.0), Scan(areas, x / 2.0, y / 2.0))
            << round << ": " << x / 2.0 << " " << y / 2.0;
      }
    }
  }
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
