/*
 * Checks DepthMap through bytes that WriteDepthMap makes from a DepthMapSpec, reading back the
 * decoded grid and table and the results of rays. The cases cover which data is accepted, how many
 * planes are kept, the fallback sphere and type keys, how uv chooses a cell, and how distances and
 * normals are limited. TwoCells is the small valid map that the acceptance and plane-count tests
 * alter.
 */
#include "imagery/viewer/render/depth_model.h"

#include <cmath>
#include <string>

#include "gtest/gtest.h"
#include "imagery/viewer/gl/math/panorama_projection.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using ::geo_imagery_viewer_lib_render::testing::DepthMapSpec;
using ::geo_imagery_viewer_lib_render::testing::WriteDepthMap;

// W = 2, H = 1, P = 1, h = 8, o = 8: 8 + 2 + 16 = 26 bytes.
DepthMapSpec TwoCells() {
  DepthMapSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.indices = {1, 0};
  spec.planes = {{0, 0, 1, 2.5f}};
  return spec;
}

// A reset map is recognised by its single sky cell; the accepted maps checked with this are two
// cells wide, so they cannot be mistaken for one.
bool IsReset(const DepthMap& map) {
  return map.width() == 1 && map.height() == 1 && map.planeIndices() == std::vector<uint8_t>{0};
}

TEST(DepthMapTest, Acceptance) {
  const std::string bytes = WriteDepthMap(TwoCells());
  ASSERT_EQ(bytes.size(), 26u);
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  DepthMapSpec no_planes = TwoCells();
  no_planes.planes.clear();
  DepthMapSpec empty_grid = TwoCells();
  empty_grid.width = 0;
  empty_grid.indices.clear();
  DepthMapSpec offset_inside_header = TwoCells();
  // The indices still start at byte 8, which now lies inside a 9-byte header.
  offset_inside_header.header = 9;
  DepthMapSpec more_planes_declared = TwoCells();
  // Two planes would end at 8 + 2 + 32 = 42, but only 26 bytes are there.
  more_planes_declared.declared_planes = 2;
  DepthMapSpec padded = TwoCells();
  // Four unused bytes follow the header; the indices are found by the offset, not by the header
  // size.
  padded.offset = 12;
  const Case cases[] = {
      {"26 bytes", bytes, true},
      {"25 bytes", bytes.substr(0, 25), false},
      {"header only", bytes.substr(0, 8), false},
      {"shorter than the header", bytes.substr(0, 5), false},
      {"empty", "", false},
      {"no planes", WriteDepthMap(no_planes), false},
      {"empty grid", WriteDepthMap(empty_grid), false},
      {"indices inside the header", WriteDepthMap(offset_inside_header), false},
      {"a plane short", WriteDepthMap(more_planes_declared), false},
      {"gap before the indices", WriteDepthMap(padded), true},
      {"trailing bytes", bytes + "xyz", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DepthMap map(c.bytes);
    EXPECT_EQ(!IsReset(map), c.accepted);
    EXPECT_EQ(map.planes().size(), 256u);
  }
  const DepthMap map(bytes);
  EXPECT_EQ(map.width(), 2u);
  // Entry k holds the data's plane k (from 0); entries past the data are zero.
  EXPECT_EQ(map.planes()[0][3], 2.5f);
  EXPECT_EQ(map.planes()[1][3], 0.0f);
}

TEST(DepthMapTest, MorePlanesThanTheTableKeepsTheFirst256) {
  DepthMapSpec spec = TwoCells();
  spec.planes.assign(300, {0, 0, 1, 1});
  // Slot 255 is the last one kept; its own value 7 shows that the copy reaches it.
  spec.planes[255] = {0, 0, 1, 7};
  const DepthMap map(WriteDepthMap(spec));
  ASSERT_FALSE(IsReset(map));
  EXPECT_EQ(map.planes().size(), 256u);
  EXPECT_EQ(map.planes()[255][3], 7.0f);
}

TEST(DepthMapTest, ResetStateIsASphereOf100) {
  // One byte is too short for the header fields, which forces the reset state.
  const DepthMap map(std::string("\x08", 1));
  const double uv[2] = {0.3, 0.7};
  EXPECT_DOUBLE_EQ(map.DistanceAt(uv), 100);
  const DepthMap::Hit hit = map.Intersect(uv);
  // The reset normal points back along the unit ray, so the product is -1.
  EXPECT_NEAR(Dot(hit.normal, Normalize(hit.point)), -1, 1e-12);
  const ConstantDepth constant;
  EXPECT_EQ(constant.DistanceAt(uv), 100);
  EXPECT_TRUE(constant.IsInstanceOf(&DepthModel::kTypeKey));
  EXPECT_TRUE(constant.IsInstanceOf(&ConstantDepth::kTypeKey));
  EXPECT_FALSE(constant.IsInstanceOf(&DepthMap::kTypeKey));
  EXPECT_TRUE(map.IsInstanceOf(&DepthMap::kTypeKey));
  EXPECT_TRUE(map.IsInstanceOf(&DepthModel::kTypeKey));
  EXPECT_FALSE(map.IsInstanceOf(&ConstantDepth::kTypeKey));
}

TEST(DepthMapTest, CellsWrapAndClamp) {
  // Four columns, two rows; cell k sees the horizontal plane z = k, so the distance times
  // |dir.z| names the cell. The data's plane 0 is never named (number 0 is the sky).
  DepthMapSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.indices = {1, 2, 3, 4, 5, 6, 7, 8};
  spec.planes.push_back({0, 0, 0, 0});
  for (int k = 1; k <= 8; ++k) spec.planes.push_back({0, 0, -1, static_cast<float>(k)});
  const DepthMap map(WriteDepthMap(spec));
  auto distance_of_cell = [&](double u, double v) {
    const double uv[2] = {u, v};
    const Vector3d dir = PanoramaProjection().ToPoint({u, v, 1});
    return map.DistanceAt(uv) * std::fabs(dir.z);  // = plane number, up to the clamps
  };
  EXPECT_NEAR(distance_of_cell(1.0, 0.1), 1, 1e-9);        // u = 1 wraps to column 0
  EXPECT_NEAR(distance_of_cell(0.0, 0.1), 1, 1e-9);
  // 0.3 * 4 = 1.2 floors to column 1 and 0.1 * 2 = 0.2 to row 0: the second index, plane 2.
  EXPECT_NEAR(distance_of_cell(0.3, 0.1), 2, 1e-9);
  // -0.01 * 4 = -0.04 floors to -1, and adding the width 4 gives column 3.
  EXPECT_NEAR(distance_of_cell(-0.01, 0.1), 4, 1e-9);      // just below 0: the last column
  // 1.0 * 2 gives row 2, clamped to 1, so the cell is 4 and its plane number 5.
  EXPECT_NEAR(distance_of_cell(0.1, 1.0), 5, 1e-9);        // v = 1 reads the last row
  EXPECT_NEAR(distance_of_cell(0.1, 5.0), 5, 1e-9);        // far below: clamped to it
  const double nan_uv[2] = {NAN, NAN};
  map.DistanceAt(nan_uv);  // defined: cell (0, 0)
}

TEST(DepthMapTest, DistancesClampedAndNormalsFacingTheViewer) {
  // For the grazing plane t is about -1e-6, and 2.5 / 1e-6 is far above the limit of 500; the near
  // plane's 0.01 is raised to 0.1.
  struct Case {
    const char* name;
    std::array<float, 4> plane;
    double distance;
  };
  // Straight down (u 0, v 1) the direction is (0, 0, -1).
  const Case cases[] = {
      {"ground at 2.5", {0, 0, 1, 2.5f}, 2.5},
      {"grazing plane", {1, 0, 1e-6f, 2.5f}, 500},
      {"near plane", {0, 0, 1, 0.01f}, 0.1},
      {"parallel plane", {1, 0, 0, 3}, 500},
      {"all-zero plane", {0, 0, 0, 0}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DepthMapSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.indices = {0, 0, 1, 1};  // the bottom row sees plane 1, the top row the sky
    // Entry 0 is a filler, since number 0 means sky and is never looked up.
    spec.planes = {{0, 0, 0, 0}, c.plane};
    const DepthMap map(WriteDepthMap(spec));
    const double down[2] = {0, 1};
    EXPECT_NEAR(map.DistanceAt(down), c.distance, 1e-6);
    const DepthMap::Hit hit = map.Intersect(down);
    // Zero is allowed because the all-zero plane has no direction to face.
    EXPECT_LE(Dot(hit.normal, Normalize(hit.point)), 0);
    const double up[2] = {0, 0};
    EXPECT_NEAR(map.DistanceAt(up), 500, 1e-9);  // sky
    // Sky comes back with a zero normal, so z is exactly 0.
    EXPECT_EQ(map.Intersect(up).normal.z, 0);
  }
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
