/*
 * Checks the polygon and outline writers by comparing the bytes they append with records put
 * together by hand. A case sets format and zoom where they matter, runs a small shape through one
 * or more writers, and holds Bytes of the builder against a Join of ShortVertex or Floats records,
 * so vertex order, positions and tails are checked together. The last two cases differ: rejected
 * input has to leave both builders empty, and random input is checked by status and byte count
 * alone.
 */
#include "map/geometry/polygons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "map/geometry/vertex_data_builder.h"

namespace zud {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<uint8_t> Bytes(const VertexDataBuilder& builder) {
  return {builder.bytes().begin(), builder.bytes().end()};
}

// Little-endian record bytes of an int16 position followed by `tail`.
std::vector<uint8_t> ShortVertex(int16_t x, int16_t y, std::vector<uint8_t> tail) {
  // The casts keep the low eight bits, so negative positions come out in two's complement: -5
  // gives FB FF, since -5 >> 8 is -1.
  std::vector<uint8_t> out = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                              static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8)};
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Textured vertices are four floats and nothing more, so they use the empty default tail; float
// attribute vertices pass two floats and a four-byte tail.
std::vector<uint8_t> Floats(std::vector<float> values, std::vector<uint8_t> tail = {}) {
  std::vector<uint8_t> out(4 * values.size());
  std::memcpy(out.data(), values.data(), out.size());  // the test hosts are little-endian
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// Point numbers 0 to 3. Read without indices, the eight values hold one whole triangle (points 0,
// 1, 2), and point 3 is reachable only through an index.
const std::vector<int32_t> kSquare = {0, 0, 100, 0, 100, 100, 0, 100};

// Returns the same builder it was given, after setting it up; the calls here use it for that
// effect and drop the result. It has to run before the writer, which reads the format and zoom
// while appending.
VertexDataBuilder& WithZoom(VertexDataBuilder& builder, int32_t format, int32_t zoom) {
  builder.Setup(format, zoom);
  return builder;
}

// The zooms differ on purpose: had the second builder used its own zoom of 2, its x of 100 would
// be (100 - 10) >> 2 = 22 and not 45.
TEST(PolygonsTest, TwoBuildersShareTheFirstBuildersZoom) {
  VertexDataBuilder first, second;
  WithZoom(first, 0x42 | 0x80, 1);
  WithZoom(second, 0x42 | 0x80, 2);
  // The last index has its top bit set; masked with 0x7fffffff it is point 3, the corner (0, 100).
  const std::vector<int32_t> indices = {0, 1, 2, 0, 2, static_cast<int32_t>(0x80000003)};
  ASSERT_TRUE(AddPolygon({kSquare, indices, 10, 20, false}, 0x7f, &first, &second).ok());
  // With origin (10, 20) and zoom 1, x 0 and 100 become -10 >> 1 = -5 and 90 >> 1 = 45, and y 0
  // and 100 become -20 >> 1 = -10 and 80 >> 1 = 40. The two builders may differ in the kind byte
  // alone.
  auto corners = [](uint8_t kind) {
    std::vector<uint8_t> tail = {0x7f, kind, 0, 0};
    return Join({ShortVertex(-5, -10, tail), ShortVertex(45, -10, tail),
                 ShortVertex(45, 40, tail), ShortVertex(-5, -10, tail),
                 ShortVertex(45, 40, tail), ShortVertex(-5, 40, tail)});
  };
  EXPECT_EQ(Bytes(first), corners(0));
  EXPECT_EQ(Bytes(second), corners(2));
}

TEST(PolygonsTest, WithoutIndicesPointsGoThreeByThreeAndReverseOnlyTheFirst) {
  {
    const std::vector<int32_t> indices;  // empty, as Java's null or empty array
    VertexDataBuilder first, second;
    WithZoom(first, 0x42 | 0x80, 1);
    WithZoom(second, 0x42 | 0x80, 2);
    // Eight values make one triangle; the fourth point is left over.
    ASSERT_TRUE(
        AddPolygon({kSquare, indices, 10, 20, true}, static_cast<uint8_t>(-128), &first, &second)
            .ok());
    // The attribute -128 passed as uint8_t is 0x80, so the top bit must survive into the record.
    const std::vector<uint8_t> first_tail = {0x80, 0, 0, 0};
    const std::vector<uint8_t> second_tail = {0x80, 2, 0, 0};
    // Reversed, the triangle is written as points 2, 1, 0.
    EXPECT_EQ(Bytes(first), Join({ShortVertex(45, 40, first_tail), ShortVertex(45, -10, first_tail),
                                  ShortVertex(-5, -10, first_tail)}));
    // The second builder keeps points 0, 1, 2 although reverse is set.
    EXPECT_EQ(Bytes(second),
              Join({ShortVertex(-5, -10, second_tail), ShortVertex(45, -10, second_tail),
                    ShortVertex(45, 40, second_tail)}));
  }
}

TEST(PolygonsTest, ZeroFirstBuilderTakesTheSecondsZoom) {
  VertexDataBuilder second;
  WithZoom(second, 0x42 | 0x80, 2);
  ASSERT_TRUE(AddPolygon({kSquare, {}, 0, 0, false}, 1, nullptr, &second).ok());
  // Zoom 2 comes from the second builder here: 100 >> 2 = 25.
  EXPECT_EQ(Bytes(second), Join({ShortVertex(0, 0, {1, 2, 0, 0}), ShortVertex(25, 0, {1, 2, 0, 0}),
                                 ShortVertex(25, 25, {1, 2, 0, 0})}));
  // With nowhere to write, valid input is still a success.
  EXPECT_TRUE(AddPolygon({kSquare, {}, 0, 0, false}, 1, nullptr, nullptr).ok());
}

TEST(PolygonsTest, IndexedPolygonColoursAndPositionOnlyRecords) {
  VertexDataBuilder plain, coloured, second;
  WithZoom(plain, 0x42, 0);             // no colour: 4-byte position records
  WithZoom(coloured, 0x42 | 0x20, 0);   // colour: 8-byte records
  WithZoom(second, 0x42 | 0x20, 0);
  const uint32_t color = 0x11223344;         // A R G B
  const uint32_t second_color = 0xAA102030;  // A R G B
  const std::vector<int32_t> indices = {2, 1, 0};
  // The plain builder has no colour in its format, so `color` leaves no trace in it, while
  // `second` gets `second_color` in the same call.
  ASSERT_TRUE(AddIndexedPolygon({kSquare, indices, 0, 0, false}, color, second_color, &plain,
                                &second)
                  .ok());
  EXPECT_EQ(Bytes(plain), Join({ShortVertex(100, 100, {}), ShortVertex(100, 0, {}),
                                ShortVertex(0, 0, {})}));
  // 0xAA102030 is A, R, G, B from the top byte down; in memory the record holds R, G, B, A, hence
  // 10 20 30 AA.
  EXPECT_EQ(Bytes(second), Join({ShortVertex(100, 100, {0x10, 0x20, 0x30, 0xAA}),
                                 ShortVertex(100, 0, {0x10, 0x20, 0x30, 0xAA}),
                                 ShortVertex(0, 0, {0x10, 0x20, 0x30, 0xAA})}));
  ASSERT_TRUE(
      AddIndexedPolygon({kSquare, indices, 0, 0, true}, color, second_color, &coloured, nullptr)
          .ok());
  // Reversing the indices 2, 1, 0 gives points 0, 1, 2 again, so the expected order is that of the
  // square.
  EXPECT_EQ(Bytes(coloured), Join({ShortVertex(0, 0, {0x22, 0x33, 0x44, 0x11}),
                                   ShortVertex(100, 0, {0x22, 0x33, 0x44, 0x11}),
                                   ShortVertex(100, 100, {0x22, 0x33, 0x44, 0x11})}));
  EXPECT_EQ(SwapRedBlue(0xAA112233u), 0xAA332211u);
}

// A shift by the zoom of 3 would turn 90 into 11; the floats must hold the plain differences from
// the origin, such as 100 - 10 = 90.
TEST(PolygonsTest, AreaPolygonsIgnoreTheZoom) {
  VertexDataBuilder builder;
  WithZoom(builder, 0x2 | 0x80, 3);
  const std::vector<int32_t> indices = {0, 1, 2};
  ASSERT_TRUE(AddAreaPolygon({kSquare, indices, 10, 20, false}, 5, builder).ok());
  EXPECT_EQ(Bytes(builder), Join({Floats({-10, -20}, {5, 0, 0, 0}), Floats({90, -20}, {5, 0, 0, 0}),
                                  Floats({90, 80}, {5, 0, 0, 0})}));
}

TEST(PolygonsTest, FloatAreaPolygonsWithAndWithoutTextureCoordinates) {
  const std::vector<float> points = {0.5f, 1, 2, 3, 4, 5.25f};
  const std::vector<float> texture = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  VertexDataBuilder textured;
  // Neither builder in this case goes through Setup, as these records do not depend on the zoom.
  // The attribute 9 has no place in a textured record and must not show up in it.
  ASSERT_TRUE(AddAreaPolygonFloat(points, std::span<const float>(texture), {}, true, 9, textured)
                  .ok());
  // Texture pairs follow their point number through the reversal: point 2 at (4, 5.25) comes first
  // and brings its own pair (0.5, 0.6).
  EXPECT_EQ(Bytes(textured), Join({Floats({4, 5.25f, 0.5f, 0.6f}), Floats({2, 3, 0.3f, 0.4f}),
                                   Floats({0.5f, 1, 0.1f, 0.2f})}));
  VertexDataBuilder plain;
  ASSERT_TRUE(AddAreaPolygonFloat(points, std::nullopt, {}, false, 9, plain).ok());
  EXPECT_EQ(Bytes(plain), Join({Floats({0.5f, 1}, {9, 0, 0, 0}), Floats({2, 3}, {9, 0, 0, 0}),
                                Floats({4, 5.25f}, {9, 0, 0, 0})}));
}

TEST(PolygonsTest, OutlinesAreOpenLineLists) {
  VertexDataBuilder builder;
  WithZoom(builder, 0x42 | 0x20, 1);
  // The fourth point lies past the count of 3 used below, so 99 must not reach the builder.
  const std::vector<int32_t> triangle = {0, 0, 10, 0, 10, 10, 99, 99};
  const std::vector<int32_t> segment = {4, 4, 8, 8};
  ASSERT_TRUE(AddPolygonEdge(triangle, 3, 0, 0, 0xFF010203, builder).ok());
  ASSERT_TRUE(AddPolygonEdge(segment, 2, 0, 0, 0xFF010203, builder).ok());
  const std::vector<uint8_t> rgba = {0x01, 0x02, 0x03, 0xFF};
  // n points give 2 * (n - 1) vertices: four from the triangle, two from the segment. No vertex
  // pair links (5, 5) to (2, 2), because a line list lets separate outlines share one builder.
  EXPECT_EQ(Bytes(builder), Join({ShortVertex(0, 0, rgba), ShortVertex(5, 0, rgba),
                                  ShortVertex(5, 0, rgba), ShortVertex(5, 5, rgba),
                                  ShortVertex(2, 2, rgba), ShortVertex(4, 4, rgba)}));

  VertexDataBuilder attributes;
  WithZoom(attributes, 0x42 | 0x80, 0);
  // Origin (1, 1) at zoom 0 moves 4 to 3 and 8 to 7.
  ASSERT_TRUE(AddPolyEdge(segment, 2, 1, 1, 7, attributes).ok());
  EXPECT_EQ(Bytes(attributes),
            Join({ShortVertex(3, 3, {7, 1, 0, 0}), ShortVertex(7, 7, {7, 1, 0, 0})}));
  EXPECT_TRUE(AddPolyEdge(segment, 1, 0, 0, 7, attributes).ok());  // too short: nothing
  // Still the two 8-byte vertices of the first outline.
  EXPECT_EQ(attributes.bytes().size(), 16u);
}

TEST(PolygonsTest, RejectsPointNumbersOutsideThePointsBeforeWriting) {
  VertexDataBuilder first, second;
  const std::vector<int32_t> bad = {0, 1, 4};
  // Masking leaves 4, one past the last point, so the top bit must not hide a bad number from the
  // check.
  const std::vector<int32_t> bad_top_bit = {0, 1, static_cast<int32_t>(0x80000004)};
  for (const auto& indices : {bad, bad_top_bit}) {
    const TriangleInput input = {kSquare, indices, 0, 0, false};
    EXPECT_FALSE(AddPolygon(input, 0, &first, &second).ok());
    EXPECT_FALSE(AddIndexedPolygon(input, 0, 0, &first, &second).ok());
    EXPECT_FALSE(AddAreaPolygon(input, 0, first).ok());
    // Eight floats are four points, which puts index 4 out of range here too.
    const std::vector<float> floats(8);
    EXPECT_FALSE(AddAreaPolygonFloat(floats, std::nullopt, indices, false, 0, first).ok());
  }
  // Three points need six texture values; four cover only two of them.
  const std::vector<float> floats(6);
  const std::vector<float> short_texture(4);
  EXPECT_FALSE(
      AddAreaPolygonFloat(floats, std::span<const float>(short_texture), {}, false, 0, first).ok());
  // The square has four points, so a count of 5 runs past it.
  EXPECT_FALSE(AddPolygonEdge(kSquare, 5, 0, 0, 0, first).ok());
  EXPECT_FALSE(AddPolyEdge(kSquare, -1, 0, 0, 0, first).ok());
  // The rejected calls above share these builders, so a single early append by one of them would
  // show here.
  EXPECT_TRUE(first.bytes().empty());
  EXPECT_TRUE(second.bytes().empty());
}

TEST(PolygonsTest, RandomTrianglesAppendThreeRecordsEach) {
  // A fixed seed, so that a failing round comes up again on the next run.
  std::mt19937 random(3);
  for (int round = 0; round < 100; ++round) {
    std::vector<int32_t> points;
    const size_t n = 1 + random() % 20;
    for (size_t i = 0; i < 2 * n; ++i) points.push_back(static_cast<int32_t>(random()));
    std::vector<int32_t> indices;
    const size_t triangles = random() % 10;
    // The condition draws a new random remainder on each check, yet the loop ends with 3 *
    // triangles to 3 * triangles + 2 indices, as a remainder is at most 2. The leftover indices
    // must not yield a triangle.
    for (size_t i = 0; i < 3 * triangles + random() % 3; ++i) {
      indices.push_back(static_cast<int32_t>((random() % n) | (random() % 2 ? 0x80000000u : 0)));
    }
    // One or two indices are not an empty list: they give 0 triangles, while an empty list falls
    // back to the points, six values per triangle.
    const size_t expected = indices.empty() ? points.size() / 6 : indices.size() / 3;
    VertexDataBuilder first, second;
    // Zooms run from -5 to 34, and points and origins span all of int32. Positions are not
    // compared; the sizes must hold whatever the shift does.
    WithZoom(first, 0x42 | 0x80, static_cast<int32_t>(random() % 40) - 5);
    const TriangleInput input = {points, indices, static_cast<int32_t>(random()),
                                 static_cast<int32_t>(random()), random() % 2 == 0};
    ASSERT_TRUE(AddPolygon(input, 1, &first, &second).ok());
    EXPECT_EQ(first.bytes().size(), 3 * 8 * expected);
    EXPECT_EQ(second.bytes().size(), 3 * 8 * expected);
    VertexDataBuilder area;
    ASSERT_TRUE(AddAreaPolygon(input, 1, area).ok());
    // Float attribute vertices take 12 bytes against 8 for the 16-bit ones.
    EXPECT_EQ(area.bytes().size(), 3 * 12 * expected);
  }
}

}  // namespace
}  // namespace zud
