/*
 * Checks the road and polyline writers by decoding the bytes they append to a VertexDataBuilder.
 * The road tests write through AddExtrudedRoads, then turn the buffer back into RoadVertex records
 * and compare them one field at a time. They also check the vertex marks, the running vertex
 * totals at the end of each road, because the road numbers given to CopyExtrudedRoads follow them.
 * The polyline tests read bytes and indices straight from the builder. The random rounds use fixed
 * seeds, so a failure repeats.
 */
#include "map/geometry/extruded_roads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "map/geometry/extruded_polyline.h"
#include "map/geometry/vertex_data_builder.h"

namespace zud {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Each;
using ::testing::FloatNear;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// High byte first. Only the two extrusion values of the float layout are read this way; the other
// multi-byte fields are low byte first.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The bits are put together by value, so the result doesn't depend on the byte order of the host.
// The top byte is widened to uint32_t before its shift, because 0x80 or more shifted by 24 would
// not fit in an int. memcpy avoids reading the bytes through a float pointer, which may be
// misaligned.
float LeFloat(const uint8_t* p) {
  uint32_t bits = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
                  static_cast<uint32_t>(p[3]) << 24;
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// One road vertex read back from either layout.
struct RoadVertex {
  float x, y;
  uint16_t attribute16;
  uint8_t attribute8;
  uint8_t code;  // with the end-cap mark in the float layout
  float distance;  // the packed word in the packed layout
  // Biased so that the middle of the range means no extrusion: 127 in the packed layout's single
  // bytes, 32767 in the float layout's 16-bit values.
  int extrusion_x, extrusion_y;
  std::vector<uint8_t> widths;
};

// Decodes everything in the builder, not just the last road. `packed` and `widths` must match what
// was written, since they alone set the record length. A leftover part of a record fails the
// expectation and is not read.
std::vector<RoadVertex> ReadRoadVertices(const VertexDataBuilder& builder, bool packed,
                                         bool widths) {
  const size_t size = RoadRecordSize(packed, widths);
  std::vector<RoadVertex> out;
  const auto bytes = builder.bytes();
  EXPECT_EQ(bytes.size() % size, 0u);
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    const uint8_t* v = bytes.data() + at;
    RoadVertex r;
    if (packed) {
      // The casts to int16_t bring back the sign: bytes fb ff read as 65531 and become -5.
      r = {static_cast<float>(static_cast<int16_t>(Le16(v))),
           static_cast<float>(static_cast<int16_t>(Le16(v + 2))), Le16(v + 4), v[6], v[7],
           static_cast<float>(Le16(v + 8)), v[10], v[11], {}};
      if (widths) r.widths.assign(v + 12, v + 20);
    } else {
      // The initialisers follow the order of the struct, not of the bytes: here the distance sits
      // at byte 8, ahead of the attributes at 12 to 15.
      r = {LeFloat(v), LeFloat(v + 4), Le16(v + 12), v[14], v[15], LeFloat(v + 8), Be16(v + 16),
           Be16(v + 18), {}};
      if (widths) r.widths.assign(v + 20, v + 28);
    }
    out.push_back(r);
  }
  return out;
}

// Takes one field out of each vertex through a member pointer, so that a single matcher can state
// the expected values of a whole road.
template <typename Field>
std::vector<Field> Column(const std::vector<RoadVertex>& vertices, Field RoadVertex::*field) {
  std::vector<Field> out;
  for (const RoadVertex& v : vertices) out.push_back(v.*field);
  return out;
}

struct Road {
  std::vector<int32_t> points;
  std::vector<int32_t> breaks;
  RoadStyle style;
  bool packed = true;
};

// Overwrites only the layout and the builder in `params`; attributes and widths stay as the caller
// gave them. The result covers the whole builder, so a test that wants one road alone passes an
// empty one.
std::vector<RoadVertex> Build(const Road& road, VertexDataBuilder& builder,
                              RoadVertexParams params = {}) {
  params.packed = road.packed;
  params.builder = &builder;
  StatusOr<int32_t> roads = AddExtrudedRoads(road.points, road.breaks, road.style, params);
  EXPECT_TRUE(roads.ok());
  return ReadRoadVertices(builder, road.packed, params.has_widths);
}

TEST(PackSignedFloatToUint16Test, QuartersTheShiftedValueWithinItsRange) {
  struct Case {
    float v;
    uint16_t packed;
  };
  for (const Case& c : {Case{0, 32767}, Case{1, 32767}, Case{4, 32768}, Case{-1, 32766},
                        Case{100, 32792}, Case{25, 32773}, Case{-102, 32741},
                        Case{131068, 65534}, Case{1e9f, 65534}, Case{-1e9f, 0},
                        Case{std::numeric_limits<float>::quiet_NaN(), 32767}}) {
    EXPECT_EQ(PackSignedFloatToUint16(c.v), c.packed) << c.v;
  }
}

// A road with two points takes six vertices: two at each end, with the very first and the very
// last written twice. Travelling towards +x, the offset of 10 moves both sides to y = 10. The
// sides differ only in extrusion: code 3 goes with byte 37 and code 2 with 217, which are -255 and
// +255 after truncate(255 * (m * 0.0013864839 + 0.5)).
TEST(ExtrudedRoadsTest, StraightRoadWithoutCaps) {
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 0);  // 12-byte packed vertices
  Road road{{0, 0, 100, 0}, {}, {}};
  road.style.offset = 10;
  const auto v = Build(road, builder);
  EXPECT_THAT(Column(v, &RoadVertex::x), ElementsAre(0, 0, 0, 100, 100, 100));
  EXPECT_THAT(Column(v, &RoadVertex::y), Each(10.0f));
  EXPECT_THAT(Column(v, &RoadVertex::code), ElementsAre(3, 3, 2, 3, 2, 2));
  EXPECT_THAT(Column(v, &RoadVertex::distance),
              ElementsAre(32767, 32767, 32767, 32792, 32792, 32792));
  EXPECT_THAT(Column(v, &RoadVertex::extrusion_x), Each(127));
  EXPECT_THAT(Column(v, &RoadVertex::extrusion_y), ElementsAre(37, 37, 217, 37, 217, 217));
  EXPECT_THAT(builder.vertex_marks(), ElementsAre(6));
}

// Each cap adds vertices with codes 1 and 0 around the four of the body, and the doubled first and
// last vertices move out to the caps. Cap vertices carry negative distances: -1 at the start and,
// for this road of length 100, -102 at the end. Packed, -102 becomes 130966 / 4 = 32741.5, cut to
// 32741.
TEST(ExtrudedRoadsTest, CapsInBothLayouts) {
  for (bool packed : {true, false}) {
    VertexDataBuilder builder;
    Road road{{0, 0, 100, 0}, {}, {}, packed};
    road.style.offset = 10;
    road.style.start_cap = 2;
    road.style.end_cap = 2;
    const auto v = Build(road, builder);
    ASSERT_EQ(v.size(), 10u);
    if (packed) {
      EXPECT_THAT(Column(v, &RoadVertex::code), ElementsAre(1, 1, 0, 3, 2, 3, 2, 1, 0, 0));
      EXPECT_THAT(Column(v, &RoadVertex::distance),
                  ElementsAre(32766, 32766, 32766, 32767, 32767, 32792, 32792, 32741, 32741,
                              32741));
    } else {
      // The end-cap mark adds 8 to the code, and it is on the body's last two vertices as well as
      // on the cap: 11, 10, 9, 8, 8 are 3, 2, 1, 0, 0 with the mark.
      EXPECT_THAT(Column(v, &RoadVertex::code), ElementsAre(1, 1, 0, 3, 2, 11, 10, 9, 8, 8));
      EXPECT_THAT(Column(v, &RoadVertex::distance),
                  ElementsAre(-1, -1, -1, 0, 0, 100, 100, -102, -102, -102));
    }
  }
}

TEST(ExtrudedRoadsTest, CapValuesOtherThanOneTwoAndFourDrawNone) {
  for (int32_t cap : {0, 3, 5, 8, -1}) {
    VertexDataBuilder builder;
    Road road{{0, 0, 100, 0}, {}, {}};
    road.style.start_cap = cap;
    road.style.end_cap = cap;
    // Six vertices is a straight road with no caps; with value 2 at both ends it would be ten.
    EXPECT_EQ(Build(road, builder).size(), 6u) << cap;
  }
}

// The first two cases turn left and the last two turn right. Code 6 is the pivot on the inner side
// of the bend, and it comes at a different place for each direction: fourth in the joint for a
// left turn, third for a right turn. pivot_twice repeats that vertex and changes nothing else in
// the sequence.
TEST(ExtrudedRoadsTest, RightAngleJointsAreBevelledWithTheirPivot) {
  struct Case {
    std::vector<int32_t> points;
    bool pivot_twice;
    std::vector<uint8_t> joint_codes;
  };
  const std::vector<Case> cases = {
      {{0, 0, 100, 0, 100, 100}, false, {5, 4, 5, 6, 5, 4}},
      {{0, 0, 100, 0, 100, 100}, true, {5, 4, 5, 6, 6, 5, 4}},
      {{0, 0, 100, 0, 100, -100}, false, {5, 4, 6, 4, 5, 4}},
      {{0, 0, 100, 0, 100, -100}, true, {5, 4, 6, 6, 4, 5, 4}},
  };
  for (const Case& c : cases) {
    for (bool packed : {true, false}) {
      VertexDataBuilder builder;
      Road road{c.points, {}, {}, packed};
      road.style.offset = 10;
      road.style.pivot_twice = c.pivot_twice;
      const auto v = Build(road, builder);
      // Fatal on a mismatch, because the iterators below cut three vertices off each end and the
      // pivot is then read by index.
      ASSERT_EQ(v.size(), 3 + c.joint_codes.size() + 3);
      const std::vector<RoadVertex> joint(v.begin() + 3, v.end() - 3);
      EXPECT_THAT(Column(joint, &RoadVertex::code), ElementsAreArray(c.joint_codes));
      // A positive last y picks the left turns, where the pivot is joint[3]. It lies 10 from the
      // corner (100, 0) along the diagonal of the bend: 10 * 0.7071 = 7.07, so (100 - 7.07, 7.07).
      if (!packed && c.points[5] > 0) {
        const RoadVertex& pivot = joint[3];
        EXPECT_THAT(pivot.x, FloatNear(92.93f, 0.01f));
        EXPECT_THAT(pivot.y, FloatNear(7.07f, 0.01f));
        EXPECT_EQ(pivot.extrusion_x, 32767);  // zero extrusion
        EXPECT_EQ(pivot.distance, 100.0f);
      }
    }
  }
}

// The packed layout needs just the pair with codes 5 and 4 at the middle point, while the float
// layout writes the six vertices of a bevel even though the road doesn't turn.
TEST(ExtrudedRoadsTest, CollinearJointIsAMitreOnlyInThePackedLayout) {
  for (bool packed : {true, false}) {
    VertexDataBuilder builder;
    const auto v = Build({{0, 0, 50, 0, 100, 0}, {}, {}, packed}, builder);
    EXPECT_EQ(v.size(), packed ? 3u + 2 + 3 : 3u + 6 + 3) << packed;
    if (packed) {
      EXPECT_THAT(Column(v, &RoadVertex::code), ElementsAre(3, 3, 2, 5, 4, 3, 2, 2));
    }
  }
}

// The bend is atan(20 / 100) = 11.31 degrees. The mitre keeps 255 across the first segment and
// leans back by 255 * tan(5.65 degrees) = 25.25. The joint is v[3] and v[4], after the three
// vertices of the start.
TEST(ExtrudedRoadsTest, SlightBendMitreExtrusion) {
  VertexDataBuilder builder;
  const auto v = Build({{0, 0, 100, 0, 200, 20}, {}, {}}, builder);
  ASSERT_EQ(v.size(), 8u);
  // +M' = (-25.25, 255): bytes truncate(255 * (m * 0.0013864839 + 0.5)).
  EXPECT_EQ(v[4].code, 4);
  // 255 * (0.5 - 25.25 * 0.0013864839) = 118.57, cut to 118. The opposite side has the sign turned
  // round and gives 136.43, cut to 136.
  EXPECT_EQ(v[4].extrusion_x, 118);
  EXPECT_EQ(v[4].extrusion_y, 217);
  EXPECT_EQ(v[3].code, 5);
  EXPECT_EQ(v[3].extrusion_x, 136);
  EXPECT_EQ(v[3].extrusion_y, 37);
}

TEST(ExtrudedRoadsTest, ZoomScalesPositionsAndDistances) {
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 2);  // 12 bytes, both scales 0.25
  const auto v = Build({{0, 0, 100, 0}, {}, {}}, builder);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v.back().x, 25);
  // The distance is scaled before it is packed: 100 * 0.25 = 25, and (131068 + 25) / 4 = 32773.25.
  // Unscaled it would be 32792.
  EXPECT_EQ(v.back().distance, 32773);
}

TEST(ExtrudedRoadsTest, WidthsGoIntoEveryVertexAndCopiesReplaceThem) {
  RoadVertexParams params;
  // Widths are multiplied by 257 and cut to 16 bits, then stored as four high bytes followed by
  // four low bytes. 1 gives 0x0101, 255 gives 0xffff, and 128.5 gives 33024.5, cut to 0x8100,
  // hence 0x81 in the first group and 0x00 in the second.
  const float widths[4] = {1, 2, 255, 128.5f};
  PackRoadWidths(widths, &params);
  for (bool packed : {true, false}) {
    VertexDataBuilder builder;
    builder.Setup(packed ? 0x42 | 0x10 | 0x80 | 0x100 : 0x2 | 0x10 | 0x80 | 0x100 | 0x200, 0);
    const auto v = Build({{0, 0, 100, 0, 200, 50}, {}, {}, packed}, builder, params);
    EXPECT_THAT(Column(v, &RoadVertex::widths),
                Each(ElementsAre(0x01, 0x02, 0xff, 0x81, 0x01, 0x02, 0xff, 0x00)));

    RoadVertexParams other;
    const float other_widths[4] = {-3, 0, 510, 64};
    PackRoadWidths(other_widths, &other);
    // Copies land after the originals, so vertex i of the source is matched by vertex v.size() +
    // i.
    ASSERT_TRUE(CopyExtrudedRoads(builder, packed, 0, 1, 9, &other).ok());
    const auto after = ReadRoadVertices(builder, packed, true);
    ASSERT_EQ(after.size(), 2 * v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      const RoadVertex& copy = after[v.size() + i];
      EXPECT_EQ(copy.attribute8, 9);
      EXPECT_EQ(copy.code, v[i].code);
      EXPECT_EQ(copy.x, v[i].x);
      // -3 gives 0; 510 gives 131070, whose low 16 bits are 0xfffe.
      EXPECT_THAT(copy.widths, ElementsAre(0x00, 0x00, 0xff, 0x40, 0x00, 0x00, 0xfe, 0x40));
    }
  }
}

TEST(ExtrudedRoadsTest, BreaksSplitRoadsAndCopiesCountEveryMark) {
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 0);  // 12-byte packed vertices
  RoadVertexParams params;
  params.attribute8 = 3;
  params.attribute16 = 0xbeef;
  params.builder = &builder;
  const std::vector<int32_t> points = {0, 0, 10, 0, 0, 5, 10, 5};
  // The break is a point index: road 0 takes points 0 and 1, road 1 takes points 2 and 3.
  StatusOr<int32_t> roads = AddExtrudedRoads(points, std::vector<int32_t>{2}, {}, params);
  ASSERT_TRUE(roads.ok());
  EXPECT_EQ(roads.value(), 2);
  EXPECT_THAT(builder.vertex_marks(), ElementsAre(6, 12));

  ASSERT_TRUE(CopyExtrudedRoads(builder, true, 1, 1, 77, nullptr).ok());
  EXPECT_THAT(builder.vertex_marks(), ElementsAre(6, 12, 18));
  // Road 2 is the copy: copying it again copies the copy.
  ASSERT_TRUE(CopyExtrudedRoads(builder, true, 2, 1, 78, nullptr).ok());
  EXPECT_THAT(builder.vertex_marks(), ElementsAre(6, 12, 18, 24));
  const auto v = ReadRoadVertices(builder, true, false);
  // Vertices 12 to 17 are the first copy and 18 to 23 the copy of that copy. Only attribute8
  // changes; both still agree with road 1, whose vertices are 6 to 11.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(v[12 + i].attribute8, 77);
    EXPECT_EQ(v[18 + i].attribute8, 78);
    EXPECT_EQ(v[12 + i].attribute16, 0xbeef);
    EXPECT_EQ(v[18 + i].y, v[6 + i].y);
    EXPECT_EQ(v[18 + i].code, v[6 + i].code);
  }
}

TEST(ExtrudedRoadsTest, ShortRoadsWriteNothingButAreMarked) {
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 0);
  RoadVertexParams params;
  params.builder = &builder;
  const std::vector<int32_t> points = {0, 0, 10, 0, 20, 0};
  // Breaks 1 and 1 cut three points into roads of one, zero and two points. A repeated break is
  // allowed, and the marks of the empty roads keep later road numbers in step with the input.
  StatusOr<int32_t> roads = AddExtrudedRoads(points, std::vector<int32_t>{1, 1}, {}, params);
  ASSERT_TRUE(roads.ok());
  EXPECT_EQ(roads.value(), 3);
  EXPECT_THAT(builder.vertex_marks(), ElementsAre(0, 0, 6));
}

TEST(ExtrudedRoadsTest, RejectsBadRoadsAndCopiesBeforeWritingAnything) {
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 0);
  RoadVertexParams params;
  params.builder = &builder;
  const std::vector<int32_t> points = {0, 0, 10, 0, 20, 0};
  // In turn: falling breaks, one past the three points, a negative one, and two good breaks before
  // a bad one. The last case shows that all breaks are checked first, since a check made road by
  // road would already have left marks.
  for (const std::vector<int32_t>& breaks :
       {std::vector<int32_t>{2, 1}, std::vector<int32_t>{4}, std::vector<int32_t>{-1},
        std::vector<int32_t>{1, 2, 9}}) {
    EXPECT_FALSE(AddExtrudedRoads(points, breaks, {}, params).ok());
    EXPECT_TRUE(builder.bytes().empty());
    EXPECT_TRUE(builder.vertex_marks().empty());
  }
  ASSERT_TRUE(AddExtrudedRoads(points, std::vector<int32_t>{}, {}, params).ok());
  const size_t written = builder.bytes().size();
  struct Copy {
    int32_t first, count;
  };
  // With one road present these are a start past the end, a negative start, and a count that is
  // too large. In the last, first + count doesn't fit in 32 bits, so a range check that wrapped
  // would let it through.
  for (const Copy& c : {Copy{1, 1}, Copy{-1, 1}, Copy{0, 2}, Copy{2147483647, 1}}) {
    EXPECT_FALSE(CopyExtrudedRoads(builder, true, c.first, c.count, 1, nullptr).ok());
  }
  // The float layout's records are longer than the vertices the marks count.
  EXPECT_FALSE(CopyExtrudedRoads(builder, false, 0, 1, 1, nullptr).ok());
  EXPECT_EQ(builder.bytes().size(), written);
  EXPECT_EQ(builder.vertex_marks().size(), 1u);
  EXPECT_TRUE(CopyExtrudedRoads(builder, true, 5, 0, 1, nullptr).ok());  // nothing to copy
}

TEST(ExtrudedRoadsTest, RandomRoadsAppendWholeRecordsAndOneMarkPerRoad) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const bool packed = random() % 2 == 0;
    const bool widths = random() % 2 == 0;
    VertexDataBuilder builder;
    const int32_t record_bits = packed ? (widths ? 0x42 | 0x10 | 0x200 | 0x400 : 0x42 | 0x10)
                                       : (widths ? 0x2 | 0x10 | 0x80 | 0x100 | 0x200
                                                 : 0x2 | 0x80 | 0x100 | 0x200);
    builder.Setup(record_bits, static_cast<int32_t>(random() % 4));
    // Ties the builder's vertex size to the record length. The later checks on marks and vertex
    // counts only make sense while the two agree.
    ASSERT_EQ(static_cast<size_t>(builder.vertex_size()), RoadRecordSize(packed, widths));
    std::vector<int32_t> points;
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      // Repeated points give zero-length segments, which must not upset anything.
      points.push_back(static_cast<int32_t>(random() % 5 == 0 && i > 0 ? points[2 * i - 2]
                                                                       : random() % 2001 - 1000));
      // The subtraction is unsigned and wraps for draws below 1000; the cast turns the result back
      // into a negative number, so 0 becomes -1000.
      points.push_back(static_cast<int32_t>(random() % 2001 - 1000));
    }
    std::vector<int32_t> breaks;
    // Steps of 1 to 4 give rising breaks between 1 and n - 1, which are always accepted. Without
    // points there are no breaks, and that still counts as one road with one mark.
    for (int b = 0; b < n; b += 1 + static_cast<int>(random() % 4)) {
      if (b > 0) breaks.push_back(b);
    }
    RoadVertexParams params;
    params.packed = packed;
    params.builder = &builder;
    if (widths) {
      const float w[4] = {1, 2, 3, 4};
      PackRoadWidths(w, &params);
    }
    RoadStyle style;
    style.offset = static_cast<float>(random() % 20);
    style.start_cap = static_cast<int32_t>(random() % 3);
    style.end_cap = static_cast<int32_t>(random() % 5);
    style.pivot_twice = random() % 2 == 0;
    StatusOr<int32_t> roads = AddExtrudedRoads(points, breaks, style, params);
    ASSERT_TRUE(roads.ok());
    EXPECT_EQ(roads.value(), static_cast<int32_t>(breaks.size() + 1));
    ASSERT_EQ(builder.vertex_marks().size(), breaks.size() + 1);
    EXPECT_EQ(builder.bytes().size() % builder.vertex_size(), 0u);
    EXPECT_EQ(builder.vertex_marks().back(), builder.vertex_count());
    int32_t previous = 0;
    for (int32_t mark : builder.vertex_marks()) {
      // Equal neighbours are allowed, because a road with fewer than two points adds a mark but no
      // vertices.
      EXPECT_GE(mark, previous);
      previous = mark;
    }
    const int32_t before = builder.vertex_count();
    ASSERT_TRUE(CopyExtrudedRoads(builder, packed, 0, roads.value(), 5,
                                  widths ? &params : nullptr)
                    .ok());
    EXPECT_EQ(builder.vertex_count(), 2 * before);
  }
}

// Three segments give five vertices each. The index list holds the two triangles of each segment
// first, then the joints. For a left turn with centre vertex c the joint is (c - 2, c + 2, c): c =
// 4 gives 2, 6, 4. At the closing point c is 14, and vertex 1 of the first segment stands in for c
// + 2.
TEST(ExtrudedPolylineTest, ClosedSquareCornerWithJointsAndClosingTriangle) {
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 1);  // 12-byte polyline vertices
  PolylineStyle style;
  style.half_width = 10;
  style.use_distance = true;
  const std::vector<int32_t> points = {0, 0, 100, 0, 100, 100, 0, 0};
  ASSERT_TRUE(AddExtrudedPolyline(builder, points, 4, style).ok());
  EXPECT_EQ(builder.vertex_count(), 15);
  EXPECT_THAT(builder.indices(),
              ElementsAre(0, 1, 2, 0, 2, 3, 5, 6, 7, 5, 7, 8, 10, 11, 12, 10, 12, 13,  //
                          2, 6, 4, 7, 11, 9, 12, 1, 14));
  // First segment: p + n = (0, 10), p - n = (0, -10), q - n, q + n, q; shifted by zoom 1.
  const auto bytes = builder.bytes();
  struct Expected {
    int16_t x, y;
    float side, texture;
  };
  // Positions are halved by the zoom, 100 to 50 and the half width 10 to 5, but the texture
  // coordinate stays at the full length of 100. The fifth vertex is on the centre line, so its
  // side value is 0.5.
  const Expected first[5] = {{0, 5, 0.0f, 0}, {0, -5, 1.0f, 0}, {50, -5, 1.0f, 100},
                             {50, 5, 0.0f, 100}, {50, 0, 0.5f, 100}};
  for (size_t i = 0; i < 5; ++i) {
    const uint8_t* v = bytes.data() + 12 * i;
    EXPECT_EQ(static_cast<int16_t>(Le16(v)), first[i].x) << i;
    EXPECT_EQ(static_cast<int16_t>(Le16(v + 2)), first[i].y) << i;
    EXPECT_EQ(LeFloat(v + 4), first[i].side) << i;
    EXPECT_EQ(LeFloat(v + 8), first[i].texture) << i;
  }
  // The closing segment's texture coordinate runs on: 100 + 100 + 100 * sqrt(2).
  EXPECT_THAT(LeFloat(bytes.data() + 12 * 14 + 8), FloatNear(341.42f, 0.01f));
}

TEST(ExtrudedPolylineTest, RightTurnsTextureConstantAndDegenerateInput) {
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 0);
  PolylineStyle style;
  style.half_width = 4;
  style.texture_constant = 0.25f;
  style.origin_x = 1000;
  const std::vector<int32_t> points = {1000, 0, 1100, 0, 1100, -100, 1100, -100};
  ASSERT_TRUE(AddExtrudedPolyline(builder, points, 4, style).ok());
  EXPECT_EQ(builder.vertex_count(), 15);
  // Right turn at point 1 (c = 4): (c - 1, c, c + 1); the zero-length last segment turns
  // neither way, which counts as right.
  EXPECT_THAT(std::vector<uint16_t>(builder.indices().begin() + 18, builder.indices().end()),
              ElementsAre(3, 4, 5, 8, 9, 10));
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(LeFloat(builder.bytes().data() + 12 * i + 8), 0.25f);
  // The zero-length segment's side vector is (half width, 0).
  EXPECT_EQ(static_cast<int16_t>(Le16(builder.bytes().data() + 12 * 10)), 104);

  VertexDataBuilder untouched;
  // A single point is accepted and writes nothing. The count is in points, so 5 asks for more than
  // the eight values hold and is refused.
  EXPECT_TRUE(AddExtrudedPolyline(untouched, points, 1, style).ok());
  EXPECT_FALSE(AddExtrudedPolyline(untouched, points, 5, style).ok());
  EXPECT_FALSE(AddExtrudedPolyline(untouched, points, -1, style).ok());
  EXPECT_EQ(untouched.vertex_count(), 0);
  EXPECT_EQ(untouched.index_count(), 0);
}

TEST(ExtrudedPolylineTest, RandomPolylinesIndexOnlyTheirOwnVertices) {
  std::mt19937 random(11);
  VertexDataBuilder builder;
  builder.Setup(0x42 | 0x80 | 0x100, 0);
  for (int round = 0; round < 100; ++round) {
    // All rounds share one builder, so each polyline's indices have to be shifted by the vertices
    // already there. At most 100 * 40 = 4000 vertices are written, which 16-bit indices can reach.
    const int32_t base = builder.vertex_count();
    const size_t first_index = builder.indices().size();
    std::vector<int32_t> points;
    const int n = 2 + static_cast<int>(random() % 8);
    for (int i = 0; i < 2 * n; ++i) points.push_back(static_cast<int32_t>(random() % 200));
    // About a third of the polylines are closed, to bring in the triangle that joins the last
    // segment to the first. With n = 2 this leaves one segment of zero length.
    if (random() % 3 == 0) {
      points[2 * n - 2] = points[0];
      points[2 * n - 1] = points[1];
    }
    PolylineStyle style;
    style.half_width = 3;
    ASSERT_TRUE(AddExtrudedPolyline(builder, points, n, style).ok());
    EXPECT_EQ(builder.vertex_count() - base, 5 * (n - 1));
    for (size_t i = first_index; i < builder.indices().size(); ++i) {
      EXPECT_GE(builder.indices()[i], base);
      EXPECT_LT(builder.indices()[i], builder.vertex_count());
    }
  }
}

}  // namespace
}  // namespace zud
