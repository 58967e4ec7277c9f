// Step formation over generated tiles with maneuver notes: which records make steps, the
// phrase class of each step, the departure's heading and toward roads, and the parts of a
// route between its stops.
#include "offline/routing/describer/step_formation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "offline/routing/describer/basic_phrases.h"
#include "offline/routing/describer/circle_phrases.h"
#include "offline/routing/describer/junction_phrases.h"
#include "offline/routing/describer/path_describer.h"
#include "offline/routing/describer/path_segments.h"
#include "offline/routing/describer/ramp_phrases.h"
#include "offline/routing/describer/testing/phrase_markup.h"
#include "offline/routing/describer/testing/route_fixture.h"
#include "offline/routing/describer/travel_phrases.h"

namespace zud {
namespace {

using roadnet::RoadNetwork;

// Tests fill this by position, so the order of the fields is part of its use: {kKindTurn, 2, 2, 0,
// 1} is a turn of severity 2 to side 2 at position 0, onto offset 1. Moving a field would silently
// change what such rows mean.
struct Record {
  int kind;
  int severity = 0;
  int side = 3;
  int position = 0;  // field 1
  int onto = 0;      // field 13
  bool name_change = false;
  int keep_rule = 1;  // field 14
  uint32_t flags = 0;  // field 15
  // Border probe offsets (fields 11 and 12); kNoProbe for none.
  int probe_a = kNoProbe;
  int probe_b = kNoProbe;
  // Far away from the offsets in use. The border test probes at -5, so a small negative number
  // could not mark a missing probe.
  static constexpr int kNoProbe = -1000;
};

corvid::ManeuverAttributes Attributes(const Record& r) {
  corvid::ManeuverAttributes a;
  a.set_field_1(r.position);
  a.set_maneuver(static_cast<corvid::StepManeuver>(r.kind));
  a.set_turn_kind(static_cast<corvid::TurnKind>(r.severity));
  a.set_side(static_cast<corvid::TurnSide>(r.side));
  a.set_name_change(r.name_change);
  a.set_field_13(r.onto);
  a.set_name_change_kind(static_cast<corvid::NameChangeKind>(r.keep_rule));
  a.set_maneuver_flags(r.flags);
  // Offset 0 is a valid probe, so a missing one leaves the field unset instead of storing a
  // number.
  if (r.probe_a != Record::kNoProbe) a.set_field_11(r.probe_a);
  if (r.probe_b != Record::kNoProbe) a.set_field_12(r.probe_b);
  return a;
}

//   A---B---C---E        A-B "Main St", B-C "Main St", C-E "Oak St"
//       |   |            B-D unnamed, D-F "Elm St", C-F "Pine St"
//       D---F
class StepFormationTest : public ::testing::Test {
 protected:
  StepFormationTest()
      : network_(roadnet::ParseAsciiMap({"A---B---C---E", "    |   |    ", "    D---F    "}, 100,
                                        &at_)) {
    Name('A', 'B', "Main St");
    Name('B', 'C', "Main St");
    Name('C', 'E', "Oak St");
    Name('D', 'F', "Elm St");
    Name('C', 'F', "Pine St");
  }

  // Road r has two directed segments: 2r in its stored direction and 2r + 1 against it, so road 3
  // gives 6 or 7 depending on the order of the letters. A pair without a road fails the test and
  // returns -1.
  int Id(char from, char to) const {
    for (size_t r = 0; r < network_.roads.size(); ++r) {
      const roadnet::Road& road = network_.roads[r];
      if (road.from == at_.at(from) && road.to == at_.at(to)) return static_cast<int>(2 * r);
      if (road.to == at_.at(from) && road.from == at_.at(to)) return static_cast<int>(2 * r + 1);
    }
    ADD_FAILURE() << from << to;
    return -1;
  }
  // Halving the id drops the direction, so either order of the letters reaches the same road, and
  // a name or note set on it belongs to the road rather than to one direction.
  roadnet::Road& RoadOf(char from, char to) { return network_.roads[static_cast<size_t>(Id(from, to) / 2)]; }
  void Name(char from, char to, const std::string& name) { RoadOf(from, to).name = name; }
  // A maneuver note on segment from-to whose pattern goes on over `path` (letters).
  void Note(char from, char to, const std::string& path, const std::vector<Record>& records) {
    // The first segment goes into the note itself and only the later ones into its path. Note('A',
    // 'B', "CE") therefore has a pattern of three segments, A-B, B-C and C-E, and offsets in its
    // records count from A-B as 0.
    roadnet::ManeuverNote note{Id(from, to), {}, {}};
    char last = to;
    for (char next : path) {
      note.path.push_back(Id(last, next));
      last = next;
    }
    for (const Record& r : records) note.attributes.push_back(Attributes(r));
    network_.maneuvers.push_back(note);
  }
  // The segments along the letters.
  std::vector<int> Route(const std::string& letters) const {
    std::vector<int> ids;
    // Written with k + 1 so that an empty string gives no segments; size() - 1 would wrap around
    // there.
    for (size_t k = 0; k + 1 < letters.size(); ++k) ids.push_back(Id(letters[k], letters[k + 1]));
    return ids;
  }
  std::unique_ptr<DescribedPath> Describe(const std::string& letters) {
    // Builds the fixture from network_ as it stands, so names, notes and countries have to be set
    // before the call. It also replaces the fixture behind an earlier result, which tests
    // therefore finish reading before they call again.
    fixture_ = std::make_unique<RouteFixture>(network_);
    // Kept in a member because the described path is given its address.
    dataset_ = ScaledDataset(10);
    return std::make_unique<DescribedPath>(fixture_->Path(Route(letters)), &dataset_);
  }

  // Declared before network_, whose initializer fills this map through its address. Members are
  // constructed in declaration order, so swapping the two would write to a map that does not exist
  // yet.
  std::map<char, int> at_;
  RoadNetwork network_;
  std::unique_ptr<RouteFixture> fixture_;
  corvid::RoutileDatasetMetadata dataset_;
};

TEST_F(StepFormationTest, WithoutManeuverNotesOneDepartureCoversThePath) {
  auto described = Describe("ABCE");
  const auto& plans = described->describer->plans();
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0]->first_segment, 0);
  // The end is exclusive: segments 0, 1 and 2 are the whole route.
  EXPECT_EQ(plans[0]->end_segment, 3);
  ASSERT_EQ(described->describer->phrases().size(), 1u);
  StepPhrase& departure = *described->describer->phrases()[0];
  EXPECT_EQ(departure.ManeuverType(), kManeuverDepart);
  // Due east from A.
  EXPECT_EQ(departure.heading, 3u);
  // With a single plan, the totals of the part and of the departure phrase have to equal those of
  // the plan.
  EXPECT_EQ(described->describer->part_totals().distance, plans[0]->totals.distance);
  EXPECT_DOUBLE_EQ(departure.distance, plans[0]->totals.distance);
}

TEST_F(StepFormationTest, LongestMatchingNoteAndFirstRecordPerPosition) {
  // Matches with two segments but loses to the three-segment note below. The order in which the
  // cursor yields them does not matter: a longer match clears what was gathered, and a shorter one
  // is skipped after it.
  Note('A', 'B', "C", {{kKindTurn, 1, 1, 0, 1}});
  // Given out of position order, with two records at position 0 that differ in severity, to
  // exercise both the sorting and the choice of one per position.
  Note('A', 'B', "CE", {{kKindTurn, 3, 1, 1, 2}, {kKindTurn, 2, 2, 0, 0}, {kKindTurn, 1, 2, 0, 0}});
  // Its pattern turns to D: not on the route.
  Note('A', 'B', "DF", {{kKindTurn, 2, 2, 0, 1}, {kKindTurn, 2, 2, 1, 1}, {kKindTurn, 2, 2, 2, 2}});
  // Makes the path directly instead of through Describe, because FindManeuvers is called on its
  // own here.
  fixture_ = std::make_unique<RouteFixture>(network_);
  ExpandedPath path = fixture_->Path(Route("ABCE"));
  const ManeuverSet found = FindManeuvers(path, 0);
  EXPECT_EQ(found.base, 0);
  EXPECT_EQ(found.pattern_length, 3);
  ASSERT_EQ(found.records.size(), 2u);
  // Sorted by position; of the two at position 0 the first gathered stays, its missing onto
  // offset set to the pattern's end.
  EXPECT_EQ(found.records[0].field_1(), 0);
  EXPECT_EQ(static_cast<int>(found.records[0].turn_kind()), 2);
  // The record came with offset 0, which counts as missing, and the pattern has three segments: 3
  // - 1 = 2.
  EXPECT_EQ(found.records[0].field_13(), 2);
  EXPECT_EQ(found.records[1].field_1(), 1);
  // Notes belong to the segment they start on. B-C lies within two of the patterns, but no note
  // starts there.
  EXPECT_TRUE(FindManeuvers(path, 1).records.empty());
}

// Each case puts one record on a note over A-B, B-D and D-F and drives just that route. Two plans
// mean that the record made a step after the departure, one plan that it was passed over. B-D is
// unnamed and D-F is Elm St, which is why the two merge cases end in different phrases. Position 7
// and the offsets 9 and -3 fall outside the three segments.
TEST_F(StepFormationTest, PhraseClassOfEachKind) {
  const struct Case {
    const char* label;
    Record record;
    size_t plans;
    const std::type_info* phrase;  // of the second plan
    uint32_t maneuver_type;
  } cases[] = {
      {"turn", {kKindTurn, 2, 2, 0, 1}, 2, &typeid(TurnPhrase), 3},
      {"turn of severity 4 keeps", {kKindTurn, 4, 2, 0, 1}, 2, &typeid(KeepPhrase), 3},
      {"turn of severity 5 is no step", {kKindTurn, 5, 2, 0, 1}, 1, nullptr, 0},
      {"U-turn", {kKindUTurn, 0, 3, 0, 1}, 2, &typeid(UTurnPhrase), 4},
      {"U-turn of severity 1 ignored", {kKindUTurn, 1, 3, 0, 1}, 1, nullptr, 0},
      {"on-ramp", {kKindOnRamp, 1, 2, 0, 1}, 2, &typeid(OnRampPhrase), 5},
      {"off-ramp", {kKindOffRamp, 1, 2, 0, 1}, 2, &typeid(OffRampPhrase), 6},
      {"interchange", {kKindOffRamp, 1, 2, 0, 1, false, 1, kManeuverInterchange}, 2,
       &typeid(InterchangePhrase), 6},
      {"fork", {kKindFork, 0, 2, 0, 1}, 2, &typeid(KeepPhrase), 7},
      {"fork with a severity", {kKindFork, 1, 2, 0, 1}, 1, nullptr, 0},
      {"merge onto an unnamed road", {kKindMerge, 0, 2, 0, 1}, 2, &typeid(StraightPhrase), 12},
      {"merge onto a named road", {kKindMerge, 0, 2, 1, 2}, 2, &typeid(MergePhrase), 8},
      {"enter circle", {kKindEnterCircle, 0, 3, 0, 1}, 2, &typeid(EnterTrafficCirclePhrase), 9},
      {"enter circle with a side", {kKindEnterCircle, 0, 2, 0, 1}, 1, nullptr, 0},
      {"exit circle", {kKindExitCircle, 0, 2, 0, 1}, 2, &typeid(ExitTrafficCirclePhrase), 10},
      {"circle", {kKindCircle, 2, 2, 0, 1}, 2, &typeid(TrafficCirclePhrase), 11},
      {"straight", {kKindStraight, 0, 3, 0, 1}, 2, &typeid(StraightPhrase), 12},
      {"ferry", {kKindFerry, 0, 3, 0, 1}, 2, &typeid(FerryPhrase), 13},
      {"train", {kKindTrain, 0, 3, 0, 1}, 2, &typeid(FerryPhrase), 14},
      {"unknown kind", {15, 0, 3, 0, 1}, 2, &typeid(StraightPhrase), 12},
      {"kind 0 is no step", {0, 0, 3, 0, 1}, 1, nullptr, 0},
      {"name change", {kKindTurn, 2, 2, 0, 1, true, 3}, 2, &typeid(NameChangePhrase), 2},
      {"optional without keep rule is no step", {kKindTurn, 2, 2, 0, 1, true, 1}, 1, nullptr, 0},
      {"maneuver past the path", {kKindTurn, 2, 2, 7, 1}, 1, nullptr, 0},
      {"onto segment past the path", {kKindTurn, 2, 2, 0, 9}, 1, nullptr, 0},
      {"onto segment before the path", {kKindTurn, 2, 2, 0, -3}, 1, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Notes pile up in the network. One left from the previous case would match with the same
    // length, and its record could win the shared position.
    network_.maneuvers.clear();
    Note('A', 'B', "DF", {c.record});
    auto described = Describe("ABDF");
    const auto& plans = described->describer->plans();
    ASSERT_EQ(plans.size(), c.plans);
    ASSERT_EQ(described->describer->phrases().size(), c.plans);
    // Without a second plan there is no second phrase to look at.
    if (c.phrase == nullptr) continue;
    StepPhrase& phrase = *described->describer->phrases()[1];
    // Compares the dynamic type exactly, so a class derived from the expected one would not pass.
    EXPECT_EQ(typeid(phrase), *c.phrase);
    EXPECT_EQ(phrase.ManeuverType(), c.maneuver_type);
    const int32_t m = c.record.position;
    // A step begins on the segment after its maneuver, and the plan before it ends there
    // exclusively, so the two meet without gap or overlap. For a maneuver at position 1, the first
    // plan has segments 0 and 1 and the second starts at 2.
    EXPECT_EQ(plans[1]->first_segment, m + 1);
    EXPECT_EQ(plans[0]->end_segment, m + 1);
    EXPECT_EQ(plans[1]->drafts[0]->maneuver_segment, m);
    // The note starts on path segment 0, so offsets in the record and indexes on the path are the
    // same numbers.
    EXPECT_EQ(plans[1]->drafts[0]->onto_segment, c.record.onto);
  }
}

TEST_F(StepFormationTest, TurnOntoAnUnnamedRoadLooksAheadForNames) {
  Note('A', 'B', "D", {{kKindTurn, 2, 2, 0, 1}});
  // Starts on B-D, path segment 1, so its position 0 means segment 1 and its onto offset 1 means
  // segment 2, which is D-F.
  Note('B', 'D', "F", {{kKindTurn, 2, 1, 0, 1}});
  auto described = Describe("ABDF");
  ASSERT_EQ(described->describer->plans().size(), 3u);
  auto& turn = static_cast<TurnPhrase&>(*described->describer->phrases()[1]);
  // Asserted before the members are read, since the static_cast above does not check the type.
  ASSERT_EQ(typeid(turn), typeid(TurnPhrase));
  // The turn leads onto unnamed B-D, so the name comes from the next turn, whose onto road D-F is
  // close enough ahead.
  ASSERT_EQ(turn.toward_roads.names().size(), 1u);
  EXPECT_EQ((*turn.toward_roads.names().begin())->text(), "Elm St");
  const std::string markup = PhraseMarkup(turn, 0);
  EXPECT_NE(markup.find("Turn <turn side='RIGHT'>right</turn>"), std::string::npos) << markup;
  EXPECT_NE(markup.find("Elm St"), std::string::npos) << markup;
  // The second turn names its road.
  auto& second = static_cast<TurnPhrase&>(*described->describer->phrases()[2]);
  ASSERT_EQ(second.onto_roads.names().size(), 1u);
  EXPECT_EQ((*second.onto_roads.names().begin())->text(), "Elm St");
  // Each step has the time and length of its own segments.
  const auto& plans = described->describer->plans();
  // The last plan consists of D-F alone.
  EXPECT_NEAR(plans[2]->totals.distance, fixture_->Segment(Id('D', 'F')).GetLengthMeters(), 1e-3);
  // The turn onto D-F (cost 1) counts for the step it begins.
  EXPECT_DOUBLE_EQ(plans[2]->totals.duration, 4.1);
}

// The merge record carries kManeuverSameStep and hangs on the turn before it, so the two are taken
// or left together.
TEST_F(StepFormationTest, KeepRuleTwoTakesTheRecordOnlyOntoAnotherRoad) {
  const std::vector<Record> records = {
      {kKindTurn, 1, 2, 0, 1, true, 2},
      {kKindMerge, 0, 3, 1, 2, false, 1, kManeuverSameStep},
  };
  Note('A', 'B', "CE", records);
  // Onto B-C, which has the name followed so far: skipped with the record of its step.
  auto same = Describe("ABCE");
  EXPECT_EQ(same->describer->plans().size(), 1u);

  // The note stays as it is; only the road name changes, so B-C no longer continues Main St.
  Name('B', 'C', "Station Rd");
  auto other = Describe("ABCE");
  const auto& plans = other->describer->plans();
  ASSERT_EQ(plans.size(), 2u);
  // The merge becomes a second draft of the turn's plan, not a plan of its own.
  ASSERT_EQ(plans[1]->drafts.size(), 2u);
  EXPECT_EQ(plans[1]->drafts[1]->maneuver_segment, 1);
  EXPECT_EQ(plans[1]->drafts[1]->onto_segment, 2);
}

// The probes are path offsets whose border names are compared. A-B has France, B-C and C-E have
// Belgium, so 0 and 1 differ and keep the record, while 1 and 2 agree and do not. The sides are
// not symmetric: a first probe off the path still keeps the record, a second one off the path does
// not.
TEST_F(StepFormationTest, BorderProbeKeepsAnOptionalRecordAtABorder) {
  auto border = [](const std::string& country) {
    corvid::RoutileNote note;
    note.set_kind(corvid::ROUTILE_NOTE_KIND_3);
    note.mutable_border_location_name()->add_name()->set_text(country);
    return note;
  };
  RoadOf('A', 'B').notes = {border("France")};
  RoadOf('B', 'C').notes = {border("Belgium")};
  RoadOf('C', 'E').notes = {border("Belgium")};
  const struct {
    const char* label;
    int probe_a, probe_b;
    size_t plans;
  } cases[] = {
      {"names differ", 0, 1, 2},
      {"same names", 1, 2, 1},
      {"second probe outside the path", 0, 9, 1},
      {"first probe outside the path", -5, 1, 2},
      {"no probe", Record::kNoProbe, Record::kNoProbe, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    network_.maneuvers.clear();
    // A name change with keep rule 1 makes no step by itself, so a second plan can only come from
    // the probes.
    Record optional{kKindTurn, 2, 2, 0, 1, true, 1};
    optional.probe_a = c.probe_a;
    optional.probe_b = c.probe_b;
    Note('A', 'B', "CE", {optional});
    auto described = Describe("ABCE");
    EXPECT_EQ(described->describer->plans().size(), c.plans);
  }
}

TEST_F(StepFormationTest, TrafficCircleExitAngleAndTheRoadAfterIt) {
  Note('A', 'B', "C", {{kKindCircle, 2, 2, 0, 1}});
  auto described = Describe("ABCE");
  ASSERT_EQ(described->describer->phrases().size(), 2u);
  auto& circle = static_cast<TrafficCirclePhrase&>(*described->describer->phrases()[1]);
  ASSERT_EQ(typeid(circle), typeid(TrafficCirclePhrase));
  // Traffic keeps right (the default country flag), side 2 at severity 2.
  EXPECT_TRUE(circle.keeps_right);
  EXPECT_EQ(circle.exit_angle, 90);
  EXPECT_TRUE(circle.angle_mode);
  // The exit road is B-C. It is listed although it has the same name as the approach A-B.
  ASSERT_EQ(circle.exit_roads.names().size(), 1u);
  EXPECT_EQ((*circle.exit_roads.names().begin())->text(), "Main St");
}

// The optional merge record adds a second draft to the step, so one table covers the side, the
// wording and the road after the ramp. Flag 4 on that record stops it from counting as a merge,
// but its draft still leads onto D-F, and the target road is found all the same.
TEST_F(StepFormationTest, RampAndKeepFlagsFromThePlanAndTheCountry) {
  const struct Case {
    const char* label;
    Record record;
    uint32_t merge_flags;  // field 15 of a merge record of the same step; 0 for none
    std::string country;
    bool merges, no_side, junction_style;
  } cases[] = {
      {"exit on the traffic side", {kKindOffRamp, 1, 2, 0, 1}, 0, "US", false, true, false},
      {"exit on the other side", {kKindOffRamp, 1, 1, 0, 1}, 0, "US", false, false, false},
      {"exit in junction style", {kKindOffRamp, 1, 2, 0, 1}, 0, "GB", false, true, true},
      {"exit that merges", {kKindOffRamp, 1, 2, 0, 1}, kManeuverSameStep, "IE", true, true, true},
      {"merge flagged 4 does not count", {kKindOffRamp, 1, 2, 0, 1},
       kManeuverSameStep | kManeuverFlag4, "US", false, true, false},
      {"ramp with a turn keeps its side", {kKindOnRamp, 1, 2, 0, 1}, kManeuverSameStep, "US", true,
       false, false},
      {"ramp without a turn", {kKindOnRamp, 0, 2, 0, 1}, 0, "US", false, true, false},
      {"fork that merges", {kKindFork, 0, 2, 0, 1}, kManeuverSameStep, "US", true, false, false},
  };
  corvid::RoutileNote ramp;
  ramp.set_kind(static_cast<corvid::RoutileNoteKind>(kNoteKind17));
  // Marks B-D as a road to look past when the target of the ramp is chosen.
  RoadOf('B', 'D').notes = {ramp};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    network_.maneuvers.clear();
    network_.countries = {c.country};
    std::vector<Record> records = {c.record};
    // Position 1 and offset 2 lead from B-D onto D-F, the only road on this route past the ramp
    // that has a name.
    if (c.merge_flags != 0) records.push_back({kKindMerge, 0, 3, 1, 2, false, 1, c.merge_flags});
    Note('A', 'B', "DF", records);
    auto described = Describe("ABDF");
    ASSERT_EQ(described->describer->phrases().size(), 2u);
    StepPhrase& phrase = *described->describer->phrases()[1];
    // Handled before the cast below, because a fork gives a KeepPhrase, which is read through its
    // own type.
    if (c.record.kind == kKindFork) {
      auto& keep = static_cast<KeepPhrase&>(phrase);
      EXPECT_TRUE(keep.fork);
      EXPECT_EQ(keep.merge, c.merges);
      continue;
    }
    auto& exit = static_cast<ExitPhraseBase&>(phrase);
    EXPECT_EQ(exit.no_side, c.no_side);
    EXPECT_EQ(exit.junction_style, c.junction_style);
    // The road after the ramp (B-D has a note of kind 17): D-F when a later draft leads onto
    // it, else the ramp's own (unnamed) road.
    if (c.merge_flags != 0) {
      ASSERT_EQ(exit.target_roads.names().size(), 1u);
      EXPECT_EQ((*exit.target_roads.names().begin())->text(), "Elm St");
    } else {
      EXPECT_TRUE(exit.target_roads.names().empty());
    }
    // Off-ramps report a merge through their wording flag, on-ramps through the merge flag.
    if (c.record.kind == kKindOffRamp) {
      EXPECT_EQ(static_cast<OffRampPhrase&>(phrase).take_exit_wording, c.merges);
    } else {
      EXPECT_EQ(exit.merge, c.merges);
    }
  }
}

TEST_F(StepFormationTest, TrafficCircleWhereTrafficKeepsLeft) {
  network_.countries = {"GB"};
  network_.left_hand_traffic = {0};
  Note('A', 'B', "C", {{kKindCircle, 2, 2, 0, 1}});
  auto described = Describe("ABCE");
  auto& circle = static_cast<TrafficCirclePhrase&>(*described->describer->phrases()[1]);
  EXPECT_FALSE(circle.keeps_right);
  // Side and severity are those of the keep-right test, where the angle is 90; with traffic on the
  // left it is mirrored to 360 - 90 = 270.
  EXPECT_EQ(circle.exit_angle, 270);
}

TEST_F(StepFormationTest, DepartureHeadingNorthAndTowardTheCrossRoad) {
  // Runs up the drawing from D to B before it turns east, so the heading has to come from the
  // first segment and not from the route as a whole.
  auto described = Describe("DBC");
  StepPhrase& departure = *described->describer->phrases()[0];
  EXPECT_EQ(departure.heading, 1u);
  auto& depart = static_cast<DepartPhrase&>(departure);
  EXPECT_TRUE(depart.heading_known);
}

// The flagged drafts are the last of the first plan and the first of the second, so a search from
// {0, 0} has to pass over both and cross from one plan into the next.
TEST(StepCursorTest, NextDraftWithoutFeature17AndCountryFlags) {
  StepPlans plans;
  for (int p = 0; p < 2; ++p) {
    plans.push_back(std::make_unique<StepPlan>());
    for (int d = 0; d < 2; ++d) plans.back()->drafts.push_back(std::make_unique<ManeuverDraft>());
  }
  plans[0]->drafts[1]->onto_has_note_17 = true;
  plans[1]->drafts[0]->onto_has_note_17 = true;
  const DraftCursor end = EndCursor(plans);
  EXPECT_EQ(NextDraftWithoutFeature17(plans, {0, 0}, end), (DraftCursor{1, 1}));
  // The start itself is not examined: {1, 1} has no flag, yet the result is the end.
  EXPECT_EQ(NextDraftWithoutFeature17(plans, {1, 1}, end), end);
  EXPECT_EQ(NextDraftWithoutFeature17(plans, {0, 0}, DraftCursor{1, 1}), (DraftCursor{1, 1}));
  EXPECT_EQ(NextCursor(plans, {0, 1}), (DraftCursor{1, 0}));
  ExpandedPath empty;
  plans[1]->drafts[0]->maneuver_segment = 4;
  // No segment index lies on an empty path, so plans 0 and 1 both fall back to true; plan 5 does
  // so because it does not exist.
  EXPECT_TRUE(CountryFlagOfPathSegment(plans, empty, 0));
  EXPECT_TRUE(CountryFlagOfPathSegment(plans, empty, 1));
  EXPECT_TRUE(CountryFlagOfPathSegment(plans, empty, 5));
}

// Follows one list through an empty leg, two legs joined without a stop, a stop with an address
// and a stop without one. The calls build on each other, so their order matters.
TEST(PathSegmentListTest, LegsBecomePartsBetweenStops) {
  auto leg = [](std::vector<RoadSegmentId> ids, double from, double to) {
    SearchLegResult result;
    result.path = std::move(ids);
    result.source_fraction = from;
    result.destination_fraction = to;
    return result;
  };
  lumo_velkin::directions::WaypointResult stop;
  stop.mutable_location()->mutable_address()->add_lines("Bahnhofstrasse 1");
  lumo_velkin::directions::WaypointResult plain;

  PathSegmentList list;
  // A leg without segments opens no part: the list still counts as finished and stays empty.
  list.AppendLeg(leg({}, 0.1, 0.2));
  EXPECT_TRUE(list.finished());
  EXPECT_TRUE(list.segments().empty());

  list.AppendLeg(leg({1, 2, 3}, 0.25, 0.5));
  EXPECT_FALSE(list.finished());
  // Continuing without a stop: the shared first segment is dropped.
  list.AppendLeg(leg({3, 4}, 0.5, 0.75));
  EXPECT_TRUE(list.FinishPath(stop));
  list.AppendLeg(leg({4, 5}, 0.75, 0.9));
  EXPECT_TRUE(list.FinishPath(plain));
  ASSERT_EQ(list.segments().size(), 2u);
  // The legs {1, 2, 3} and {3, 4} join to 1, 2, 3, 4. The start fraction is the first leg's 0.25
  // and the end fraction the last leg's 0.75; the 0.5 where they met is gone.
  EXPECT_EQ(list.segments()[0].segment_ids, (std::vector<RoadSegmentId>{1, 2, 3, 4}));
  EXPECT_EQ(list.segments()[0].start_fraction, 0.25);
  EXPECT_EQ(list.segments()[0].end_fraction, 0.75);
  ASSERT_NE(list.segments()[0].destination, nullptr);
  EXPECT_EQ(list.segments()[0].destination->lines(0), "Bahnhofstrasse 1");
  // After a stop the shared segment is kept: the stop lies at 0.75 of segment 4, so one part ends
  // on it and the next begins on it.
  EXPECT_EQ(list.segments()[1].segment_ids, (std::vector<RoadSegmentId>{4, 5}));
  // The second stop has no address, so its part has no destination.
  EXPECT_EQ(list.segments()[1].destination, nullptr);
  EXPECT_TRUE(list.finished());
}

}  // namespace
}  // namespace zud
