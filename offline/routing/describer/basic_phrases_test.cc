/*
 * Checks the wording of the basic phrases by filling a phrase's fields, rendering it and comparing
 * the markup with the expected string. Most tests are tables whose labels carry the expected
 * message number, so a failure points at the message that was chosen. The fixture supplies an
 * English localizer, a builder for road and intersection sets, and phrases with a fixed distance.
 * Later tests cover the second line, base class defaults, signposts and notes, name references,
 * and a catalog that reorders arguments.
 */
#include "offline/routing/describer/basic_phrases.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/name_rows.h"
#include "offline/routing/describer/testing/phrase_markup.h"
#include "offline/routing/describer/testing/test_catalogs.h"

namespace zud {
namespace {

// Expected markup of the names used throughout. Each lang value has to match the language given
// when the set is built: Bern is built with "de", the streets with none, which comes out as "en".
const std::string kMain = "<roadlist><road lang='en'>Main St</road></roadlist>";
const std::string kOak = "<roadlist><road lang='en'>Oak St</road></roadlist>";
const std::string kBern = "<roadlist><road lang='de'>Bern</road></roadlist>";
const std::string kElm = "<intersectionlist><intersection lang='en'>Elm St</intersection>"
                         "</intersectionlist>";
// The id is the landmark_id pair {1, 2} written as two hexadecimal numbers with a colon between
// them.
const std::string kChurch = "<landmark id='0x1:0x2'>the church</landmark>";

class PhraseTest : public ::testing::Test {
 protected:
  // The full markup of the long (form 0) or short (form 1) sentence.
  static std::string Markup(StepPhrase& phrase, uint32_t form) {
    return PhraseMarkup(phrase, form);
  }
  static std::string Step(const std::string& maneuver, const std::string& body) {
    return ExpectedStep(maneuver, body);
  }
  template <typename T>
  std::unique_ptr<T> Make() {
    // The empty SignSet keeps signposts out of the markup, and the distance of 100 produces the
    // meters='100' that the expected steps contain.
    auto phrase = std::make_unique<T>(&english_, SignSet());
    phrase->distance = 100.0;
    return phrase;
  }
  // Takes plain integers so that cases can also pass values without a sentence, such as severity 0
  // or 5 and side 3. The maneuver is set to a turn even for name changes, because their turning
  // wording requires it.
  void SetTurn(StepPhrase* phrase, int severity, int side) {
    phrase->maneuver.set_maneuver(corvid::STEP_MANEUVER_TURN);
    phrase->maneuver.set_turn_kind(static_cast<corvid::TurnKind>(severity));
    phrase->maneuver.set_side(static_cast<corvid::TurnSide>(side));
  }

  Localizer english_;
  NameRows rows_;
};

// Each case renders one phrase in both forms. The pairs differ where the short form drops an onto
// or toward part.
TEST_F(PhraseTest, TurnSentences) {
  struct Case {
    const char* label;
    int severity;
    int side;
    std::function<void(TurnPhrase*)> fill;
    std::string long_text;
    std::string short_text;
  };
  const std::string left = "Turn <turn side='LEFT'>left</turn>";
  const std::string right = "Turn <turn side='RIGHT'>right</turn>";
  const std::string slight_left = "Slight <turn side='LEFT' type='SLIGHT'>left</turn>";
  const std::string slight_right = "Slight <turn side='RIGHT' type='SLIGHT'>right</turn>";
  const std::string sharp_left = "Sharp <turn side='LEFT' type='SHARP'>left</turn>";
  const std::string sharp_right = "Sharp <turn side='RIGHT' type='SHARP'>right</turn>";
  auto onto = [this](TurnPhrase* p) { p->onto_roads = rows_.Set({{"Main St"}}); };
  auto at = [this](TurnPhrase* p) { p->intersecting = rows_.Intersection({{"Elm St"}}); };
  auto cross = [this](TurnPhrase* p) { p->cross_roads = rows_.Set({{"Oak St"}}); };
  auto toward = [this](TurnPhrase* p) { p->toward_roads = rows_.Set({{"Bern", "de"}}); };
  // Sets no intersection, so the place text in these cases can come only from the landmark.
  auto church = [](TurnPhrase* p) {
    p->landmark_name = "the church";
    p->landmark_id = {1, 2};
  };
  // Runs several fill steps on one phrase. The vector is captured by value because the returned
  // function is called long after the argument list is gone.
  auto all = [](std::vector<std::function<void(TurnPhrase*)>> parts) {
    return [parts](TurnPhrase* p) {
      for (const auto& part : parts) part(p);
    };
  };
  auto none = [](TurnPhrase*) {};
  // Severity 4 to the right lands in column 1 and takes 11809, the same message as severity 1. The
  // three cases without a column have an onto road on purpose: they show that the sentence stays
  // empty even though an argument is present.
  const std::vector<Case> cases = {
      {"plain left", 2, 1, none, left, left},
      {"plain right", 2, 2, none, right, right},
      {"slight", 1, 1, none, slight_left, slight_left},
      {"severity 4 worded as 1", 4, 2, none, slight_right, slight_right},
      {"sharp", 3, 1, none, sharp_left, sharp_left},
      {"sharp right", 3, 2, none, sharp_right, sharp_right},
      {"severity 0", 0, 1, all({onto}), "", ""},
      {"severity 5", 5, 1, all({onto}), "", ""},
      {"side 3", 2, 3, all({onto}), "", ""},
      {"onto 12838", 2, 1, all({onto}), left + " onto " + kMain, left + " onto " + kMain},
      {"stay 11811", 2, 1,
       [this](TurnPhrase* p) {
         // Two separately built sets with the same name count as the same road, which selects the
         // stay row: column 2 gives 11811.
         p->from_roads = rows_.Set({{"Main St"}});
         p->onto_roads = rows_.Set({{"Main St"}});
       },
       left + " to stay on " + kMain, left + " to stay on " + kMain},
      {"cross 11810 with landmark position 1 and no AT", 2, 1,
       [&](TurnPhrase* p) {
         // Position 1 must not lead to the "before" wording here, since there is no landmark or
         // intersection to name. The cross row is used instead.
         cross(p);
         p->landmark_position = 1;
       },
       left + " at " + kOak, left + " at " + kOak},
      {"toward 11818", 2, 2, all({toward}), right + " toward " + kBern, right},
      {"at+onto 12487, short 12489", 2, 2, all({at, onto}), right + " at " + kElm + " onto " + kMain,
       right + " at " + kElm},
      {"at+toward 12476", 2, 1, all({at, toward}), left + " at " + kElm + " toward " + kBern,
       left + " at " + kElm},
      {"at 12453", 1, 1, all({at}), slight_left + " at " + kElm, slight_left + " at " + kElm},
      {"before 13444", 2, 1,
       [&](TurnPhrase* p) {
         church(p);
         p->landmark_position = 1;
       },
       left + " before " + kChurch, left + " before " + kChurch},
      {"after 13465", 3, 2,
       [&](TurnPhrase* p) {
         // The onto road is filled but must not show up in either text, as the "after" message has
         // one argument only. Severity 3 to the right is column 5, hence 13465.
         church(p);
         p->landmark_position = 2;
         onto(p);
       },
       sharp_right + " after " + kChurch, sharp_right + " after " + kChurch},
      {"landmark as AT with onto", 2, 2, all({church, onto}),
       right + " at " + kChurch + " onto " + kMain, right + " at " + kChurch},
      {"onto before cross and toward", 2, 1, all({onto, cross, toward}), left + " onto " + kMain,
       left + " onto " + kMain},
      {"cross before toward", 2, 1, all({cross, toward}), left + " at " + kOak,
       left + " at " + kOak},
  };
  for (const Case& c : cases) {
    auto phrase = Make<TurnPhrase>();
    SetTurn(phrase.get(), c.severity, c.side);
    c.fill(phrase.get());
    // An empty sentence still yields a step element, so the cases without a message compare
    // against an empty body.
    EXPECT_EQ(Markup(*phrase, 0), Step("TURN", c.long_text)) << c.label;
    EXPECT_EQ(Markup(*phrase, 1), Step("TURN", c.short_text)) << c.label;
  }
}

// All three kinds of names are present, so this pins down which part moves: toward goes below,
// while the intersection and the onto road stay in the sentence as 12475.
TEST_F(PhraseTest, TurnTowardOnTheSecondLineNeverInTheSentence) {
  auto phrase = Make<TurnPhrase>();
  SetTurn(phrase.get(), 2, 1);
  phrase->multiline = true;
  phrase->toward_roads = rows_.Set({{"Bern", "de"}});
  phrase->onto_roads = rows_.Set({{"Main St"}});
  phrase->intersecting = rows_.Intersection({{"Elm St"}});
  // Must follow the assignments above, because it decides from the roads and intersections already
  // stored.
  phrase->PrepareMultiline();
  EXPECT_TRUE(phrase->toward_on_second_line);
  EXPECT_FALSE(phrase->onto_on_second_line);
  const std::string left = "Turn <turn side='LEFT'>left</turn>";
  EXPECT_EQ(Markup(*phrase, 0),
            "<step maneuver='TURN' meters='100' style='multiline'>" + left + " at " + kElm +
                " onto " + kMain + " <sub>toward " + kBern + "</sub></step>");
  // Without toward roads the onto roads move down instead (the turn has intersecting roads).
  auto onto = Make<TurnPhrase>();
  SetTurn(onto.get(), 2, 1);
  onto->multiline = true;
  onto->onto_roads = rows_.Set({{"Main St"}});
  onto->intersecting = rows_.Intersection({{"Elm St"}});
  onto->PrepareMultiline();
  EXPECT_EQ(Markup(*onto, 0), "<step maneuver='TURN' meters='100' style='multiline'>" + left +
                                  " at " + kElm + " <sub>onto " + kMain + "</sub></step>");
  // The same onto road as the from road: "to stay on".
  onto->from_roads = rows_.Set({{"Main St"}});
  // The former road is set only after PrepareMultiline. That works because the flag records just
  // the move, and the choice between "onto" and "to stay on" is made when the line is rendered.
  EXPECT_EQ(onto->SubLineText(RenderRequest()), "to stay on " + kMain);
  // Without intersecting roads or a landmark the onto roads stay in the sentence.
  auto plain = Make<TurnPhrase>();
  plain->onto_roads = rows_.Set({{"Main St"}});
  // No place text, no end-of-road wording and a second_line_count of 0 lead to the last branch,
  // which leaves the flag false.
  plain->PrepareMultiline();
  EXPECT_FALSE(plain->onto_on_second_line);
}

// The default for traffic_keeps_right is false, so the shared expected text has the turn on the
// right; only the last phrase switches it to the left.
TEST_F(PhraseTest, UTurnSentencesAndSide) {
  const std::string uturn = "Make a <turn side='RIGHT' type='UTURN'>U-turn</turn>";
  auto at = Make<UTurnPhrase>();
  at->intersecting = rows_.Intersection({{"Elm St"}});
  // Filled as well to show that the intersection wins over the cross road.
  at->cross_road = rows_.Set({{"Oak St"}});
  EXPECT_EQ(Markup(*at, 0), Step("UTURN", uturn + " at " + kElm));  // 12572
  auto cross = Make<UTurnPhrase>();
  cross->cross_road = rows_.Set({{"Oak St"}});
  // Rendered in the short form. The class has no ShortText of its own, so the long sentence is
  // expected.
  EXPECT_EQ(Markup(*cross, 1), Step("UTURN", uturn + " at " + kOak));  // 12100
  auto plain = Make<UTurnPhrase>();
  plain->traffic_keeps_right = true;
  EXPECT_EQ(Markup(*plain, 0),
            Step("UTURN", "Make a <turn side='LEFT' type='UTURN'>U-turn</turn>"));  // 12101
  EXPECT_EQ(plain->Side(), 1u);
  EXPECT_EQ(cross->Side(), 2u);
}

// The six cases cover each straight message once: with or without an intersection, and with no
// onto road, the same road or another one.
TEST_F(PhraseTest, StraightSentences) {
  struct Case {
    const char* label;
    bool through;
    bool onto;
    bool same_road;
    std::string text;
  } cases[] = {
      {"12569", true, true, true, "Continue straight through " + kElm + " to stay on " + kMain},
      {"12570", true, true, false, "Continue straight through " + kElm + " onto " + kMain},
      {"12571", true, false, false, "Continue straight through " + kElm},
      {"12000", false, true, true, "Continue straight to stay on " + kMain},
      {"12001", false, true, false, "Continue straight onto " + kMain},
      {"12002", false, false, false, "Continue straight"},
  };
  for (const Case& c : cases) {
    auto phrase = Make<StraightPhrase>();
    if (c.through) phrase->intersecting = rows_.Intersection({{"Elm St"}});
    if (c.onto) phrase->onto_roads = rows_.Set({{"Main St"}});
    // There is always a former road. Only its name decides between the "stay on" and the "onto"
    // wording.
    phrase->from_roads = rows_.Set({{c.same_road ? "Main St" : "Oak St"}});
    EXPECT_EQ(Markup(*phrase, 0), Step("STRAIGHT", c.text)) << c.label;
  }
  auto multiline = Make<StraightPhrase>();
  multiline->multiline = true;
  multiline->onto_roads = rows_.Set({{"Main St"}});
  // Unlike a turn, going straight moves its onto road down without needing an intersection or
  // landmark.
  multiline->PrepareMultiline();
  EXPECT_EQ(Markup(*multiline, 0),
            "<step maneuver='STRAIGHT' meters='100' style='multiline'>Continue straight <sub>onto " +
                kMain + "</sub></step>");
  multiline->PrepareMultiline();  // a second call toggles back
  EXPECT_FALSE(multiline->onto_on_second_line);
}

// The first case has a former road and an intersection but no new road, and must ignore both. The
// cases at the end each break one condition of the turning wording and fall back to "continue
// onto".
TEST_F(PhraseTest, NameChangeSentences) {
  struct Case {
    const char* label;
    int severity;
    int side;
    bool from;
    bool at;
    bool onto;
    bool plain;
    std::string text;
  } cases[] = {
      {"25607", 2, 1, true, true, false, false, "Continue following the road"},
      {"11902", 2, 1, true, false, true, false,
       "<roadlist><road lang='en'>Oak Rd</road></roadlist> turns <turn side='LEFT'>left</turn> "
       "and becomes " + kMain},
      {"12519", 3, 2, true, true, true, false,
       "At " + kElm + ", <roadlist><road lang='en'>Oak Rd</road></roadlist> turns sharply <turn "
       "side='RIGHT' type='SHARP'>right</turn> and becomes " + kMain},
      {"12688 plain wording at a sharp turn", 3, 2, true, false, true, true,
       "Continue onto " + kMain},
      {"12687 plain wording", 3, 1, true, true, true, true, "At " + kElm + ", continue onto " + kMain},
      {"12688 without from roads", 2, 1, false, false, true, false, "Continue onto " + kMain},
      {"12688 severity 4", 4, 1, true, false, true, false, "Continue onto " + kMain},
      {"12687 side 3", 2, 3, true, true, true, false, "At " + kElm + ", continue onto " + kMain},
  };
  for (const Case& c : cases) {
    auto phrase = Make<NameChangePhrase>();
    // The stored maneuver is a turn, yet the expected element says NAME_CHANGE.
    SetTurn(phrase.get(), c.severity, c.side);
    if (c.from) phrase->from_roads = rows_.Set({{"Oak Rd"}});
    if (c.at) phrase->intersecting = rows_.Intersection({{"Elm St"}});
    if (c.onto) phrase->onto_roads = rows_.Set({{"Main St"}});
    phrase->plain_wording = c.plain;
    EXPECT_EQ(Markup(*phrase, 0), Step("NAME_CHANGE", c.text)) << c.label;
  }
}

// The table lists the combinations in the order of their message numbers, from 10000 with all
// parts present to 10007 with none.
TEST_F(PhraseTest, DepartureSentencesAndSecondLine) {
  const std::string east = "<direction dir='EAST'>east</direction>";
  struct Case {
    bool heading;
    bool on;
    bool toward;
    std::string text;
  } cases[] = {
      {true, true, true, "Head " + east + " on " + kMain + " toward " + kBern},
      {true, true, false, "Head " + east + " on " + kMain},
      {true, false, true, "Head " + east + " toward " + kBern},
      {true, false, false, "Head " + east},
      {false, true, true, "Head on " + kMain + " toward " + kBern},
      {false, true, false, "Head on " + kMain},
      {false, false, true, "Head toward " + kBern},
      {false, false, false, "Head"},
  };
  for (const Case& c : cases) {
    auto phrase = Make<DepartPhrase>();
    // Heading 3 is east. It is set in every case, so where heading_known is false the missing
    // direction is due to that flag alone.
    phrase->heading = 3;
    phrase->heading_known = c.heading;
    if (c.on) phrase->start_roads = rows_.Set({{"Main St"}});
    if (c.toward) phrase->toward_roads = rows_.Set({{"Bern", "de"}});
    EXPECT_EQ(Markup(*phrase, 0), Step("DEPART", c.text)) << c.text;
  }
  auto multiline = Make<DepartPhrase>();
  multiline->multiline = true;
  multiline->heading = 3;
  multiline->heading_known = true;
  multiline->start_roads = rows_.Set({{"Main St"}});
  // No toward roads are given: the landmark by itself counts as the destination that lets the road
  // move down.
  multiline->landmark_name = "the church";
  multiline->landmark_id = {1, 2};
  // Clears heading_known and moves the road, which leaves only the destination for the first line:
  // 10000 + 4 + 2 gives 10006.
  multiline->PrepareMultiline();
  EXPECT_EQ(Markup(*multiline, 0), "<step maneuver='DEPART' meters='100' style='multiline'>Head "
                                   "toward " + kChurch + " <sub>" + east + " on " + kMain +
                                       "</sub></step>");
  // Without a destination part nothing moves.
  auto alone = Make<DepartPhrase>();
  alone->start_roads = rows_.Set({{"Main St"}});
  alone->heading_known = true;
  alone->PrepareMultiline();
  EXPECT_FALSE(alone->road_on_second_line);
  EXPECT_TRUE(alone->heading_known);
}

// Uses a StraightPhrase because it overrides few of the base class methods, so most values seen
// here are the defaults of StepPhrase.
TEST_F(PhraseTest, FrameworkDefaultsAndSharedOperations) {
  auto fresh = Make<StraightPhrase>();
  EXPECT_EQ(fresh->ExitAngle(), -1);
  EXPECT_EQ(fresh->destination_side, 3u);
  EXPECT_EQ(fresh->heading, 0u);
  EXPECT_EQ(fresh->Side(), 3u);
  EXPECT_FALSE(fresh->HasExitAngle());
  EXPECT_TRUE(fresh->HasSignpost());
  EXPECT_FALSE(fresh->IsTakeExitWording());
  EXPECT_EQ(fresh->landmark_position, 0u);
  EXPECT_EQ(fresh->reserved_byte, 1);
  EXPECT_FALSE(fresh->rendered);
  // TurnType: kind 8 gives 7 whatever the severity; kind 3 gives the severity.
  fresh->maneuver.set_maneuver(corvid::STEP_MANEUVER_MERGE);
  fresh->maneuver.set_turn_kind(corvid::TURN_KIND_3);
  EXPECT_EQ(fresh->TurnType(), 7u);
  fresh->maneuver.set_maneuver(corvid::STEP_MANEUVER_TURN);
  fresh->maneuver.set_turn_kind(corvid::TURN_KIND_2);
  EXPECT_EQ(fresh->TurnType(), 2u);
  // The turn kind is still 2 from the step above. The differing results therefore come from the
  // maneuver kind and not from the severity.
  for (auto [kind, type] : {std::pair{4, 5u}, std::pair{7, 8u}, std::pair{12, 6u}}) {
    fresh->maneuver.set_maneuver(static_cast<corvid::StepManeuver>(kind));
    EXPECT_EQ(fresh->TurnType(), type) << kind;
  }
  // ShortText of a class without its own is the long text.
  auto straight = Make<StraightPhrase>();
  straight->onto_roads = rows_.Set({{"Main St"}});
  std::string long_text, short_text;
  straight->LongText(RenderRequest(), &long_text);
  straight->ShortText(RenderRequest(), &short_text);
  EXPECT_EQ(short_text, long_text);
  // The render operations clear what they are given.
  std::string arrival = "stale";
  // The string starts with old text, so an empty result shows that it was cleared and that this
  // phrase has no arrival text.
  straight->RenderArrivalText(RenderRequest(), &arrival);
  EXPECT_EQ(arrival, "");
  // The base class reports 0, whereas a turn returns 2 and does not look at its argument, which is
  // why null will do.
  EXPECT_EQ(straight->TurnCount(nullptr), 0u);
  EXPECT_EQ(Make<TurnPhrase>()->TurnCount(nullptr), 2u);
}

TEST_F(PhraseTest, SignpostAndNotes) {
  NameRows rows;
  const SignSet signs = rows.Signs({{"Bern", "de", kNameFlagToward}});
  // Built directly instead of through Make, which would pass an empty SignSet.
  StraightPhrase phrase(&english_, signs);
  // The half metre is there to fix how fractions are written: 152.5 appears as 152.
  phrase.distance = 152.5;
  std::string out;
  // The second argument decides whether notes are written. There are none yet, so this call shows
  // the signpost alone.
  phrase.StepMarkup(RenderRequest(), true, &out);
  EXPECT_EQ(out,
            "<step maneuver='STRAIGHT' meters='152'>Continue straight <signpost>(signs for "
            "<signlist><sign lang='de'>Bern</sign></signlist>)</signpost></step>");
  phrase.notes = std::make_unique<std::vector<StepNote>>();
  phrase.notes->push_back({1, true, 0, "Toll road"});
  phrase.StepMarkup(RenderRequest(), true, &out);
  // Matches the tail of the element, so the order is part of the check: the note follows the
  // signpost and both sit inside the step.
  EXPECT_NE(out.find("</signpost><note type='TOLL' important='1'>Toll road</note></step>"),
            std::string::npos);
  // The string still holds the note from the call before, so finding none also proves that the old
  // content was replaced.
  phrase.StepMarkup(RenderRequest(), false, &out);
  EXPECT_EQ(out.find("<note"), std::string::npos);
  // The phrase has both signs and a note at this point; the simple form leaves out the two of
  // them.
  phrase.SimpleStepMarkup(RenderRequest(), &out);
  EXPECT_EQ(out, "<step maneuver='STRAIGHT' meters='152'>Continue straight</step>");
}

// Compares role numbers in sequence, so swapping two push_back calls in an AddClassNameRefs breaks
// this test.
TEST_F(PhraseTest, CollectsNameReferencesInClassOrder) {
  auto turn = Make<TurnPhrase>();
  const RoadNameSet preferred = rows_.Set({{"Ring Rd"}});
  // The record stores the address of the local set, which has to outlive the collecting call.
  turn->extra_name_refs.push_back({kRolePreferred, nullptr, &preferred, nullptr});
  // A leftover entry with a role no phrase here uses; it must be gone from the result.
  std::vector<NameRef> refs = {{99, nullptr, nullptr, nullptr}};
  turn->CollectNameRefs(&refs);
  std::vector<uint32_t> roles;
  for (const NameRef& ref : refs) roles.push_back(ref.role);
  // The extra reference comes first, then the base class entry with role 2, then the turn's own:
  // onto 17, toward 18, crossing 21 and intersecting 7.
  EXPECT_EQ(roles, (std::vector<uint32_t>{19, 2, 17, 18, 21, 7}));
  // Checks addresses, not contents: the records refer to the phrase's own members, with roads and
  // intersections in different fields.
  EXPECT_EQ(refs[2].names, &turn->onto_roads);
  EXPECT_EQ(refs[5].member, &turn->intersecting);
  struct Case {
    std::unique_ptr<StepPhrase> phrase;
    std::vector<uint32_t> roles;
  };
  std::vector<Case> cases;
  // Added one by one because a case owns its phrase through unique_ptr, and an initializer list
  // would have to copy it.
  cases.push_back({Make<UTurnPhrase>(), {2, 21, 17, 7}});
  cases.push_back({Make<StraightPhrase>(), {2, 17, 7}});
  cases.push_back({Make<NameChangePhrase>(), {2, 20, 17, 7}});
  cases.push_back({Make<DepartPhrase>(), {2, 17, 18}});
  for (const Case& c : cases) {
    // The same vector is reused for every phrase, so each call has to drop the previous records
    // for the comparison to hold.
    c.phrase->CollectNameRefs(&refs);
    roles.clear();
    for (const NameRef& ref : refs) roles.push_back(ref.role);
    EXPECT_EQ(roles, c.roles) << c.phrase->ManeuverType();
  }
}


// Arguments are bound by number, not by their place in the text. The code passes the intersection
// first and the onto road second, and a translation may put them in either order.
TEST_F(PhraseTest, CatalogThatSwapsTheArgumentsSwapsThem) {
  const std::string catalog =
      std::string("12487 Turn <turn side='RIGHT'>right</turn> onto %2$s at %1$s") + '\0';
  // Declared before the phrase that receives its address, so it is destroyed after it.
  const std::unique_ptr<Localizer> swapped = TestCatalogLocalizer("en", "GB", catalog);
  TurnPhrase phrase(swapped.get(), SignSet());
  phrase.distance = 100.0;
  // Severity 2 to the right is column 3. With both an intersection and an onto road that selects
  // 12487, the one message in this catalog.
  SetTurn(&phrase, 2, 2);
  phrase.intersecting = rows_.Intersection({{"Elm St"}});
  phrase.onto_roads = rows_.Set({{"Main St"}});
  EXPECT_EQ(Markup(phrase, 0),
            Step("TURN", "Turn <turn side='RIGHT'>right</turn> onto " + kMain + " at " + kElm));
}

}  // namespace
}  // namespace zud
