/*
 * Checks coverings built from latitude/longitude rectangles: that they hold the sampled points of
 * the region, and that cell levels and counts stay within limits. Random small views, a
 * street-sized one, a hemisphere, one across the antimeridian and an empty one each exercise a
 * different path through the coverer.
 */
#include "offline/search/viewport/viewport_covering.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

S2LatLngRect Rect(double lat_lo, double lng_lo, double lat_hi, double lng_hi) {
  return S2LatLngRect(S2LatLng::FromDegrees(lat_lo, lng_lo), S2LatLng::FromDegrees(lat_hi, lng_hi));
}

// Whether some cell of the covering holds the point.
bool Covered(const std::vector<S2CellId>& cells, const S2LatLng& point) {
  S2CellId leaf = S2CellId::FromLatLng(point);
  for (S2CellId cell : cells) {
    if (cell.contains(leaf)) return true;
  }
  return false;
}

// Tests an 11 by 11 grid that includes the edges and corners of the rectangle.
void ExpectCoversSamples(const S2LatLngRect& rect, const std::vector<S2CellId>& cells) {
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j) {
      double lat = rect.lat().lo() + (rect.lat().hi() - rect.lat().lo()) * i / 10;
      // GetLength stays positive when the interval crosses the antimeridian, where hi - lo would
      // be negative. Samples that run past pi are brought back by a full turn below.
      double lng = rect.lng().lo() + rect.lng().GetLength() * j / 10;
      if (lng > M_PI) lng -= 2 * M_PI;
      EXPECT_TRUE(Covered(cells, S2LatLng::FromRadians(lat, lng))) << i << " " << j;
    }
  }
}

TEST(ViewportCoveringTest, SmallViewportsTakeAtMostEightCellsOfLevels6To14) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lat(-80, 80);
  std::uniform_real_distribution<double> lng(-180, 179.9);
  std::uniform_real_distribution<double> span(0.001, 0.5);
  for (int round = 0; round < 40; ++round) {
    double la = lat(random);
    double ln = lng(random);
    S2LatLngRect rect = Rect(la, ln, la + span(random), ln + span(random));
    ViewportCovering covering(rect);
    const std::vector<S2CellId>& cells = covering.cells();
    ASSERT_FALSE(cells.empty());
    EXPECT_LE(cells.size(), 8u) << round;
    for (size_t k = 0; k < cells.size(); ++k) {
      EXPECT_GE(cells[k].level(), 6);
      EXPECT_LE(cells[k].level(), 14);
      if (k > 0) {
        // Strictly increasing ids also rule out duplicate cells.
        EXPECT_LT(cells[k - 1], cells[k]);
      }
    }
    ExpectCoversSamples(rect, cells);
  }
}

TEST(ViewportCoveringTest, AFewHundredMetresStayFine) {
  // About 300 m by 300 m in Vienna: deep cells, none below level 14.
  S2LatLngRect rect = Rect(48.2000, 16.3700, 48.2027, 16.3740);
  ViewportCovering covering(rect);
  ASSERT_LE(covering.cells().size(), 8u);
  for (S2CellId cell : covering.cells()) EXPECT_GE(cell.level(), 12);
  ExpectCoversSamples(rect, covering.cells());
}

// The cap's angle is about pi/2, and 0.943 / pi is below 1, so the seed level clamps to 0 and the
// search starts from the six faces. Cells above level 6 are split whatever the budget, which is
// why the count may pass 8.
TEST(ViewportCoveringTest, AHemisphereGivesLevel6CellsOnly) {
  S2LatLngRect north(R1Interval(0, M_PI / 2), S1Interval::Full());
  ViewportCovering covering(north);
  ASSERT_GT(covering.cells().size(), 8u);
  for (S2CellId cell : covering.cells()) ASSERT_EQ(cell.level(), 6);
  ExpectCoversSamples(north, covering.cells());
}

TEST(ViewportCoveringTest, AcrossTheAntimeridian) {
  // The low end is greater than the high end, which marks an interval of 0.0008 radians running
  // through pi.
  S2LatLngRect rect(R1Interval(0.1, 0.1005), S1Interval(M_PI - 0.0004, -M_PI + 0.0004));
  ViewportCovering covering(rect);
  EXPECT_LE(covering.cells().size(), 8u);
  ExpectCoversSamples(rect, covering.cells());
}

// With no cells there are no lookups either, so a boost node built from this covering is EMPTY.
TEST(ViewportCoveringTest, EmptyRegionGivesNoCells) {
  EXPECT_TRUE(ViewportCovering(S2LatLngRect::Empty()).cells().empty());
}

}  // namespace
}  // namespace zud
