/*
 * Checks that a route appended point by point through CompactPolylineWriter comes back unchanged
 * from DecodeCompactPolyline. The writer stores each new point as its difference from the last one
 * and drops a point equal to it, so the tests look at the raw delta lists as well as the decoded
 * points. Other cases hand the decoder lists built without the writer: unequal lengths, ranges out
 * of bounds and extreme values.
 */
#include "proto/client/compact_polyline.h"

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

using directions::CompactPolylineProto;

std::vector<int32_t> Values(const RepeatedField<int32_t>& field) {
  return std::vector<int32_t>(field.begin(), field.end());
}

TEST(CompactPolylineTest, WritesDifferencesAcrossTheAntimeridian) {
  CompactPolylineProto polyline;
  CompactPolylineWriter writer(&polyline);
  writer.Append(100, 1795000000);   // 179.5 degrees east
  writer.Append(100, -1795000000);  // 179.5 degrees west: 1 degree further east
  writer.Append(100, -1795000000);  // the same point again is not written
  writer.Append(-50, 1800000000);
  EXPECT_EQ(Values(polyline.lat_deltas()), (std::vector<int32_t>{100, 0, -150}));
  // The second raw difference, -1795000000 - 1795000000 = -3590000000, does not fit in 32 bits;
  // adding a full turn of 3600000000 gives 10000000. The last one wraps the other way: 3595000000
  // - 3600000000 = -5000000.
  EXPECT_EQ(Values(polyline.lng_deltas()), (std::vector<int32_t>{1795000000, 10000000, -5000000}));
  EXPECT_EQ(DecodeCompactPolyline(polyline),
            (std::vector<PolylinePoint>{{100, 1795000000}, {100, -1795000000}, {-50, 1800000000}}));
}

TEST(CompactPolylineTest, OpeningRaisesField4ToItsFloor) {
  struct Case {
    bool present;
    int32_t value;
    int32_t want;
  };
  const Case cases[] = {{false, 0, 48}, {true, 0, 48}, {true, 47, 48}, {true, 48, 48},
                        {true, 60, 60}, {true, -5, 48}};
  for (const Case& c : cases) {
    CompactPolylineProto polyline;
    if (c.present) polyline.set_field_4(c.value);
    CompactPolylineWriter writer(&polyline);
    // Constructing the writer is enough to set the field; no point has been appended yet.
    EXPECT_TRUE(polyline.has_field_4());
    EXPECT_EQ(polyline.field_4(), c.want) << c.value;
  }
}

TEST(CompactPolylineTest, ReopenedWriterContinuesFromTheLastPoint) {
  CompactPolylineProto polyline;
  // Each writer here is a temporary, so the next one can learn the last point only from the deltas
  // in the message.
  CompactPolylineWriter(&polyline).Append(10, 20);
  CompactPolylineWriter(&polyline).Append(10, 20);  // equals the decoded last point
  CompactPolylineWriter(&polyline).Append(15, 18);
  EXPECT_EQ(Values(polyline.lat_deltas()), (std::vector<int32_t>{10, 5}));
  EXPECT_EQ(Values(polyline.lng_deltas()), (std::vector<int32_t>{20, -2}));
}

TEST(CompactPolylineTest, DecodesTheShorterListAndChecksRanges) {
  CompactPolylineProto polyline;
  for (int32_t v : {1, 2, 3}) polyline.add_lat_deltas(v);
  for (int32_t v : {10, 20}) polyline.add_lng_deltas(v);
  EXPECT_EQ(CompactPolylinePointCount(polyline), 2);
  // The third latitude has no longitude to pair with and is left out. The second point is the
  // running sum 1 + 2, 10 + 20.
  EXPECT_EQ(DecodeCompactPolyline(polyline), (std::vector<PolylinePoint>{{1, 10}, {3, 30}}));
  // Both ends of the range are inclusive, and a range that starts at 1 still adds in the delta of
  // point 0.
  EXPECT_EQ(DecodeCompactPolyline(polyline, 1, 1), (std::vector<PolylinePoint>{{3, 30}}));
  EXPECT_TRUE(DecodeCompactPolyline(polyline, 1, 2).empty());
  EXPECT_TRUE(DecodeCompactPolyline(polyline, -1, 0).empty());
  EXPECT_TRUE(DecodeCompactPolyline(polyline, 1, 0).empty());
  EXPECT_TRUE(DecodeCompactPolyline(CompactPolylineProto()).empty());
}

TEST(CompactPolylineTest, DecodesHostileDeltasWithoutOverflow) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  CompactPolylineProto polyline;
  for (int32_t v : {kMax, kMax, kMin, kMin}) {
    polyline.add_lat_deltas(v);
    polyline.add_lng_deltas(v);
  }
  // The second latitude sums to 2147483647 + 2147483647 = 4294967294, which is -2 modulo 2^32.
  std::vector<PolylinePoint> points = DecodeCompactPolyline(polyline);
  ASSERT_EQ(points.size(), 4u);
  // Latitudes wrap in 32 bits; longitudes stay in [-1,799,999,999, 1,800,000,000].
  EXPECT_EQ(points[1].lat_e7, -2);
  for (const PolylinePoint& p : points) {
    EXPECT_GE(p.lng_e7, -1799999999);
    EXPECT_LE(p.lng_e7, 1800000000);
  }
}

TEST(CompactPolylineTest, RandomRoutesRoundTripThroughTheWire) {
  std::mt19937 random(20261227);
  std::uniform_int_distribution<int32_t> lat(-900000000, 900000000);
  std::uniform_int_distribution<int32_t> lng(-1799999999, 1800000000);
  std::uniform_int_distribution<int32_t> step(-3000, 3000);
  for (int route = 0; route < 50; ++route) {
    CompactPolylineProto polyline;
    CompactPolylineWriter writer(&polyline);
    std::vector<PolylinePoint> want;
    PolylinePoint p{lat(random), lng(random)};
    for (int i = 0; i < 200; ++i) {
      // Mostly short steps, some repeats, some jumps anywhere.
      const int kind = i % 7;
      if (kind == 3) p = {lat(random), lng(random)};
      // Kind 5 leaves p as it was, so the writer is given a repeat.
      if (kind != 5) {
        // Longitudes stay in [-1,799,999,999, 1,800,000,000], crossing the antimeridian.
        int64_t next_lng = int64_t{p.lng_e7} + step(random) * 100000;
        // One turn is enough, since a step moves the longitude by at most 300000000.
        if (next_lng > 1800000000) next_lng -= 3600000000;
        if (next_lng < -1799999999) next_lng += 3600000000;
        p = {p.lat_e7 + step(random), static_cast<int32_t>(next_lng)};
      }
      writer.Append(p.lat_e7, p.lng_e7);
      // Mirrors the writer's rule of dropping a point equal to the previous one; a random step of
      // zero in both directions counts as well.
      if (want.empty() || !(want.back() == p)) want.push_back(p);
    }
    CompactPolylineProto parsed;
    ASSERT_TRUE(parsed.ParseFromString(polyline.SerializeAsString()));
    EXPECT_EQ(DecodeCompactPolyline(parsed), want) << "route " << route;
  }
}

}  // namespace
}  // namespace zud
