// The response's small writers: summaries, step notices, route notices, the token envelope,
// step cues and guidance events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "offline/routing/describer/basic_phrases.h"
#include "offline/routing/describer/guidance_event_writer.h"
#include "offline/routing/describer/response_fields.h"
#include "offline/routing/describer/step_cues.h"
#include "offline/routing/describer/testing/name_rows.h"
#include "proto/routing/trip_update_token.pb.h"

namespace zud {
namespace {

using lumo_velkin::directions::Path;
using lumo_velkin::directions::Step;
using lumo_velkin::directions::Summary;

// The text is made from kind and order value, so pairs that differ do not collide in
// AddRouteNoticeUnique, and the expected texts show which notice ended up where. A pair given
// twice would be kept once.
std::vector<RouteNotice> Notices(const std::vector<std::pair<int32_t, int32_t>>& kinds) {
  std::vector<RouteNotice> notices;
  for (const auto& [kind, order] : kinds) {
    AddRouteNoticeUnique(&notices, "kind " + std::to_string(kind) + " " + std::to_string(order),
                         kind, order);
  }
  return notices;
}

std::vector<std::string> Texts(const std::vector<RouteNotice>& notices) {
  std::vector<std::string> texts;
  for (const RouteNotice& notice : notices) texts.push_back(notice.text);
  return texts;
}

TEST(RouteNoticesTest, MergesBordersAndClosuresAndOrdersByRank) {
  const Localizer english;
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> kinds;
    std::vector<std::string> texts;
  } cases[] = {
      {{{2, 1}, {2, 2}}, {"This route crosses through multiple countries."}},
      {{{2, 1}, {4, 1}, {2, 2}, {4, 2}},
       {"This route crosses through multiple countries.",
        "This route includes seasonally closed roads."}},
      // Across classes the rank decides: 5 before 1 whatever the order values.
      {{{1, 0}, {5, 9}}, {"kind 5 9", "kind 1 0"}},
      // Within a class the order value decides.
      {{{3, 9}, {1, 2}}, {"kind 1 2", "kind 3 9"}},
      // Kinds outside 1 to 10 come last; other kinds are never merged.
      {{{11, 0}, {7, 0}, {7, 1}}, {"kind 7 0", "kind 7 1", "kind 11 0"}},
  };
  // The second row has its pairs interleaved, so merging must look past direct neighbours. The two
  // survivors have classes 2 and 3, so the ranks decide: kind 2 has rank 6, kind 4 has rank 8.
  for (const Case& c : cases) {
    std::vector<RouteNotice> notices = Notices(c.kinds);
    MergeAndOrderRouteNotices(&english, &notices);
    EXPECT_EQ(Texts(notices), c.texts);
  }
}

TEST(RouteNoticesTest, SameTextIsKeptOnceAndKindOneHasNoType) {
  std::vector<RouteNotice> notices;
  AddRouteNoticeUnique(&notices, "Tolls", 7, kPathNoticeOrder);
  // Same text, other kind: dropped. Had it replaced the first notice, the type checked below would
  // be 15 instead of 2.
  AddRouteNoticeUnique(&notices, "Tolls", 3, 0);
  AddRouteNoticeUnique(&notices, "Note", 1, kPathNoticeOrder);
  ASSERT_EQ(notices.size(), 2u);
  Summary summary;
  AddRouteNotices(notices, &summary);
  ASSERT_EQ(summary.notices_size(), 2);
  EXPECT_EQ(summary.notices(0).notice_type(), 2);
  EXPECT_EQ(summary.notices(0).field_1(), 1);
  EXPECT_FALSE(summary.notices(1).has_notice_type());
  // The types of kinds 1 to 9 in turn; the kinds at both ends lie outside the type table and give
  // 0.
  const uint32_t types[] = {0, 16, 15, 4, 18, 19, 2, 17, 0};
  for (int32_t kind = 1; kind <= 9; ++kind) EXPECT_EQ(RouteNoticeType(kind), types[kind - 1]);
}

TEST(StepNoticeTest, PlainTextTypeImportanceAndSide) {
  struct Case {
    StepNote note;
    int type;
    bool important;
    int side;  // 0: none
  } cases[] = {
      {{9, false, 0, "A &amp; <b>B</b>"}, 0, false, 0},
      {{1, true, 0, "Toll road"}, 2, true, 0},
      {{15, false, 2, "right"}, 8, false, 2},
      {{15, false, 3, "none"}, 8, false, 0},
      {{16, false, 1, "later"}, 0, false, 1},
  };
  // The fourth note has value 3, which is neither left nor right, so no side is written. The last
  // note has type 16, past the end of the type table: its notice type becomes 0, yet its side is
  // still written.
  for (const Case& c : cases) {
    Step step;
    AddStepNotice(c.note, &step);
    ASSERT_EQ(step.summary().notices_size(), 1);
    const auto& notice = step.summary().notices(0);
    // Presence matters as well as the value: a note without a notice type of its own carries an
    // explicit 0.
    EXPECT_TRUE(notice.has_notice_type());
    EXPECT_EQ(notice.notice_type(), c.type) << c.note.type;
    EXPECT_EQ(notice.has_field_1(), c.important);
    EXPECT_EQ(notice.has_field_16(), c.side != 0);
    if (c.side != 0) {
      EXPECT_EQ(notice.field_16(), c.side);
    }
  }
  Step step;
  AddStepNotice({9, false, 0, "A &amp; <b>B</b>"}, &step);
  EXPECT_EQ(step.summary().notices(0).text(), "A & B");
}

TEST(SummaryTest, RoundsAndCarriesTheUnitsValue) {
  Summary summary;
  StepTotals totals;
  totals.distance = 1234.5;  // halves to even
  // 59.6 goes up to 60, which tells rounding from cutting off the fraction.
  totals.duration = 59.6;
  SetSummaryDistanceAndDuration(totals, 1, &summary);
  EXPECT_EQ(summary.distance().value(), 1234);
  EXPECT_EQ(summary.distance().units(), 1);
  EXPECT_EQ(summary.duration().value(), 60);
  Step step;
  AddTextComponent("Continue", &step);
  ASSERT_EQ(step.summary().components_size(), 1);
  EXPECT_EQ(step.summary().components(0).kind(), 2);
  EXPECT_EQ(step.summary().components(0).component_text_box().text(), "Continue");
}

TEST(TokenEnvelopeTest, NestsVersionThreeInsideTheUpdateToken) {
  corvid::TripRequeryToken::Version3 version3;
  version3.set_creation_time(1700000000);
  // A flag in a repeated message, so that the round trip covers nested content as well as the
  // plain creation time.
  version3.add_path()->set_path_flag_5(true);
  lumo_directions::TripUpdateToken update;
  // Undoes the layers from the outside in: the update token, the envelope with the version number,
  // then the payload.
  ASSERT_TRUE(update.ParseFromString(EncodeTripUpdateToken(version3)));
  corvid::EncodedTripRequeryToken encoded;
  ASSERT_TRUE(encoded.ParseFromString(update.requery_token()));
  EXPECT_EQ(encoded.version(), 3);
  corvid::TripRequeryToken::Version3 decoded;
  ASSERT_TRUE(decoded.ParseFromString(encoded.payload()));
  EXPECT_EQ(decoded.creation_time(), 1700000000);
  ASSERT_EQ(decoded.path_size(), 1);
  EXPECT_TRUE(decoded.path(0).path_flag_5());
}

// A phrase of any maneuver type with fixed side and turn type.
class IconPhrase : public StepPhrase {
 public:
  // Builds the phrase without a localizer or signs, since these tests use it for its icon and not
  // for a text of its own. The side goes into the maneuver, while type, turn type and exit wording
  // come back through the overridden methods.
  IconPhrase(uint32_t type, uint32_t side, uint32_t turn_type, bool take_exit = false)
      : StepPhrase(nullptr, SignSet()), type_(type), turn_type_(turn_type), take_exit_(take_exit) {
    maneuver.set_side(static_cast<corvid::TurnSide>(side));
  }
  uint32_t ManeuverType() const override { return type_; }
  void LongText(const RenderRequest&, std::string*) override {}
  uint32_t TurnType() const override { return turn_type_; }
  bool IsTakeExitWording() const override { return take_exit_; }

 private:
  uint32_t type_;
  uint32_t turn_type_;
  bool take_exit_;
};

TEST(GuidanceIconTest, IconsOfTheManeuvers) {
  struct Case {
    // The inputs that pick the icon, then the icon expected; -1 means that there is none.
    uint32_t type, side, turn_type;
    bool take_exit;
    int32_t exits, heading, icon;
  } cases[] = {
      {1, 3, 0, false, 0, 3, 3},   {1, 3, 0, false, 0, 0, -1},  {1, 3, 0, false, 0, 9, -1},
      {2, 3, 0, false, 0, 0, 42},  {3, 1, 0, false, 0, 0, 11},  {3, 1, 1, false, 0, 0, 9},
      {3, 1, 3, false, 0, 0, 13},  {3, 1, 4, false, 0, 0, 23},  {3, 2, 2, false, 0, 0, 12},
      {3, 2, 1, false, 0, 0, 10},  {3, 2, 3, false, 0, 0, 14},  {3, 2, 4, false, 0, 0, 24},
      {3, 3, 1, false, 0, 0, -1},  {3, 1, 5, false, 0, 0, -1},  {4, 3, 5, false, 0, 0, 37},
      {5, 1, 0, false, 0, 0, 17},  {5, 3, 0, false, 0, 0, 19},  {6, 2, 0, true, 0, 0, 39},
      {6, 3, 0, true, 0, 0, 40},   {6, 1, 0, false, 0, 0, 20},  {6, 3, 0, false, 0, 0, 22},
      {7, 2, 8, false, 0, 0, 24},  {8, 3, 7, false, 0, 0, 41},  {9, 3, 0, false, 0, 0, 26},
      {10, 3, 0, false, 0, 0, 33}, {11, 3, 0, false, 3, 0, 29}, {11, 3, 0, false, 6, 0, -1},
      {12, 3, 6, false, 0, 0, 34}, {13, 3, 0, false, 0, 0, 35}, {14, 3, 0, false, 0, 0, 36},
      {30, 3, 0, false, 0, 0, -1},
  };
  // The rows show which input counts for a type. For type 1 it is the heading: 3 gives icon 3,
  // while 0 and 9 give none. For type 3 it is side and turn type, and side 3 gives none. For type
  // 6 the exit wording also matters: with side 3 it gives 40, without it 22. For type 11 it is the
  // number of exits: 3 gives 29, 6 gives none.
  for (const Case& c : cases) {
    IconPhrase phrase(c.type, c.side, c.turn_type, c.take_exit);
    phrase.heading = static_cast<uint32_t>(c.heading);
    phrase.maneuver.set_field_7(c.exits);
    EXPECT_EQ(GuidanceIconCode(phrase), c.icon) << c.type << " " << c.side << " " << c.turn_type;
  }
}

TEST(GuidanceEventWriterTest, CountryListDecidesWhetherEventsAreWritten) {
  corvid::PDataDescriberConfig config;
  // Without a list in the config there is no limit on countries.
  EXPECT_TRUE(GuidanceEventsAllowed(config, {"CA", "US"}));
  config.set_supported_regions("US,PR,VI");
  EXPECT_TRUE(GuidanceEventsAllowed(config, {"US"}));
  // A route with no known country passes too: events are held back by a country outside the list,
  // not by the lack of one inside it.
  EXPECT_TRUE(GuidanceEventsAllowed(config, {}));
  EXPECT_FALSE(GuidanceEventsAllowed(config, {"CA", "US"}));
}

TEST(GuidanceEventWriterTest, EventsGoToTheirStepAcrossGroups) {
  Path path;
  // One step in the first group and two in the second, so step index 2 means the second step of
  // the second group: the indexes count on through the groups.
  path.add_step_group()->add_step();
  auto* second = path.add_step_group();
  second->add_step();
  second->add_step();
  IconPhrase turn(3, 2, 1);
  std::vector<PhraseRecord> records(4);
  records[0].kind = kGuidancePrepare;
  records[0].phrase = &turn;
  records[0].step_index = 2;
  records[0].distance = 300;
  records[0].time = 20;
  records[0].offset = -5;
  records[0].joined = true;
  records[0].has_text = true;
  records[0].text = "<turn/>Turn right &amp; go";
  records[1].kind = kGuidanceFollowUp;  // no icon after the maneuver
  records[1].phrase = &turn;
  records[1].step_index = 0;
  records[2].step_index = 3;  // past the last step: dropped
  // Before the first step: dropped as well.
  records[3].step_index = -1;
  WriteGuidanceEvents(records, &path);
  ASSERT_EQ(path.step_group(1).step(1).guidance_event_size(), 1);
  const auto& event = path.step_group(1).step(1).guidance_event(0);
  EXPECT_EQ(event.event_type(), 0);
  // The tag is gone and the entity has become a plain character.
  EXPECT_EQ(event.text(), "Turn right & go");
  // Type 3, side 2 and turn type 1, for which the table in GuidanceIconTest also lists 10.
  EXPECT_EQ(event.maneuver_code(), 10);
  EXPECT_EQ(event.field_4(), 300);
  EXPECT_EQ(event.field_3(), 20);
  EXPECT_EQ(event.field_2(), -5);
  EXPECT_TRUE(event.field_5());
  ASSERT_EQ(path.step_group(0).step(0).guidance_event_size(), 1);
  const auto& follow_up = path.step_group(0).step(0).guidance_event(0);
  EXPECT_EQ(follow_up.event_type(), 2);
  EXPECT_FALSE(follow_up.has_maneuver_code());
  // The record was given neither a text nor a distance, and both fields are absent from the event
  // rather than empty or zero.
  EXPECT_FALSE(follow_up.has_text());
  EXPECT_FALSE(follow_up.has_field_4());
  EXPECT_EQ(path.step_group(1).step(0).guidance_event_size(), 0);
}

TEST(StepCueWriterTest, OneCuePerNameByRole) {
  const Localizer english;
  NameRows rows;
  NameRow exit("12A", "en", kNameFlagExitNumber, "", "US");
  NameRow oak("Oak St", "en", 0, "", "US");
  // A name with an alternative passes it on as the second and the third text of its cue; the names
  // without one leave both empty.
  oak.alternative = "Oak Street";
  StraightPhrase phrase(&english, rows.Signs({{"Boston", "en", kNameFlagToward}, {"I-90", "und"}}));
  phrase.onto_roads = rows.Set({exit, oak});
  phrase.intersecting = rows.Intersection({{"Elm St"}});
  Step step;
  StepCueWriter(&english).Write(phrase, &step);
  std::vector<std::string> cues;
  for (const auto& cue : step.cue()) {
    // Flattens a cue into one line, the type first, then the texts, language and country between
    // bars, so that a mismatch shows the whole cue. Empty fields remain as neighbouring bars.
    cues.push_back(std::to_string(cue.cue_type()) + ":" + cue.text() + "|" + cue.second_text() +
                   "|" + cue.third_text() + "|" + cue.field_7() + "|" + cue.field_8());
  }
  // Signs first (toward 1, else 0), then the onto roads (an exit number 3, a name 0; the
  // alternative text also speaks), then the intersecting roads (9).
  EXPECT_EQ(cues, std::vector<std::string>({"1:Boston|||en|", "0:I-90|||und|", "3:12A|||en|US",
                                            "0:Oak St|Oak Street|Oak Street|en|US",
                                            "9:Elm St|||en|"}));
}

}  // namespace
}  // namespace zud
