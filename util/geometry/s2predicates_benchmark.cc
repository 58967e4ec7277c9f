// Orientation tests (the share of calls that reach the exact stage, and the cost of an exact
// call), projection onto a long polyline, and normalisation of large cell unions.
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "util/geometry/s2cellunion.h"
#include "util/geometry/s2polyline.h"
#include "util/geometry/s2predicates.h"

namespace zud {
namespace {

S2Point RandomPoint(std::mt19937_64& gen) {
  std::normal_distribution<double> n;
  return S2Point(n(gen), n(gen), n(gen)).Normalize();
}

// Triples of points along a route: consecutive vertices of a gently curving polyline with
// steps of about 10 m, the kind the route code tests.
std::vector<S2Point> RoutePoints(int n) {
  std::mt19937_64 gen(3);
  std::normal_distribution<double> d;
  std::vector<S2Point> points;
  S2Point p = RandomPoint(gen);
  S2Point step = RandomPoint(gen).CrossProd(p).Normalize() * 1.6e-6;
  for (int i = 0; i < n; ++i) {
    points.push_back(p);
    step = (step + S2Point(d(gen), d(gen), d(gen)) * 1e-8).Normalize() * 1.6e-6;
    p = (p + step).Normalize();
  }
  return points;
}

// RobustCCW over consecutive triples of `points`, counting the calls that reach the exact stage.
void RunRobustCCW(benchmark::State& state, const std::vector<S2Point>& points) {
  size_t k = 0;
  int64_t exact = 0, calls = 0;
  for (auto _ : state) {
    size_t i = k++ & 4093;
    S2::CCWStage stage;
    benchmark::DoNotOptimize(S2::RobustCCW(points[i], points[i + 1], points[i + 2], &stage));
    exact += stage == S2::kCCWExact;
    ++calls;
  }
  state.counters["exact_share"] = static_cast<double>(exact) / static_cast<double>(calls);
}

void BM_RobustCCWOnRoutes(benchmark::State& state) { RunRobustCCW(state, RoutePoints(4096)); }
BENCHMARK(BM_RobustCCWOnRoutes);

// Points about 10 m apart along one great circle (a straight road): collinear up to rounding,
// so the later stages decide.
void BM_RobustCCWOnStraightRoads(benchmark::State& state) {
  std::mt19937_64 gen(8);
  S2Point a = RandomPoint(gen);
  S2Point t = RandomPoint(gen).CrossProd(a).Normalize();
  std::vector<S2Point> points;
  for (int i = 0; i < 4096; ++i) {
    double angle = i * 1.6e-6;
    points.push_back((std::cos(angle) * a + std::sin(angle) * t).Normalize());
  }
  RunRobustCCW(state, points);
}
BENCHMARK(BM_RobustCCWOnStraightRoads);

void BM_RobustCCWRandom(benchmark::State& state) {
  std::mt19937_64 gen(4);
  std::vector<S2Point> points;
  for (int i = 0; i < 4096; ++i) points.push_back(RandomPoint(gen));
  RunRobustCCW(state, points);
}
BENCHMARK(BM_RobustCCWRandom);

// One exact call on three points of the equator (determinant exactly zero, perturbed).
void BM_ExactCCW(benchmark::State& state) {
  S2Point a(1, 0, 0), b = S2Point(0.6, 0.8, 0), c = S2Point(-0.28, 0.96, 0);
  for (auto _ : state) benchmark::DoNotOptimize(S2::ExactCCW(a, b, c));
}
BENCHMARK(BM_ExactCCW);

void BM_ProjectOnLongPolyline(benchmark::State& state) {
  S2Polyline line(RoutePoints(1000));
  std::mt19937_64 gen(5);
  std::vector<S2Point> queries;
  for (int i = 0; i < 256; ++i) {
    queries.push_back((line.vertex(static_cast<int>(gen() % 1000)) + RandomPoint(gen) * 1e-6).Normalize());
  }
  size_t k = 0;
  for (auto _ : state) {
    int next;
    benchmark::DoNotOptimize(line.Project(queries[k++ & 255], &next));
  }
}
BENCHMARK(BM_ProjectOnLongPolyline);

void BM_NormalizeTenThousandIds(benchmark::State& state) {
  std::mt19937_64 gen(6);
  std::vector<S2CellId> ids;
  S2CellId root = S2CellId::FromPoint(RandomPoint(gen)).parent(8);
  for (int i = 0; i < 10000; ++i) {
    S2CellId id = root;
    for (int d = 0; d < 8; ++d) id = id.child(static_cast<int>(gen() % 4));
    ids.push_back(id);
  }
  for (auto _ : state) {
    S2CellUnion u;
    u.InitRaw(ids);
    benchmark::DoNotOptimize(u.Normalize());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NormalizeTenThousandIds);

}  // namespace
}  // namespace zud
