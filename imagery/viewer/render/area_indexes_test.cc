// The two indexes of areas that area pages are looked up through, FirstAreaIndex (the first
// area containing a point) and AreaMaskIndex (all of them, up to 64), against scans.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/render/area_mask_index.h"
#include "imagery/viewer/render/first_area_index.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using Area = FirstAreaIndex::Area;

// The oracle: minimum <= coordinate <= maximum in both axes.
bool Inside(const Area& a, double longitude, double latitude) {
  return a[0] <= longitude && longitude <= a[2] && a[1] <= latitude && latitude <= a[3];
}

// The first area, in order, that contains the point, or -1.
int32_t Scan(const std::vector<Area>& areas, double longitude, double latitude) {
  for (size_t i = 0; i < areas.size(); ++i) {
    if (Inside(areas[i], longitude, latitude)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Every area that contains the point, as a mask (at most 64 areas).
uint64_t ScanMask(const std::vector<Area>& areas, double longitude, double latitude) {
  uint64_t mask = 0;
  for (size_t i = 0; i < areas.size(); ++i) {
    if (Inside(areas[i], longitude, latitude)) mask |= uint64_t{1} << i;
  }
  return mask;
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
  const AreaMaskIndex masks(areas);
  struct Case {
    double longitude, latitude;
    int32_t first;
    uint64_t all;
  };
  const Case cases[] = {
      {5, 5, 2, 0b1101100},    {0, 0, 2, 0b1001100},   {10, 10, 2, 0b1011100},
      {10.5, 5, 4, 0b1010000}, {20, 10, 4, 0b1010000}, {20.5, 5, 6, 0b1000000},
      {-30, 30, 6, 0b1000000}, {31, 0, -1, 0},         {nan, 0, -1, 0},
      {0, nan, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.First(c.longitude, c.latitude), c.first) << c.longitude << " " << c.latitude;
    EXPECT_EQ(masks.Containing(c.longitude, c.latitude), c.all) << c.longitude << " " << c.latitude;
  }
  EXPECT_EQ(FirstAreaIndex().First(0, 0), -1);
  EXPECT_EQ(FirstAreaIndex({{nan, nan, nan, nan}}).First(0, 0), -1);
  EXPECT_EQ(AreaMaskIndex().Containing(0, 0), 0u);
  EXPECT_EQ(AreaMaskIndex({{nan, nan, nan, nan}}).Containing(0, 0), 0u);
}

// Random areas on a coarse grid (so that bounds coincide often) against the scan, at every
// grid point and between them; the mask index of the area pages too, up to its most areas.
TEST(FirstAreaIndexTest, AgreesWithTheScan) {
  std::mt19937 random(127);
  std::uniform_int_distribution<int> coordinate(0, 12);
  for (int round = 0; round < 40; ++round) {
    // Round 13 has as many areas as the mask index takes.
    std::vector<Area> areas(static_cast<size_t>(round == 13 ? 64 : 1 + round * 5));
    for (Area& a : areas) {
      for (double& bound : a) bound = coordinate(random);
      // Mostly proper areas, some inverted.
      if (random() % 8 != 0) {
        if (a[0] > a[2]) std::swap(a[0], a[2]);
        if (a[1] > a[3]) std::swap(a[1], a[3]);
      }
    }
    const FirstAreaIndex index(areas);
    const bool masked = areas.size() <= static_cast<size_t>(AreaMaskIndex::kMaxAreas);
    const AreaMaskIndex masks(masked ? areas : std::vector<Area>());
    for (int x = -1; x <= 26; ++x) {
      for (int y = -1; y <= 26; ++y) {
        ASSERT_EQ(index.First(x / 2.0, y / 2.0), Scan(areas, x / 2.0, y / 2.0))
            << round << ": " << x / 2.0 << " " << y / 2.0;
        if (masked) {
          ASSERT_EQ(masks.Containing(x / 2.0, y / 2.0), ScanMask(areas, x / 2.0, y / 2.0))
              << round << ": " << x / 2.0 << " " << y / 2.0;
        }
      }
    }
  }
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
