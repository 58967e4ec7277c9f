// Prints the steps of a described route: a drawn network of named streets with turn notes,
// one route over it with a stop on the way, described in English (or the language given as
// the first argument) and printed as its golden text.
//
//   describe_route_demo [language]
//
//   A--B--C
//      |
//      D--E
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/fixture_routes.h"

namespace {

corvid::ManeuverAttributes Turn(int32_t side) {
  corvid::ManeuverAttributes turn;
  turn.set_maneuver(static_cast<corvid::StepManeuver>(3));
  turn.set_turn_kind(static_cast<corvid::TurnKind>(2));
  turn.set_side(static_cast<corvid::TurnSide>(side));
  turn.set_field_13(1);
  return turn;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<char, int> at;
  zud::roadnet::RoadNetwork network =
      zud::roadnet::ParseAsciiMap({"A--B--C", "   |   ", "   D--E"}, 100, &at);
  network.countries = {"US"};
  const std::map<std::string, std::string> names = {
      {"AB", "Main St"}, {"BC", "Main St"}, {"BD", "Oak Ave"}, {"DE", "Elm St"}};
  for (zud::roadnet::Road& road : network.roads) {
    for (const auto& [ends, name] : names) {
      const int a = at[ends[0]];
      const int b = at[ends[1]];
      if ((road.from == a && road.to == b) || (road.from == b && road.to == a)) road.name = name;
    }
  }
  const auto segment = [&](char from, char to) {
    return zud::SegmentBetween(network, at[from], at[to]);
  };
  // Right from Main St onto Oak Ave at B, left onto Elm St at D.
  network.maneuvers.push_back({segment('A', 'B'), {segment('B', 'D')}, {Turn(2)}});
  network.maneuvers.push_back({segment('B', 'D'), {segment('D', 'E')}, {Turn(1)}});

  const zud::FixtureNetwork fixture(network);
  zud::DescribeOptions options;
  if (argc > 1) options.language = argv[1];
  options.destinations = {"12 Oak Ave", "40 Elm St"};
  const zud::DescribedRoute route = zud::DescribeFixtureRoute(
      fixture,
      {fixture.Leg({segment('A', 'B'), segment('B', 'D')}, 0.2, 0.5),
       fixture.Leg({segment('B', 'D'), segment('D', 'E')}, 0.5, 0.8)},
      options);
  std::printf("Route A -> B -> D (stop) -> E, described in \"%s\":\n%s",
              options.language.c_str(), zud::GoldenText(route).c_str());
  return route.status == 0 ? 0 : 1;
}
