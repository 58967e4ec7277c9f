// Whole English routes over drawn road networks against golden text files (testdata/golden).
// Run the test with --update_goldens to rewrite the files from the current output.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/describer/testing/fixture_routes.h"

namespace zud {
namespace {

bool UpdateGoldens() {
  for (const std::string& arg : ::testing::internal::GetArgvs()) {
    if (arg == "--update_goldens") return true;
  }
  return false;
}

// An update run writes the file and returns before any comparison, so it passes on whatever text
// was produced. Binary mode on both paths makes the comparison byte for byte, line ends included.
// A missing file ends only this function; the calling test goes on to its next golden.
void ExpectGolden(const std::string& name, const std::string& text) {
  const std::string path = std::string(ZUD_DESCRIBER_GOLDEN_DIR) + "/" + name + ".txt";
  if (UpdateGoldens()) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing " << path << " (run with --update_goldens)";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(text, golden.str()) << "golden " << path << " differs (run with --update_goldens)";
}

// In the notes below `position` counts the junctions of the pattern from 0 and `onto` is the index
// of the segment entered: along "ABDE" the turn at B is 0 onto 1, the turn at D 1 onto 2. An
// `onto` of 0 leaves field 13 unset.
corvid::ManeuverAttributes Record(int32_t position, int32_t kind, int32_t severity,
                                  int32_t side, int32_t onto = 0) {
  corvid::ManeuverAttributes record;
  record.set_field_1(position);
  record.set_maneuver(static_cast<corvid::StepManeuver>(kind));
  record.set_turn_kind(static_cast<corvid::TurnKind>(severity));
  record.set_side(static_cast<corvid::TurnSide>(side));
  if (onto != 0) record.set_field_13(onto);
  return record;
}

constexpr int32_t kTurn = 3;
constexpr int32_t kUTurn = 4;
constexpr int32_t kStraight = 12;
constexpr int32_t kFerry = 13;
constexpr int32_t kTrain = 14;
constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kNoSide = 3;

// A network drawn as rows, its roads named by their end letters ("AB" -> "Main St").
struct Drawn {
  // A pair names its road whichever way it was drawn. A pair with no road between its letters is
  // passed over silently, but a letter missing from the drawing makes at() throw.
  Drawn(const std::vector<std::string>& rows, const std::map<std::string, std::string>& names) {
    network = roadnet::ParseAsciiMap(rows, 100, &at);
    network.countries = {"US"};
    for (roadnet::Road& road : network.roads) {
      for (const auto& [ends, name] : names) {
        const int a = at.at(ends[0]);
        const int b = at.at(ends[1]);
        if ((road.from == a && road.to == b) || (road.from == b && road.to == a)) road.name = name;
      }
    }
  }
  // The segments along the letters of `route` (the network before tiling).
  std::vector<int> Route(const std::string& route) const {
    std::vector<int> segments;
    // "ABDE" gives A-B, B-D and D-E in travel order. With k + 1 on the left, an empty route gives
    // no segments instead of wrapping size() - 1.
    for (size_t k = 0; k + 1 < route.size(); ++k) {
      segments.push_back(SegmentBetween(network, at.at(route[k]), at.at(route[k + 1])));
    }
    return segments;
  }
  // The road between the two letters of `ends`.
  roadnet::Road& RoadOf(const std::string& ends) {
    const int a = at.at(ends[0]);
    const int b = at.at(ends[1]);
    for (roadnet::Road& road : network.roads) {
      if ((road.from == a && road.to == b) || (road.from == b && road.to == a)) return road;
    }
    // The failure does not stop the test, so the first road stands in to give the reference
    // something to refer to.
    ADD_FAILURE() << "no road " << ends;
    return network.roads.front();
  }
  // Adds `note` to the roads named by pairs of letters.
  void AddNote(const std::vector<std::string>& roads, const corvid::RoutileNote& note) {
    for (const std::string& ends : roads) RoadOf(ends).notes.push_back(note);
  }
  // Places the roads in country `country` (an index of the network's countries) and its region.
  void Place(const std::vector<std::string>& roads, int country, const std::string& name,
             const std::string& region = "") {
    for (const std::string& ends : roads) {
      // `country` indexes network.countries, which holds only "US" until a test replaces it.
      RoadOf(ends).country = country;
      RoadOf(ends).notes.push_back(roadnet::BorderNote(name, region));
    }
  }
  // A maneuver note on the first segment of `route`, its pattern along the whole route.
  void Note(const std::string& route, std::vector<corvid::ManeuverAttributes> records) {
    // At least two letters are needed: the first segment anchors the note and the rest become its
    // path, so "ABDE" gives A-B, then B-D and D-E.
    const std::vector<int> segments = Route(route);
    roadnet::ManeuverNote note;
    note.segment = segments[0];
    note.path.assign(segments.begin() + 1, segments.end());
    note.attributes = std::move(records);
    network.maneuvers.push_back(note);
  }

  std::map<char, int> at;
  roadnet::RoadNetwork network;
};

// Takes drawn.network as it stands at this call, so names, notes and countries must be set before
// it. Each leg becomes segments of that same network, then one search result, and all legs are
// described together in order.
std::string Describe(const Drawn& drawn, const std::vector<std::string>& legs,
                     const DescribeOptions& options = DescribeOptions(),
                     void (*adjust)(corvid::RoutilesForCell*) = nullptr) {
  std::vector<std::vector<int>> segments;
  for (const std::string& leg : legs) segments.push_back(drawn.Route(leg));
  const FixtureNetwork fixture(drawn.network, adjust);
  std::vector<SearchLegResult> searched;
  for (const auto& leg : segments) searched.push_back(fixture.Leg(leg));
  return GoldenText(DescribeFixtureRoute(fixture, searched, options));
}

// Coming from A, the way to D is a right turn at B, and D-E is then a left turn.
const std::vector<std::string> kCorner = {"A--B--C", "   |   ", "   D--E"};
const std::map<std::string, std::string> kCornerNames = {
    {"AB", "Main St"}, {"BC", "Main St"}, {"BD", "Oak Ave"}, {"DE", "Elm St"}};

TEST(RouteGoldenTest, WithoutManeuverNotesDepartureHeadsEastThenDestination) {
  Drawn drawn(kCorner, kCornerNames);
  ExpectGolden("no_maneuvers", Describe(drawn, {"ABC"}));
}

// The legs meet at D, and `destinations` has one entry per leg in the same order. The pattern
// A-B-D lies wholly in the first leg.
TEST(RouteGoldenTest, TwoLegsMakeTwoPathsWithTheirDestinations) {
  Drawn drawn(kCorner, kCornerNames);
  drawn.Note("ABD", {Record(0, kTurn, 2, kRight, 1)});
  DescribeOptions options;
  options.destinations = {"1 Oak Ave", "9 Elm St"};
  ExpectGolden("two_legs", Describe(drawn, {"ABD", "DE"}, options));
}

// Both notes start on A-B and fit the route. They give the turn at B different severities, 2 and
// 1, and only the longer one turns at D, so the text shows which was used.
TEST(RouteGoldenTest, LongerPatternWinsAtOneSegment) {
  Drawn drawn(kCorner, kCornerNames);
  drawn.Note("ABD", {Record(0, kTurn, 2, kRight, 1)});
  drawn.Note("ABDE", {Record(0, kTurn, 1, kRight, 1), Record(1, kTurn, 2, kLeft, 2)});
  ExpectGolden("longer_pattern", Describe(drawn, {"ABDE"}));
}

// The records disagree in severity and side, so the text shows which one was taken; the drawing
// itself turns right.
TEST(RouteGoldenTest, OfTwoRecordsAtOnePositionTheFirstRemains) {
  Drawn drawn(kCorner, kCornerNames);
  drawn.Note("ABD", {Record(0, kTurn, 3, kRight, 1), Record(0, kTurn, 1, kLeft, 1)});
  ExpectGolden("same_position", Describe(drawn, {"ABDE"}));
}

// Straight on, optional, kept only when the road changes: a name change where it does.
corvid::ManeuverAttributes KeepOnChange() {
  corvid::ManeuverAttributes record = Record(0, kStraight, 0, kNoSide, 1);
  record.set_name_change(true);
  record.set_name_change_kind(static_cast<corvid::NameChangeKind>(2));
  return record;
}

// The two networks differ only in the name of B-C, so a difference between the goldens comes from
// that name.
TEST(RouteGoldenTest, KeepRuleTwoSkipsTheSameRoadAndStepsOntoAnother) {
  Drawn same({"A--B--C"}, {{"AB", "Main St"}, {"BC", "Main St"}});
  same.Note("ABC", {KeepOnChange()});
  ExpectGolden("keep_rule_same_name", Describe(same, {"ABC"}));
  Drawn other({"A--B--C"}, {{"AB", "Main St"}, {"BC", "Market St"}});
  other.Note("ABC", {KeepOnChange()});
  ExpectGolden("keep_rule_other_name", Describe(other, {"ABC"}));
}

// Both routes do turn at B and both notes fit them, so the step is missing because of the record's
// own values: kind 4 with severity 1, then kind 3 with severity 5.
TEST(RouteGoldenTest, RecordsThatMakeNoStep) {
  Drawn uturn(kCorner, kCornerNames);
  uturn.Note("ABD", {Record(0, kUTurn, 1, kLeft, 1)});
  ExpectGolden("uturn_severity_1", Describe(uturn, {"ABD"}));
  Drawn severe(kCorner, kCornerNames);
  severe.Note("ABD", {Record(0, kTurn, 5, kRight, 1)});
  ExpectGolden("turn_severity_5", Describe(severe, {"ABD"}));
}

corvid::RoutileNote SignNote(const std::vector<std::pair<std::string, uint32_t>>& texts) {
  corvid::RoutileNote note;
  note.set_kind(static_cast<corvid::RoutileNoteKind>(2));
  for (const auto& [text, flags] : texts) {
    corvid::PDataName* name = note.mutable_sign()->add_sign_text();
    name->set_text(text);
    name->set_language("en");
    name->set_name_flags(flags);
  }
  return note;
}

TEST(RouteGoldenTest, SignsBeforeATurnBecomeItsSignpostAndCues) {
  Drawn drawn(kCorner, kCornerNames);
  for (roadnet::Road& road : drawn.network.roads) {
    // B-C is called Main St too; asking for the road that starts at A puts the signs only on the
    // segment before the turn.
    if (road.name == "Main St" && road.from == drawn.at.at('A')) {
      // A destination (toward) and a route number, both flagged as sign names: they are the
      // turn's signpost and also the roads met at it.
      road.notes.push_back(SignNote({{"Springfield", 8 | 64}, {"I-90", 32 | 64}}));
    }
  }
  drawn.Note("ABD", {Record(0, kTurn, 2, kRight, 1)});
  ExpectGolden("turn_with_signs", Describe(drawn, {"ABDE"}));
}

// A-B spans 15 columns. At the 152 m that two columns measure in the restricted-road test, that is
// about 1140 m, against 228 m for A-B in kCorner.
TEST(RouteGoldenTest, GuidanceEventsOfALongStepCarryItsDistanceSentence) {
  Drawn drawn({"A--------------B", "               |", "               |", "               D"},
              {{"AB", "Main St"}, {"BD", "Oak Ave"}});
  drawn.Note("ABD", {Record(0, kTurn, 2, kRight, 1)});
  ExpectGolden("long_step_events", Describe(drawn, {"ABD"}));
}

void CountryInMiles(corvid::RoutilesForCell* cell) {
  for (auto& routile : *cell->mutable_routile()) {
    for (auto& country : *routile.mutable_country()) {
      country.set_distance_units(static_cast<corvid::CountryDistanceUnits>(1));
    }
  }
}

TEST(RouteGoldenTest, UnitsOfTheCountryHoldForTheWholeTrip) {
  Drawn drawn(kCorner, kCornerNames);
  drawn.Note("ABD", {Record(0, kTurn, 2, kRight, 1)});
  DescribeOptions options;
  options.units_mode = 2;
  ExpectGolden("units_of_country", Describe(drawn, {"ABDE"}, options, CountryInMiles));
}

// Step notes and route notices from the notes of the roads.

TEST(RouteGoldenTest, TollsOnAllAndOnSomeSegmentsOfAStep) {
  // With no maneuver note, A to C is one step. Tolls on both roads cover all of it; a toll on B-C
  // alone covers its second half.
  Drawn all({"A--B--C"}, {{"AB", "Main St"}, {"BC", "Main St"}});
  all.AddNote({"AB", "BC"}, roadnet::TollNote(0));
  ExpectGolden("toll_road", Describe(all, {"ABC"}));
  Drawn some({"A--B--C"}, {{"AB", "Main St"}, {"BC", "Main St"}});
  some.AddNote({"BC"}, roadnet::TollNote(0));
  ExpectGolden("partial_toll_road", Describe(some, {"ABC"}));
}

TEST(RouteGoldenTest, FerryAndCarTransportNotices) {
  Drawn ferry({"A--B--C"}, {{"AB", "Main St"}, {"BC", "Lake Ferry"}});
  ferry.AddNote({"BC"}, roadnet::FerryNote());
  ferry.Note("ABC", {Record(0, kFerry, 0, kNoSide, 1)});
  ExpectGolden("ferry", Describe(ferry, {"ABC"}));
  Drawn train({"A--B--C"}, {{"AB", "Main St"}, {"BC", "Tunnel Train"}});
  train.AddNote({"BC"}, roadnet::CarTransportNote());
  train.Note("ABC", {Record(0, kTrain, 0, kNoSide, 1)});
  ExpectGolden("car_transport", Describe(train, {"ABC"}));
}

// One column is 76 m, so A-B is 152 m when drawn with two columns and 228 m with three. In the
// third drawing open roads lie between B-C, D-E and F-G, which keeps the three runs apart.
TEST(RouteGoldenTest, RestrictedRunsAtTheStartAndAcrossTheRoute) {
  // 152 m of restricted road at the start: excused; 228 m: not.
  Drawn short_run({"A-B--C--D"}, {{"AB", "Gate Rd"}, {"BC", "Main St"}, {"CD", "Main St"}});
  short_run.AddNote({"AB"}, roadnet::RestrictedNote());
  ExpectGolden("restricted_150m", Describe(short_run, {"ABCD"}));
  Drawn long_run({"A--B--C--D"}, {{"AB", "Gate Rd"}, {"BC", "Main St"}, {"CD", "Main St"}});
  long_run.AddNote({"AB"}, roadnet::RestrictedNote());
  ExpectGolden("restricted_250m", Describe(long_run, {"ABCD"}));
  Drawn three({"A-B-C-D-E-F-G"}, {});
  three.AddNote({"BC", "DE", "FG"}, roadnet::RestrictedNote());
  ExpectGolden("restricted_three_runs", Describe(three, {"ABCDEFG"}));
}

// Straight on with a new name at each junction, so that every road is a step of its own.
const std::vector<std::string> kRow = {"A--B--C--D"};
const std::map<std::string, std::string> kRowNames = {
    {"AB", "Rue Haute"}, {"BC", "Grote Markt"}, {"CD", "Dorpsweg"}};

// Each record sits at position 0, the junction after its note's first segment: the A-B-C note
// makes the step at B, the B-C-D note the one at C. Both depend on the names in kRowNames
// differing from road to road.
Drawn RowOfSteps() {
  Drawn drawn(kRow, kRowNames);
  drawn.Note("ABC", {KeepOnChange()});
  drawn.Note("BCD", {KeepOnChange()});
  return drawn;
}

// In the first route the middle country is entered and left again. In the second the only border
// is at B, and the step at C stays within Germany.
TEST(RouteGoldenTest, CountriesCrossed) {
  Drawn through = RowOfSteps();
  through.network.countries = {"FR", "BE", "NL"};
  through.Place({"AB"}, 0, "France");
  through.Place({"BC"}, 1, "Belgium");
  through.Place({"CD"}, 2, "Netherlands");
  ExpectGolden("france_belgium_netherlands", Describe(through, {"ABCD"}));
  Drawn border = RowOfSteps();
  border.network.countries = {"FR", "DE"};
  border.Place({"AB"}, 0, "France");
  border.Place({"BC", "CD"}, 1, "Germany");
  ExpectGolden("france_germany", Describe(border, {"ABCD"}));
}

// Without maneuver notes A to E stays a single step over three borders. D-E is placed without a
// region.
TEST(RouteGoldenTest, RegionsPassedAndEntered) {
  // One step through Wallonia (Belgium) and Diekirch (Luxembourg) into the Netherlands.
  Drawn drawn({"A--B--C--D--E"}, {});
  drawn.network.countries = {"FR", "BE", "LU", "NL"};
  drawn.Place({"AB"}, 0, "France", "Alsace");
  drawn.Place({"BC"}, 1, "Belgium", "Wallonia");
  drawn.Place({"CD"}, 2, "Luxembourg", "Diekirch");
  drawn.Place({"DE"}, 3, "Netherlands");
  ExpectGolden("regions", Describe(drawn, {"ABCDE"}));
}

// B-D is also Oak Ave and D-E also Elm St, so Route 9 is the one name they share. No maneuver note
// covers D, so the bend there falls inside the step begun at B.
TEST(RouteGoldenTest, ContinuationNoteNamesTheRoadFollowed) {
  // Onto Oak Ave, also Route 9; after D only Route 9 goes on.
  Drawn drawn(kCorner, kCornerNames);
  corvid::RoutileNote route_9;
  route_9.set_kind(corvid::ROUTILE_NOTE_KIND_1);
  route_9.mutable_name()->set_text("Route 9");
  drawn.AddNote({"BD", "DE"}, route_9);
  drawn.Note("ABD", {Record(0, kTurn, 2, kRight, 1)});
  ExpectGolden("continuation", Describe(drawn, {"ABDE"}));
}

// B is at column 3 and C at column 6, so their middle is column 4.5: at 0.001 degree a column,
// 0.0045 east of 8.5. Travelling east, a point to the south is on the right.
TEST(RouteGoldenTest, DestinationOnTheRight) {
  Drawn drawn({"A--B--C"}, {{"AB", "Main St"}, {"BC", "Main St"}});
  DescribeOptions options;
  // 20 m south of the middle of B-C, heading east.
  options.last_stop_location = std::make_pair(46.99982, 8.5045);
  ExpectGolden("destination_right", Describe(drawn, {"ABC"}, options));
}

// The toll begins at C, inside an unbroken step along Main St. The route never enters C-E; that
// road is there to give the junction a name.
TEST(RouteGoldenTest, TollZoneEnteredInsideAStepNamesTheCrossRoad) {
  Drawn drawn({"A--B--C--D", "      |", "      E"},
              {{"AB", "Main St"}, {"BC", "Main St"}, {"CD", "Main St"}, {"CE", "Cross St"}});
  drawn.AddNote({"CD"}, roadnet::TollNote(1));
  ExpectGolden("toll_zone", Describe(drawn, {"ABCD"}));
}

}  // namespace
}  // namespace zud
