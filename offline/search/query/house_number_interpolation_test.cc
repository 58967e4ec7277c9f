/*
 * Checks placements along a bent street against precomputed points, then the fallback to the
 * feature's location when the polyline has no length to place along.
 */
#include "offline/search/query/house_number_interpolation.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/testing/fake_feature.h"

namespace zud {
namespace {

// The location lies far from the polylines used here, so a fallback cannot be mistaken for a
// placed point.
FakeFeature Street(std::vector<S2LatLng> polyline) {
  FakeFeature street;
  street.location = S2LatLng::FromRadians(0.5, 0.25);
  street.polyline = std::move(polyline);
  return street;
}

std::vector<S2LatLng> Degrees(std::initializer_list<std::pair<double, double>> points) {
  std::vector<S2LatLng> out;
  for (const auto& [lat, lng] : points) out.push_back(S2LatLng::FromDegrees(lat, lng));
  return out;
}

TEST(InterpolateHouseNumberTest, AgainstGreatCircleDistances) {
  // The street and the expected points come from testing/interpolation_oracle.py.
  const FakeFeature street =
      Street(Degrees({{0.0, 0.0}, {0.0, 0.01}, {0.01, 0.01}, {0.01, 0.03}}));
  const S2LatLng kLocation = street.location;
  struct Case {
    const char* name;
    std::vector<int32_t> numbers;
    std::vector<int32_t> distances;
    int32_t n;
    S2LatLng expected;
  };
  // On the first leg, metres divided by the earth radius give the longitude. The descending case
  // has f = (20 - 14) / (20 - 10) = 0.6 and d = 100 + 800 * 0.6 = 580 metres, so 580 / 6371010 =
  // 9.1037e-05. With lists of different lengths, 50 lies halfway between 1 and 99 and lands near
  // the second corner.
  const Case cases[] = {
      {"listed", {2, 10, 20}, {0, 500, 1500}, 10, S2LatLng::FromRadians(0, 7.8480492104077696e-05)},
      {"first listed", {2, 10, 20}, {0, 500, 1500}, 2, S2LatLng::FromRadians(0, 0)},
      {"between", {2, 10, 20}, {0, 500, 1500}, 15,
       S2LatLng::FromRadians(0, 0.00015696098420815537)},
      {"descending", {20, 10}, {100, 900}, 14, S2LatLng::FromRadians(0, 9.1037370840730129e-05)},
      {"above", {2, 10, 20}, {0, 500, 1500}, 30, kLocation},
      {"below", {2, 10, 20}, {0, 500, 1500}, 1, kLocation},
      {"different lengths", {1, 99}, {0}, 50,
       S2LatLng::FromRadians(0.00017446982318740053, 0.00017453292519943296)},
      {"different lengths outside", {1, 99}, {}, 120, kLocation},
      {"equal bracket", {5, 5}, {}, 5, kLocation},
      {"no numbers", {}, {}, 5, kLocation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberRangeRecord range;
    range.house_numbers = c.numbers;
    range.distances = c.distances;
    const S2LatLng got = InterpolateHouseNumber(street, range, c.n);
    // The tolerance of 1e-12 radians is about 6 micrometres on the ground.
    EXPECT_NEAR(got.lat().radians(), c.expected.lat().radians(), 1e-12);
    EXPECT_NEAR(got.lng().radians(), c.expected.lng().radians(), 1e-12);
  }
}

TEST(InterpolateHouseNumberTest, WithoutUsableGeometryTheLocation) {
  NumberRangeRecord range;
  range.house_numbers = {2, 10};
  range.distances = {0, 100};
  // The three lines have no vertices, two equal vertices and a single vertex; 6 lies between the
  // listed numbers, so the geometry alone causes the fallback.
  for (const auto& line : {std::vector<S2LatLng>{},
                           Degrees({{1.0, 1.0}, {1.0, 1.0}}), Degrees({{1.0, 1.0}})}) {
    const FakeFeature street = Street(line);
    const S2LatLng got = InterpolateHouseNumber(street, range, 6);
    EXPECT_EQ(got.lat().radians(), 0.5);
    EXPECT_EQ(got.lng().radians(), 0.25);
    EXPECT_FALSE(std::isnan(got.lat().radians()));
  }
}

}  // namespace
}  // namespace zud
