/*
 * Checks the route arrow's mesh and the frustum clip against values worked out by hand. The mesh
 * tests first fix the vertex and index counts over a range of turns, then recompute single
 * vertices from the turn's sine and cosine. They rely on the builder's vertex order: 0 to 30 are
 * the head and shaft, and the bend starts at 31. The clip test covers each of the five planes and
 * the missing far one.
 */
#include "imagery/viewer/render/overlay_geometry.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// Vertex k of the mesh as (x, y, edge).
std::array<float, 3> Vertex(const RouteArrowMesh& mesh, int k) {
  return {mesh.vertices[3 * k], mesh.vertices[3 * k + 1], mesh.vertices[3 * k + 2]};
}

TEST(RouteArrowMeshTest, VertexAndIndexCountsByTurn) {
  struct Case {
    double turn;
    size_t vertices;
    bool mirrored;
  };
  // The turns lie slightly off the multiples of pi / 32, so that rounding to float cannot add or
  // remove a bend vertex.
  const double step = kPi / 32;
  const Case cases[] = {
      {0, 31, false},                       // straight: the bend adds nothing
      {step - 1e-4, 32, false},             // t = 0 only
      {5 * step + 1e-4, 37, false},         // t = 0 ... 5 pi / 32: six bend vertices
      {kHalfPi - 0.01, 47, false},
      {-kHalfPi + 0.01, 47, true},
      {3 * kHalfPi + 0.01, 47, true},       // 3 pi / 2 is -pi / 2
      {-3 * kHalfPi - 0.01, 47, false},
      {kPi - 0.01, 63, false},
      {std::nan(""), 31, false},
  };
  for (const Case& c : cases) {
    const RouteArrowMesh mesh = BuildRouteArrowMesh(static_cast<float>(c.turn));
    ASSERT_EQ(mesh.vertices.size(), 3 * c.vertices) << c.turn;
    // The base has 99 indices; the bend adds one triangle plus one for each vertex past 31. With
    // 37 vertices that is 7 triangles, so 99 + 21 = 120 indices.
    ASSERT_EQ(mesh.indices.size(), 99 + 3 * (c.vertices - 30)) << c.turn;
    // Each bend triangle is written with the index of the vertex after its own, which does not
    // exist for the last one. This fails if that index is not replaced by 6.
    for (const uint8_t index : mesh.indices) EXPECT_LT(index, c.vertices) << c.turn;
    // The last triangle ends on vertex 6, the bend's end at the turn.
    EXPECT_EQ(mesh.indices.back(), 6) << c.turn;
    // Vertex 2 sits at x 0.2 on the right, mirrored to the left.
    EXPECT_EQ(Vertex(mesh, 2)[0], c.mirrored ? -0.2f : 0.2f) << c.turn;
  }
  // With no bend vertices the single bend triangle is first written as 1, 2, 31, and its last
  // index then becomes 6.
  const RouteArrowMesh straight = BuildRouteArrowMesh(0);
  const std::vector<uint8_t> last(straight.indices.end() - 3, straight.indices.end());
  EXPECT_EQ(last, (std::vector<uint8_t>{1, 2, 6}));
  EXPECT_EQ(std::vector<uint8_t>(straight.indices.begin(), straight.indices.begin() + 6),
            (std::vector<uint8_t>{0, 4, 1, 1, 4, 3}));
}

TEST(RouteArrowMeshTest, VertexValuesFollowTheTurn) {
  // 0.7 is a little over seven steps of pi / 32, so the bend has the eight vertices 31 to 38.
  const float angle = 0.7f;
  const RouteArrowMesh mesh = BuildRouteArrowMesh(angle);
  const float c = std::cos(angle), s = std::sin(angle);
  struct Expected {
    int k;
    float x, y, edge;
  };
  const Expected table[] = {
      {0, 0, 0, 0},
      {3, 0.2f, -1, 0},
      {5, 0.1f * c, 0.1f * s, 1},
      {7, 0.2f * c - 0.5f * s, 0.2f * s + 0.5f * c, 0},
      {8, -0.5f * s, 0.5f * c, 0},
      {9, 0.1f * c - 0.9f * s, 0.1f * s + 0.9f * c, 0},
      {10, 0.1f * c - 0.82f * s, 0.1f * s + 0.82f * c, 1},
      {11, 0.3f * c - 0.48f * s, 0.3f * s + 0.48f * c, 1},
      {21, -0.1f * c - 0.48f * s, -0.1f * s + 0.48f * c, 1},
  };
  for (const Expected& e : table) {
    const auto v = Vertex(mesh, e.k);
    EXPECT_NEAR(v[0], e.x, 1e-6) << e.k;
    EXPECT_NEAR(v[1], e.y, 1e-6) << e.k;
    // The edge coordinate is stored as a literal 0 or 1 and not computed, so it is compared
    // exactly.
    EXPECT_EQ(v[2], e.edge) << e.k;
  }
  // The wing corners' rims, and the bend's points on the radius 0.2.
  for (int k = 0; k < 9; ++k) {
    const double a = angle - 5 * kPi / 8 + k * kPi / 10;
    const auto rim = Vertex(mesh, 12 + k);
    EXPECT_NEAR(rim[0], Vertex(mesh, 11)[0] + 0.03 * std::cos(a), 1e-6) << k;
    EXPECT_NEAR(rim[1], Vertex(mesh, 11)[1] + 0.03 * std::sin(a), 1e-6) << k;
    // The second wing runs its rim the other way round: its angle falls by pi / 10 per point where
    // the first one's rises.
    const double b = angle - 3 * kPi / 8 - k * kPi / 10;
    const auto other = Vertex(mesh, 22 + k);
    EXPECT_NEAR(other[0], Vertex(mesh, 21)[0] + 0.03 * std::cos(b), 1e-6) << k;
    EXPECT_NEAR(other[1], Vertex(mesh, 21)[1] + 0.03 * std::sin(b), 1e-6) << k;
  }
  for (int k = 31; k < static_cast<int>(mesh.vertices.size() / 3); ++k) {
    const double t = (k - 31) * kPi / 32;
    EXPECT_NEAR(Vertex(mesh, k)[0], 0.2 * std::cos(t), 1e-6);
    EXPECT_NEAR(Vertex(mesh, k)[1], 0.2 * std::sin(t), 1e-6);
  }
  // A mirrored turn negates x and nothing else.
  const RouteArrowMesh mirrored = BuildRouteArrowMesh(-angle);
  ASSERT_EQ(mirrored.vertices.size(), mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    // An x of 0 becomes -0 in the mirrored mesh, which still compares equal.
    EXPECT_EQ(mirrored.vertices[i], i % 3 == 0 ? -mesh.vertices[i] : mesh.vertices[i]);
  }
  EXPECT_EQ(mirrored.indices, mesh.indices);
  // 3 pi / 2 is built as pi / 2 mirrored.
  const RouteArrowMesh threeQuarters = BuildRouteArrowMesh(static_cast<float>(3 * kHalfPi + 0.01));
  // 3 pi / 2 + 0.01 less 2 pi is -(pi / 2 - 0.01), so this is the positive turn to compare with.
  const RouteArrowMesh quarter = BuildRouteArrowMesh(static_cast<float>(kHalfPi - 0.01));
  ASSERT_EQ(threeQuarters.vertices.size(), quarter.vertices.size());
  for (size_t i = 0; i < quarter.vertices.size(); ++i) {
    // Folding the turn by 2 pi in single precision loses some digits, hence a tolerance and not
    // equality.
    EXPECT_NEAR(threeQuarters.vertices[i], i % 3 == 0 ? -quarter.vertices[i] : quarter.vertices[i],
                1e-5);
  }
}

TEST(OverlayGeometryTest, ClipSegmentToFrustumHasNoFarPlane) {
  struct Case {
    Vector4d a, b;
    bool kept;
  };
  // With w = 1 in each case, a point is inside a plane's bound when its coordinate lies within -1
  // to 1.
  const Case cases[] = {
      {{0, 0, 0, 1}, {0.5, 0.5, 0.5, 1}, true},
      {{2, 0, 0, 1}, {3, 0, 0, 1}, false},     // right of the view
      {{-2, 0, 0, 1}, {-3, 0, 0, 1}, false},   // left
      {{0, 2, 0, 1}, {0, 3, 0, 1}, false},     // above
      {{0, -2, 0, 1}, {0, -3, 0, 1}, false},   // below
      {{0, 0, -2, 1}, {0, 0, -3, 1}, false},   // in front of the near plane
      {{0, 0, 5, 1}, {0, 0, 9, 1}, true},      // beyond the far plane: kept
  };
  for (const Case& c : cases) {
    // The clip writes to its arguments, so it gets copies and the message can print the original
    // ends.
    Vector4d a = c.a, b = c.b;
    EXPECT_EQ(ClipSegmentToFrustum(a, b), c.kept) << c.a.x << " " << c.a.y << " " << c.a.z;
  }
  // The segment crosses the left plane: its outer end must move to x / w = -1, while the inner end
  // stays exactly as it was.
  Vector4d a{-3, 0, 0, 1}, b{0, 0, 0, 1};
  ASSERT_TRUE(ClipSegmentToFrustum(a, b));
  EXPECT_NEAR(a.x / a.w, -1, 1e-12);
  EXPECT_EQ(b.x, 0);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
