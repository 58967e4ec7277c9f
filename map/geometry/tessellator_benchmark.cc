// Triangles per second of the Tessellator on city-block outlines (a block with n - 2 / 4
// rectangular courtyards cut into one side; the crossing variant twists every courtyard into
// a bow-tie), beside bare GLU calls on the same outlines.
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "map/geometry/tessellator.h"

namespace zud {
namespace {

// An outline of 2 + 4 * ((n - 2) / 4) vertices, as x, y pairs.
std::vector<int32_t> CityBlock(int n, bool crossing) {
  constexpr int32_t kCourtyard = 40;
  constexpr int32_t kDepth = 300;
  constexpr int32_t kBase = 200;
  // Whole courtyards only: n = 10 gives 2 and all 10 vertices, n = 100 gives 24 and 98 vertices.
  int teeth = (n - 2) / 4;
  std::vector<int32_t> coords = {0, 0, 2 * kCourtyard * teeth, 0};
  // Goes from right to left, since the first edge ends at the right corner; any other order would
  // make the outline cross itself between courtyards.
  for (int i = teeth - 1; i >= 0; --i) {
    int32_t right = 2 * kCourtyard * (i + 1);
    int32_t left = 2 * kCourtyard * i + kCourtyard;
    std::array<int32_t, 8> tooth = {right, kBase,          right, kBase + kDepth,
                                    left,  kBase + kDepth, left,  kBase};
    // Exchanges the x of the second and third corners, so the two long sides cross halfway up. For
    // i = 0 they meet at (60, 350), where GLU has to make a new vertex.
    if (crossing) std::swap(tooth[2], tooth[4]);
    coords.insert(coords.end(), tooth.begin(), tooth.end());
  }
  return coords;
}

void BM_Tessellator(benchmark::State& state) {
  std::vector<int32_t> coords = CityBlock(static_cast<int>(state.range(0)), state.range(1) != 0);
  auto vertices = static_cast<int32_t>(coords.size() / 2);
  std::unique_ptr<Tessellator> tessellator = Tessellator::Create();
  int64_t triangles = 0;
  for (auto _ : state) {
    // Results accumulate until Clear; without it the triangle list would grow with each pass and
    // earlier triangles would be counted again.
    tessellator->Clear();
    tessellator->PrepareForLoops(coords.data(), coords.size(), vertices);
    tessellator->AddLoop(0, vertices);
    tessellator->FinishLoops();
    triangles += static_cast<int64_t>(tessellator->indices().size() / 3);
  }
  state.counters["triangles"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}

struct BareGluState {
  int64_t vertices = 0;
  // A deque, because GLU holds the address of a combined vertex while more are added.
  std::deque<std::array<double, 3>> combined;
};

void BareVertex(void* /*data*/, void* polygon) { ++static_cast<BareGluState*>(polygon)->vertices; }
void BareCombine(GLdouble coords[3], void* /*parents*/[4], GLfloat /*weights*/[4], void** out,
                 void* polygon) {
  auto* bare = static_cast<BareGluState*>(polygon);
  *out = bare->combined.emplace_back(std::array<double, 3>{coords[0], coords[1], coords[2]}).data();
}
// As in the Tessellator, its registration makes GLU deliver independent triangles, without which
// dividing the vertex count by 3 would be wrong.
void BareEdgeFlag(GLboolean /*flag*/) {}

void BM_BareGlu(benchmark::State& state) {
  std::vector<int32_t> coords = CityBlock(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::vector<std::array<double, 3>> vertices;
  // Converted to double once, outside the timed loop, whereas AddLoop repeats its conversion on
  // each pass; that work is part of the difference between the two benchmarks.
  for (size_t i = 0; i < coords.size(); i += 2)
    vertices.push_back({double(coords[i]), double(coords[i + 1]), 0});
  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&BareVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&BareCombine));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(&BareEdgeFlag));
  gluTessNormal(tess, 0, 0, 1);
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  BareGluState bare;
  for (auto _ : state) {
    // Drops just the combined records, which no polygon uses any more. The vertex count runs on
    // over all passes, as the rate needs the total.
    bare.combined.clear();
    gluTessBeginPolygon(tess, &bare);
    gluTessBeginContour(tess);
    for (auto& v : vertices) gluTessVertex(tess, v.data(), v.data());
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
  }
  gluDeleteTess(tess);
  state.counters["triangles"] =
      benchmark::Counter(static_cast<double>(bare.vertices / 3), benchmark::Counter::kIsRate);
}

void CityBlockArgs(benchmark::internal::Benchmark* b) {
  for (int crossing : {0, 1}) {
    // Gives 2, 7, 24, 74 and 249 courtyards.
    for (int n : {10, 30, 100, 300, 1000}) b->Args({n, crossing});
  }
  // The names follow the order of Args, which range(0) and range(1) rely on as well.
  b->ArgNames({"vertices", "crossing"});
}

BENCHMARK(BM_Tessellator)->Apply(CityBlockArgs);
BENCHMARK(BM_BareGlu)->Apply(CityBlockArgs);

}  // namespace
}  // namespace zud
