/*
 * Checks the tile meshes, the scheduling and clamping of levels, and the frustum tests against
 * worked values. Panorama and MakeGeometry give the common setup, a full panorama grid with
 * constant depth; a horizontal scale other than 1 makes the constructor install the fixed patches
 * when the grid has a level 2. The scheduling tests run queued tasks themselves through a fake
 * service, so the states before and after a build can both be seen.
 */
#include "imagery/viewer/render/tile_geometry.h"

#include <cmath>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/testing/fake_services.h"

namespace geo_imagery_viewer_lib_render {
namespace {

GridInfo Panorama(int32_t maxZoom = 5) {
  GridInfo grid;
  grid.width = 13312;
  grid.height = 6656;
  grid.tileWidth = grid.tileHeight = 512;
  grid.maxZoom = maxZoom;
  return grid;
}

// Returns a shared pointer because build tasks take weak_from_this, which would otherwise be empty
// and leave the level unbuilt.
std::shared_ptr<TileGeometry> MakeGeometry(const GridInfo& grid, double scaleX = 1) {
  return std::make_shared<TileGeometry>(std::make_unique<ConstantDepth>(),
                                        std::make_unique<PanoramaProjection>(scaleX, 1, 0, 0),
                                        grid, kPhotoMeshResolution);
}

TEST(TileGeometryTest, FixedPatchShapes) {
  const std::vector<TileMeshData>& patches = FixedLevel2Patches();
  ASSERT_EQ(patches.size(), 8u);
  // The upper patches have ceil(15 * 8/13) + 1 = 11 rows, whose columns grow from 2 by 18/10 per
  // row and are cut to whole numbers: 3.8 gives 3, 5.6 gives 5. Both lists have 20 at the shared
  // edge.
  const std::vector<int> row0 = {2, 3, 5, 7, 9, 11, 12, 14, 16, 18, 20};
  const std::vector<int> row1 = {20, 17, 14, 11, 8, 5, 2};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const TileMeshData& patch = patches[i];
    EXPECT_EQ(patch.rowSizes, i < 4 ? row0 : row1);
    EXPECT_EQ(patch.vertices.size() / 3, i < 4 ? 117u : 77u);
    // Each pair of rows takes twice its longer row, 2 * 115 = 230 for the upper patches, and the
    // nine joins between pairs add two each: 248.
    EXPECT_EQ(patch.indices.size(), i < 4 ? 248u : 160u);
    for (const uint16_t index : patch.indices) EXPECT_LT(index, patch.vertices.size() / 3);
  }
  // The last column ends at u = 1; the rows meet at v = 8/13.
  EXPECT_FLOAT_EQ(patches[3].vertices[3 * (1) + 0], 1.0f);
  // The second value from the end is the v of the last vertex.
  EXPECT_FLOAT_EQ(patches[0].vertices[patches[0].vertices.size() - 2], 8.0f / 13);
  EXPECT_FLOAT_EQ(patches[4].vertices[1], 8.0f / 13);
}

TEST(TileGeometryTest, FixedPatchesStandInForLevel2) {
  // A cropped projection without depth data starts with level 2 built.
  const std::shared_ptr<TileGeometry> cropped = MakeGeometry(Panorama(), 0.5);
  // Without a scheduler nothing gets built here, so a result shows that the constructor filled
  // level 2, to which level 0 clamps.
  TileSlots* slots = cropped->GetLevel(0, nullptr);
  ASSERT_NE(slots, nullptr);
  ASSERT_EQ(slots->size(), 8u);
  const Box& grid = (*slots)[0]->mesh->GridBox();
  EXPECT_DOUBLE_EQ(grid[2], 100);
  EXPECT_DOUBLE_EQ(grid[5], 100);
  const Box& inner = (*slots)[0]->mesh->InnerBox();
  for (int i = 0; i < 6; ++i) EXPECT_LE(std::fabs(inner[i]), 10 + 1e-9);
  // Not for the identity, nor for a grid without level 2.
  EXPECT_EQ(MakeGeometry(Panorama())->GetLevel(0, nullptr), nullptr);
  EXPECT_EQ(MakeGeometry(Panorama(1), 0.5)->GetLevel(0, nullptr), nullptr);
}

TEST(TileGeometryTest, FullPanoramaLevel2AtResolution64) {
  const GridInfo grid = Panorama();
  const ConstantDepth depth;
  const PanoramaProjection projection;
  const TileMeshData first = BuildTileMeshData(grid, depth, projection, 64, {0, 0, 2});
  EXPECT_EQ(first.rowSizes.front(), 2);
  for (const uint16_t index : first.indices) EXPECT_LT(index, first.vertices.size() / 3);
  // Every vertex lies at its distance.
  for (size_t k = 0; k < first.vertices.size(); k += 3) {
    const Vector3d uvw{first.vertices[k], first.vertices[k + 1], first.vertices[k + 2]};
    EXPECT_NEAR(Norm(projection.ToPoint(uvw)), uvw.z, 1e-9);
  }
  const std::shared_ptr<TileGeometry> geometry = MakeGeometry(grid);
  geometry->BuildLevel(2);
  TileSlots* slots = geometry->GetLevel(2, nullptr);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots->size(), 8u);
  for (const auto& slot : *slots) {
    EXPECT_EQ(slot->current, nullptr);
    EXPECT_EQ(slot->previous, nullptr);
    EXPECT_EQ(slot->changeTime, 0);
  }
}

TEST(TileGeometryTest, DegenerateProjectionKeepsRowsBounded) {
  // A scale of 0 makes the stretch ratio 0/0; a huge one makes it enormous.
  for (const double scaleX : {0.0, 1e12}) {
    const PanoramaProjection projection(scaleX, 1, 0, 0);
    const TileMeshData data =
        BuildTileMeshData(Panorama(), ConstantDepth(), projection, 64, {0, 0, 2});
    for (const int row : data.rowSizes) {
      EXPECT_GE(row, 2);
      EXPECT_LE(row, kMaxRowVertices);
    }
    // A ratio that is not a number ends at 2 columns and an enormous one at 1023. With ceil(63 *
    // 8/13) + 1 = 40 rows that is at most 40920 vertices.
    EXPECT_LE(data.vertices.size() / 3, 65536u);
  }
}

TEST(TileGeometryTest, GetLevelSchedulesOneBuild) {
  testing::FakeSchedulingService scheduler;
  const std::shared_ptr<TileGeometry> geometry = MakeGeometry(Panorama());
  EXPECT_EQ(geometry->GetLevel(0, &scheduler), nullptr);
  EXPECT_EQ(scheduler.pending(), 1u);
  EXPECT_EQ(geometry->LevelState(2), kLevelScheduled);
  // The state is already kLevelScheduled, so this second request queues nothing.
  EXPECT_EQ(geometry->GetLevel(0, &scheduler), nullptr);
  EXPECT_EQ(scheduler.pending(), 1u);
  scheduler.RunAll();
  TileSlots* slots = geometry->GetLevel(0, &scheduler);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots->size(), 8u);
  EXPECT_EQ(scheduler.pending(), 0u);

  // A task that runs after its geometry is gone does nothing.
  std::shared_ptr<TileGeometry> gone = MakeGeometry(Panorama());
  gone->GetLevel(3, &scheduler);
  // The queued task holds only a weak pointer, so this destroys the geometry.
  gone.reset();
  scheduler.RunAll();
}

TEST(TileGeometryTest, LevelsClampToThePyramid) {
  testing::FakeSchedulingService scheduler;
  // Fewer than three zoom levels: the top level is drawn.
  const std::shared_ptr<TileGeometry> small = MakeGeometry(Panorama(1));
  // min(2, maxZoom) is 1 here, so both bounds are 1 and any level asked for becomes 1.
  EXPECT_EQ(small->ClampLevel(0), 1);
  EXPECT_EQ(small->ClampLevel(7), 1);
  small->GetLevel(0, &scheduler);
  scheduler.RunAll();
  ASSERT_NE(small->GetLevel(9, nullptr), nullptr);
  const std::array<int32_t, 2> counts = TileCounts(Panorama(1), 1);
  EXPECT_EQ(small->GetLevel(9, nullptr)->size(), static_cast<size_t>(counts[0] * counts[1]));
  const std::shared_ptr<TileGeometry> single = MakeGeometry(Panorama(0));
  EXPECT_EQ(single->ClampLevel(-4), 0);
  // A negative maxZoom is zoom 0.
  GridInfo negative = Panorama();
  negative.maxZoom = -3;
  EXPECT_EQ(MakeGeometry(negative)->ClampLevel(2), 0);
}

// A perspective projection looking down -z from the origin.
Matrix4d Perspective() {
  // Clip w is -z and the x and y scales are 1, so a point is inside the side planes when |x| and
  // |y| are at most -z; z runs from -0.1 to -100.
  const double n = 0.1, f = 100;
  Matrix4d m;
  m[0] = 1;
  m[5] = 1;
  m[10] = -(f + n) / (f - n);
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  return m;
}

TEST(FrustumTest, BoxesAgainstThePlanes) {
  const FrustumPlaneSet planes = FrustumPlanes(Perspective());
  for (const Plane& plane : planes) {
    EXPECT_NEAR(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2], 1, 1e-12);
  }
  struct Case {
    Box box;
    int expected;
  };
  // The box far to the right fails the plane (x + z) / sqrt(2) <= 0: its nearest corner has x = 50
  // and z = -6, which gives about 31.1.
  const Case cases[] = {
      {{-1, -1, 1, 1, 1, 3}, 1},        // behind the camera
      {{-1, -1, -1, 1, 1, 1}, 2},       // around it
      {{-0.1, -0.1, -6, 0.1, 0.1, -5}, 0},  // ahead, inside
      {{50, -1, -6, 60, 1, -5}, 1},     // far to the right
      {{-1, -1, -200, 1, 1, -150}, 1},  // beyond the far plane
  };
  for (const Case& c : cases) EXPECT_EQ(BoxOutsideFrustum(c.box, planes), c.expected);
}

TEST(FrustumTest, ExtendBox) {
  Box box = kEmptyBox;
  // kEmptyBox has its minimum 1 above its maximum -1, so the first point replaces it instead of
  // stretching it.
  ExtendBox(box, {3, 4, 5});
  EXPECT_EQ(box, (Box{3, 4, 5, 3, 4, 5}));
  ExtendBox(box, {1, 6, 5});
  EXPECT_EQ(box, (Box{1, 4, 5, 3, 6, 5}));
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
