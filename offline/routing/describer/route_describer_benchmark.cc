// Describing a whole route of 100 turns: a staircase of named streets, alternately east and
// north, with a turn note at every corner, described from its expanded path to the finished
// trip (steps, phrases, cues, notices, summary, token).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/fixture_routes.h"

namespace zud {
namespace {

constexpr int kTurns = 100;
constexpr int32_t kBlock5 = 150;  // 1e-5 degree between corners

roadnet::RoadNetwork Staircase() {
  roadnet::RoadNetwork network;
  network.countries = {"US"};
  for (int i = 0; i <= kTurns + 1; ++i) {
    network.intersections.push_back(
        {4700000 + (i / 2) * kBlock5, 850000 + ((i + 1) / 2) * kBlock5});
  }
  for (int i = 0; i <= kTurns; ++i) {
    roadnet::Road road{i, i + 1, 20};
    road.name = (i % 2 == 0 ? "East St " : "North Ave ") + std::to_string(i / 2 + 1);
    network.roads.push_back(road);
  }
  for (int i = 0; i < kTurns; ++i) {
    roadnet::ManeuverNote note;
    note.segment = 2 * i;
    note.path = {2 * (i + 1)};
    corvid::ManeuverAttributes turn;
    turn.set_field_1(0);
    turn.set_maneuver(static_cast<corvid::StepManeuver>(3));
    turn.set_turn_kind(static_cast<corvid::TurnKind>(2));
    // East then north turns left; north then east turns right.
    turn.set_side(static_cast<corvid::TurnSide>(i % 2 == 0 ? 1 : 2));
    turn.set_field_13(1);
    note.attributes.push_back(turn);
    network.maneuvers.push_back(note);
  }
  return network;
}

void BM_DescribeRouteOf100Turns(benchmark::State& state) {
  const FixtureNetwork fixture(Staircase());
  std::vector<int> segments;
  for (int i = 0; i <= kTurns; ++i) segments.push_back(2 * i);
  const std::vector<SearchLegResult> legs = {fixture.Leg(segments)};
  size_t steps = 0;
  for (auto _ : state) {
    const DescribedRoute route = DescribeFixtureRoute(fixture, legs);
    steps = route.markups.size();
    benchmark::DoNotOptimize(route.response);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_DescribeRouteOf100Turns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zud
