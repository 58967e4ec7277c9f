/*
 * Checks the triangles and crossing vertices that a Tessellator produces for int and float
 * outlines. Each test lends a coordinate array with PrepareForLoops, adds vertex ranges of it with
 * AddLoop and reads the accumulated indices; FinishLoops ends the borrowing and Clear also drops
 * the results. Small fixed shapes pin down the numbering, the truncation and the rejected ranges.
 * The last test instead compares random outlines with an independent point-in-polygon rule, using
 * the plain geometry helpers defined here.
 */
#include "map/geometry/tessellator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace zud {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;

using Triangle = std::array<int32_t, 3>;

// GLU's triangle order and corner order are its own: compare triangles as sets of sorted
// corner numbers.
std::multiset<Triangle> TriangleSet(const std::vector<int32_t>& indices) {
  // A multiset keeps duplicates, so a triangle emitted twice does not compare equal to the same
  // triangle emitted once.
  std::multiset<Triangle> triangles;
  // Testing i + 2 rather than size() - 2 keeps an empty list from wrapping the unsigned size; an
  // incomplete last triple is dropped.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    Triangle t = {indices[i], indices[i + 1], indices[i + 2]};
    // Sorting makes (4, 0, 3) and (0, 3, 4) equal, at the price of losing the winding, which these
    // comparisons therefore do not check.
    std::sort(t.begin(), t.end());
    triangles.insert(t);
  }
  return triangles;
}

std::unique_ptr<Tessellator> NewTessellator() {
  // EXPECT is used because the ASSERT macros need a function returning void; a null result is
  // reported here but still handed to the caller.
  std::unique_ptr<Tessellator> tessellator = Tessellator::Create();
  EXPECT_NE(tessellator, nullptr);
  return tessellator;
}

struct Point {
  double x;
  double y;
};

// Coordinates of a vertex number of a float batch: input vertices first, then synthetic ones.
Point VertexOf(const std::vector<float>& coords, int32_t vertex_count, const Tessellator& t,
               int32_t number) {
  if (number < vertex_count) return {coords[2 * number], coords[2 * number + 1]};
  // Each synthetic vertex takes two floats: with vertex_count 4, number 5 gives k = 2 and reads
  // elements 2 and 3. The access through at() throws on a number past the last crossing instead of
  // reading stray memory.
  size_t k = 2 * static_cast<size_t>(number - vertex_count);
  return {t.synthetic_float().at(k), t.synthetic_float().at(k + 1)};
}

// Twice the signed area of triangle o, a, b: the sign tells on which side of the line o-a the
// point b lies, and 0 means collinear.
double Cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double TriangleArea(Point a, Point b, Point c) { return std::abs(Cross(a, b, c)) / 2; }

TEST(TessellatorTest, ClosedSquareUsesItsFirstFourVertices) {
  auto t = NewTessellator();
  // The fifth vertex repeats the first to close the ring; the triangles must not refer to it as
  // number 4.
  std::vector<int32_t> square = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  t->PrepareForLoops(square.data(), square.size(), 5);
  ASSERT_TRUE(t->AddLoop(0, 5));
  t->FinishLoops();
  ASSERT_EQ(t->indices().size(), 6u);
  double area = 0;
  for (const Triangle& tri : TriangleSet(t->indices())) {
    for (int32_t n : tri) EXPECT_LT(n, 4);
    auto p = [&](int32_t n) { return Point{double(square[2 * n]), double(square[2 * n + 1])}; };
    area += TriangleArea(p(tri[0]), p(tri[1]), p(tri[2]));
  }
  // Either diagonal splits the square into 50 + 50. These small integers are exact in a double, so
  // no tolerance is needed.
  EXPECT_EQ(area, 100.0);
  EXPECT_EQ(t->num_synthetic_vertices(), 0u);
}

TEST(TessellatorTest, LoopNumbersComeFromItsRangeOfTheBatch) {
  auto t = NewTessellator();
  // Fourteen vertices, all at (7, 7) until the square overwrites the last four: coordinate offset
  // 20 is vertex 10.
  std::vector<int32_t> coords(28, 7);
  std::vector<int32_t> square = {0, 0, 4, 0, 4, 4, 0, 4};
  std::copy(square.begin(), square.end(), coords.begin() + 20);
  t->PrepareForLoops(coords.data(), coords.size(), 14);
  ASSERT_TRUE(t->AddLoop(10, 14));
  ASSERT_EQ(t->indices().size(), 6u);
  std::set<int32_t> used(t->indices().begin(), t->indices().end());
  // Indices count from the start of the batch, not from the start of the loop, which would give 0
  // to 3.
  EXPECT_EQ(used, (std::set<int32_t>{10, 11, 12, 13}));
}

// Edges (-10, 10)-(10, -10) and (3, -2)-(-7, -92) cross at (2.9, -2.9).
constexpr std::array<int32_t, 8> kBowTie = {-10, 10, 10, -10, 3, -2, -7, -92};

TEST(TessellatorTest, BowTieNumbersItsCrossingAfterTheBatchAndTruncatesIntCoordinates) {
  auto t = NewTessellator();
  std::vector<int32_t> coords(kBowTie.begin(), kBowTie.end());
  t->PrepareForLoops(coords.data(), coords.size(), 4);
  ASSERT_TRUE(t->AddLoop(0, 4));
  EXPECT_EQ(t->num_synthetic_vertices(), 1u);
  // Truncation goes towards zero: 2.9 becomes 2 and -2.9 becomes -2, where rounding down would
  // give -3.
  EXPECT_THAT(t->synthetic_int(), ElementsAre(2, -2));
  EXPECT_THAT(t->synthetic_float(), IsEmpty());
  // The halves (P0, X, P3) and (X, P1, P2) around the crossing X.
  EXPECT_EQ(TriangleSet(t->indices()), (std::multiset<Triangle>{{0, 3, 4}, {1, 2, 4}}));
}

TEST(TessellatorTest, FloatBatchesKeepFloatCrossingsAndAreCounted) {
  auto t = NewTessellator();
  std::vector<float> coords(kBowTie.begin(), kBowTie.end());
  t->PrepareForLoops(coords.data(), coords.size(), 4);
  ASSERT_TRUE(t->AddLoop(0, 4));
  EXPECT_EQ(t->num_synthetic_vertices(), 1u);
  EXPECT_THAT(t->synthetic_float(), ElementsAre(FloatNear(2.9f, 1e-5), FloatNear(-2.9f, 1e-5)));
  EXPECT_THAT(t->synthetic_int(), IsEmpty());

  // A second batch numbers its crossing after both the new count and the first crossing.
  t->PrepareForLoops(coords.data(), coords.size(), 2);
  // The two-vertex batch leaves no trace: the next crossing is still numbered from the batch that
  // contains it.
  ASSERT_TRUE(t->AddLoop(0, 2));  // too short: nothing
  t->PrepareForLoops(coords.data(), coords.size(), 4);
  ASSERT_TRUE(t->AddLoop(0, 4));
  EXPECT_EQ(t->num_synthetic_vertices(), 2u);
  // Indices accumulate over batches; the first six belong to the two triangles of the first bow
  // tie.
  std::vector<int32_t> second(t->indices().begin() + 6, t->indices().end());
  // Input vertices are numbered from 0 again in the new batch, while its crossing gets 4 + 1 = 5:
  // four batch vertices plus one earlier crossing.
  EXPECT_EQ(TriangleSet(second), (std::multiset<Triangle>{{0, 3, 5}, {1, 2, 5}}));
}

TEST(TessellatorTest, ClearRestartsNumberingAndForgetsTheBatch) {
  auto t = NewTessellator();
  std::vector<int32_t> coords(kBowTie.begin(), kBowTie.end());
  t->PrepareForLoops(coords.data(), coords.size(), 4);
  ASSERT_TRUE(t->AddLoop(0, 4));
  // Adding the same loop again creates a crossing of its own rather than reusing the first, hence
  // the count of 2.
  ASSERT_TRUE(t->AddLoop(0, 4));
  EXPECT_EQ(t->num_synthetic_vertices(), 2u);
  t->Clear();
  EXPECT_THAT(t->indices(), IsEmpty());
  EXPECT_EQ(t->num_synthetic_vertices(), 0u);
  EXPECT_THAT(t->synthetic_int(), IsEmpty());
  ASSERT_TRUE(t->AddLoop(0, 4));
  EXPECT_THAT(t->indices(), IsEmpty()) << "nothing is borrowed after a clear";

  t->PrepareForLoops(coords.data(), coords.size(), 4);
  ASSERT_TRUE(t->AddLoop(0, 4));
  // The crossing is number 4 again, as in a new tessellator, because the two earlier crossings no
  // longer count.
  EXPECT_EQ(TriangleSet(t->indices()), (std::multiset<Triangle>{{0, 3, 4}, {1, 2, 4}}));
}

TEST(TessellatorTest, LoopsThatYieldNothing) {
  // The range is half-open: `end` is one past the last vertex of the loop.
  struct Case {
    const char* name;
    std::vector<float> coords;
    int32_t start;
    int32_t end;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"two vertices", {0, 0, 1, 0, 1, 1, 0, 1, 2, 2, 3, 3, 4, 4, 5, 5}, 5, 7},
      {"closed ring of three", {0, 0, 1, 0, 0, 0}, 0, 3},
      {"empty range", {0, 0, 1, 0, 1, 1}, 2, 2},
      {"collinear", {0, 0, 1, 1, 2, 2}, 0, 3},
      {"NaN coordinate", {0, 0, 1, 0, nan, 1}, 0, 3},
      {"infinite coordinate", {0, 0, inf, 0, 1, 1}, 0, 3},
  };
  for (const Case& c : cases) {
    auto t = NewTessellator();
    t->PrepareForLoops(c.coords.data(), c.coords.size(), static_cast<int32_t>(c.coords.size() / 2));
    // A degenerate loop is a success without triangles; a false result is for ranges that do not
    // fit the borrowed data.
    EXPECT_TRUE(t->AddLoop(c.start, c.end)) << c.name;
    EXPECT_THAT(t->indices(), IsEmpty()) << c.name;
  }
}

TEST(TessellatorTest, RejectsRangesOutsideTheBorrowedVertices) {
  struct Case {
    const char* name;
    // Passed separately from the array size, so either can be the tighter limit: a count of 3
    // forbids vertex 3 although it is stored, and a count of 9 does not allow reading a fifth
    // vertex from 8 coordinates.
    int32_t vertex_count;
    int32_t start;
    int32_t end;
  };
  // Four vertices are borrowed (8 coordinates).
  const Case cases[] = {
      {"negative start", 4, -1, 3},
      {"start after end", 4, 3, 1},
      {"end past the vertex count", 3, 0, 4},
      {"end past the array", 9, 0, 5},
      {"largest end", 4, 0, std::numeric_limits<int32_t>::max()},
      {"smallest start", 4, std::numeric_limits<int32_t>::min(), 4},
      {"negative vertex count", -1, 0, 3},
  };
  std::vector<int32_t> coords = {0, 0, 4, 0, 4, 4, 0, 4};
  for (const Case& c : cases) {
    auto t = NewTessellator();
    t->PrepareForLoops(coords.data(), coords.size(), c.vertex_count);
    EXPECT_FALSE(t->AddLoop(c.start, c.end)) << c.name;
    EXPECT_THAT(t->indices(), IsEmpty()) << c.name;
  }
  auto t = NewTessellator();
  t->PrepareForLoops(coords.data(), coords.size(), 4);
  EXPECT_TRUE(t->AddLoop(0, 4)) << "the whole array is in range";
  t->FinishLoops();
  EXPECT_TRUE(t->AddLoop(-1, 99)) << "with nothing borrowed a loop does nothing";
}

// Odd crossing rule for the closed outline through `points`.
bool InsideOdd(const std::vector<Point>& outline, Point p) {
  bool inside = false;
  // j trails i by one and starts at the last point, so the closing edge is included.
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    Point a = outline[i];
    Point b = outline[j];
    // Casts a ray towards larger x. The half-open comparison of y counts a corner lying on the ray
    // consistently, and rules out a.y == b.y before the division. For a = (0, 0), b = (10, 10) and
    // p = (2, 5) the edge is met at x = 5, so it toggles.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

double DistanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // Clamping picks the nearer end when the projection falls outside the segment: from (12, 3) to
  // (0, 0)-(10, 0), t is 1.2 and becomes 1. A zero-length segment is treated as its point a,
  // avoiding 0 / 0.
  double t = len2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Every sample away from the outline's and the triangles' edges lies in exactly one triangle
// when the odd crossing rule puts it inside, in none otherwise.
TEST(TessellatorTest, TrianglesCoverRandomOutlinesByTheOddRule) {
  // The fixed seed makes the rounds repeatable with a given standard library.
  std::mt19937 random(42);
  std::uniform_real_distribution<float> coordinate(0, 100);
  std::uniform_int_distribution<int> size(3, 12);
  constexpr double kMargin = 0.05;
  auto t = NewTessellator();
  int inside_samples = 0;
  for (int round = 0; round < 200; ++round) {
    int n = size(random);
    std::vector<float> coords;
    std::vector<Point> outline;
    for (int i = 0; i < n; ++i) {
      coords.push_back(coordinate(random));
      coords.push_back(coordinate(random));
      outline.push_back({coords[2 * i], coords[2 * i + 1]});
    }
    // The tessellator is shared by the rounds; without this, triangles of earlier outlines would
    // stay in indices() and be looked up in the new coordinates.
    t->Clear();
    t->PrepareForLoops(coords.data(), coords.size(), n);
    ASSERT_TRUE(t->AddLoop(0, n));
    t->FinishLoops();
    ASSERT_EQ(t->indices().size() % 3, 0u);
    std::vector<std::array<Point, 3>> triangles;
    for (size_t i = 0; i < t->indices().size(); i += 3) {
      triangles.push_back({VertexOf(coords, n, *t, t->indices()[i]),
                           VertexOf(coords, n, *t, t->indices()[i + 1]),
                           VertexOf(coords, n, *t, t->indices()[i + 2])});
    }
    for (int s = 0; s < 100; ++s) {
      Point p = {coordinate(random), coordinate(random)};
      bool near_edge = false;
      for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        near_edge |= DistanceToSegment(p, outline[i], outline[j]) < kMargin;
      }
      for (const auto& tri : triangles) {
        for (int k = 0; k < 3; ++k) {
          // Triangle edges include diagonals inside the outline; a sample exactly on one would
          // have a zero cross product and count for neither neighbour.
          near_edge |= DistanceToSegment(p, tri[k], tri[(k + 1) % 3]) < kMargin;
        }
      }
      if (near_edge) continue;
      int containing = 0;
      for (const auto& tri : triangles) {
        double c0 = Cross(tri[0], tri[1], p);
        double c1 = Cross(tri[1], tri[2], p);
        double c2 = Cross(tri[2], tri[0], p);
        // Three equal signs mean inside for either winding; the bool adds 0 or 1.
        containing += (c0 > 0 && c1 > 0 && c2 > 0) || (c0 < 0 && c1 < 0 && c2 < 0);
      }
      bool inside = InsideOdd(outline, p);
      inside_samples += inside;
      // Finds gaps (0 inside the outline) as well as overlaps (2 or more).
      ASSERT_EQ(containing, inside ? 1 : 0)
          << "round " << round << " sample (" << p.x << ", " << p.y << ")";
    }
  }
  // Guards against a hollow pass in which nearly all of the 20000 samples were skipped or fell
  // outside.
  EXPECT_GT(inside_samples, 1000) << "the property was exercised";
}

}  // namespace
}  // namespace zud
