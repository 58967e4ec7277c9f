// Conversions between points, cell ids and leaf coordinates, and cell rectangle bounds.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "util/geometry/s2cell.h"
#include "util/geometry/s2cellid.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

// Normalising three independent normal deviates gives directions spread evenly over the sphere, so
// no face is favoured.
std::vector<S2Point> RandomPoints(int n) {
  std::mt19937_64 gen(7);
  std::normal_distribution<double> d;
  std::vector<S2Point> points;
  for (int i = 0; i < n; ++i) points.push_back(S2Point(d(gen), d(gen), d(gen)).Normalize());
  return points;
}

void BM_FromPoint(benchmark::State& state) {
  std::vector<S2Point> points = RandomPoints(1024);
  size_t k = 0;
  for (auto _ : state) {
    // The mask wraps the index around the 1024 points, which works because that count is a power
    // of two.
    benchmark::DoNotOptimize(S2CellId::FromPoint(points[k++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromPoint);

void BM_ToFaceIJOrientation(benchmark::State& state) {
  std::vector<S2CellId> ids;
  // Building the ids here also builds the lookup tables, keeping that one-time cost out of the
  // timed loop.
  for (const S2Point& p : RandomPoints(1024)) ids.push_back(S2CellId::FromPoint(p));
  size_t k = 0;
  for (auto _ : state) {
    int i, j, orientation;
    benchmark::DoNotOptimize(ids[k++ & 1023].ToFaceIJOrientation(&i, &j, &orientation));
    // Using the three outputs keeps the compiler from dropping the work that produces them.
    benchmark::DoNotOptimize(i + j + orientation);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToFaceIJOrientation);

void BM_CellRectBound(benchmark::State& state) {
  std::vector<S2Cell> cells;
  int level = 0;
  for (const S2Point& p : RandomPoints(1024)) {
    // Levels cycle through 1 to 30. Level 0 is left out because GetRectBound answers it from fixed
    // rectangles.
    cells.push_back(S2Cell(S2CellId::FromPoint(p).parent(1 + level++ % 30)));
  }
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cells[k++ & 1023].GetRectBound());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellRectBound);

}  // namespace
}  // namespace zud
