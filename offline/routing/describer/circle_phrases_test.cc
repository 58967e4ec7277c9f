/*
 * Checks the English sentences for entering, leaving and passing through a traffic circle, plus
 * the turn data and name references that the same phrases give. A row describes one circle as a
 * small struct; the fixture turns it into a phrase, renders it in form 0 (long) and form 1
 * (short), and compares the result with the expected step markup. The phrases are handed a pointer
 * to the fixture's localizer, so they are built and dropped within one test. The last test drives
 * angle mode, the two-line layout and reference collection by setting phrase fields directly.
 */
#include "offline/routing/describer/circle_phrases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/name_rows.h"
#include "offline/routing/describer/testing/phrase_markup.h"

namespace zud {
namespace {

const std::string kA1 = "<roadlist><road lang='en'>A1</road></roadlist>";
const std::string kPlace = "<roadlist><road lang='en'>Place Ronde</road></roadlist>";
const std::string kBern = "<signlist><sign lang='de'>Bern</sign></signlist>";
const std::string kZurich = "<signlist><sign lang='de'>Zurich</sign></signlist>";
const std::string kSecond = "<exit number='SECOND'>2nd</exit>";

// Inputs of one case, all defaulted so that a row names only what differs. An untouched row is an
// unnamed circle without signs or roads, and its sentence is "At the roundabout, exit".
struct Circle {
  const char* country = "DE";
  // The turn kind given to the maneuver. 6 reads as "continue straight", and TurnType() reports 0
  // as 6 too.
  int severity = 2;
  // Both 0 and 6 give no ordinal: the sentence then says "exit" instead of "take the 2nd exit".
  int exits = 0;
  bool named = false;
  bool exit_roads = false;  // A1
  bool stay = false;        // the from roads are A1 as well
  bool ramp = false;
  bool plain_sign = false;   // Zurich
  bool toward_sign = false;  // Bern, toward
};

class CirclePhraseTest : public ::testing::Test {
 protected:
  static std::string Markup(StepPhrase& phrase, uint32_t form) {
    return PhraseMarkup(phrase, form);
  }
  static std::string Step(const std::string& maneuver, const std::string& body) {
    return ExpectedStep(maneuver, body);
  }
  // Plain signs come before toward signs. The two kinds land in different places of a sentence:
  // Zurich names the ramp, while Bern follows "to", "toward" or "heading to".
  SignSet Signs(const Circle& c) {
    std::vector<NameRow> rows;
    if (c.plain_sign) rows.push_back({"Zurich", "de"});
    if (c.toward_sign) rows.push_back({"Bern", "de", kNameFlagToward});
    return rows_.Signs(rows);
  }
  // T needs a constructor taking localizer, signs and country. Only what the three phrase types
  // share is set here; roads, circle name and ramp are left to the caller. The 100 m show up in
  // the markup as meters='100'.
  template <typename T>
  std::unique_ptr<T> Make(const Circle& c) {
    auto phrase = std::make_unique<T>(&english_, Signs(c), c.country);
    phrase->distance = 100.0;
    phrase->maneuver.set_turn_kind(static_cast<corvid::TurnKind>(c.severity));
    phrase->maneuver.set_field_7(c.exits);
    return phrase;
  }
  // What has no flag keeps its default, so an unnamed circle falls back on the country's word.
  // Giving from_roads the same A1 as exit_roads is what turns "onto" into "stay on", so a row with
  // `stay` sets `exit_roads` as well.
  std::unique_ptr<TrafficCirclePhrase> Round(const Circle& c) {
    auto phrase = Make<TrafficCirclePhrase>(c);
    if (c.named) phrase->circle_name = rows_.Set({{"Place Ronde"}});
    if (c.exit_roads) phrase->exit_roads = rows_.Set({{"A1"}});
    if (c.stay) phrase->from_roads = rows_.Set({{"A1"}});
    phrase->ramp = c.ramp;
    return phrase;
  }

  Localizer english_;
  NameRows rows_;
};

TEST_F(CirclePhraseTest, CountryNaming) {
  EXPECT_TRUE(UsesTrafficCircleNaming("US"));
  EXPECT_TRUE(UsesTrafficCircleNaming("PR"));
  EXPECT_TRUE(UsesTrafficCircleNaming("VI"));
  // Codes match whole and in upper case. A prefix test would let "USA" through, and a substring
  // search in joined text such as "US,PR" would accept both "S," and the empty text.
  EXPECT_FALSE(UsesTrafficCircleNaming("USA"));
  EXPECT_FALSE(UsesTrafficCircleNaming("us"));
  EXPECT_FALSE(UsesTrafficCircleNaming("S,"));
  EXPECT_FALSE(UsesTrafficCircleNaming(""));
}

TEST_F(CirclePhraseTest, CircleSentences) {
  struct Case {
    const char* label;
    Circle circle;
    std::string long_text;
    std::string short_text;
  };
  // The short form swaps a circle's own name for the country's word: the named US row says "At
  // Place Ronde" when long and "At the traffic circle" when short. It also drops signs that stand
  // beside a ramp or a road, but keeps toward signs that stand alone.
  const std::string tc = "At the traffic circle, ";
  const std::string ro = "At the roundabout, ";
  // Kind 6 says "continue straight" whatever the exit count. A ramp takes its name from plain
  // signs, or from the exit roads when there are none, and its destination from toward signs.
  // Without a ramp, toward signs follow a road as "heading to" and stand alone as "toward"; after
  // "continue straight onto" a road they are left out.
  const std::vector<Case> cases = {
      {"PR says traffic circle",
       {.country = "PR", .exits = 2},
       tc + "take the " + kSecond + " exit",
       tc + "take the " + kSecond + " exit"},
      {"USA is not a US code",
       {.country = "USA", .exits = 2},
       ro + "take the " + kSecond + " exit",
       ro + "take the " + kSecond + " exit"},
      {"lower case us is not either", {.country = "us"}, ro + "exit", ro + "exit"},
      {"10811: a named circle, whatever the country",
       {.country = "US", .exits = 2, .named = true},
       "At " + kPlace + ", take the " + kSecond + " exit",
       tc + "take the " + kSecond + " exit"},
      {"exit count 6 gives no ordinal",
       {.exits = 6, .exit_roads = true},
       ro + "exit onto " + kA1,
       ro + "exit onto " + kA1},
      {"severity 6 ignores the ordinal",
       {.severity = 6, .exits = 3, .exit_roads = true, .stay = true},
       ro + "continue straight to stay on " + kA1,
       ro + "continue straight"},
      {"straight through toward, TOWARD left out with ONTO",
       {.severity = 6, .exit_roads = true, .toward_sign = true},
       ro + "continue straight onto " + kA1,
       ro + "continue straight"},
      {"toward signs only: no RAMP",
       {.ramp = true, .toward_sign = true},
       ro + "exit onto the ramp to " + kBern,
       ro + "exit onto the ramp"},
      {"a short sentence with an ordinal and a ramp",
       {.exits = 2, .ramp = true, .plain_sign = true, .toward_sign = true},
       ro + "take the " + kSecond + " exit onto the " + kZurich + " ramp to " + kBern,
       ro + "take the " + kSecond + " exit"},
      {"the exit roads name the ramp without plain signs",
       {.country = "VI", .exit_roads = true, .ramp = true},
       tc + "exit onto the " + kA1 + " ramp",
       tc + "exit onto the ramp"},
      {"stay on, heading to",
       {.exits = 1, .exit_roads = true, .stay = true, .toward_sign = true},
       ro + "take the <exit number='FIRST'>1st</exit> exit and stay on " + kA1 + " heading to " +
           kBern,
       ro + "take the <exit number='FIRST'>1st</exit> exit"},
      {"named, onto and heading to",
       {.named = true, .exit_roads = true, .toward_sign = true},
       "At " + kPlace + ", exit onto " + kA1 + " heading to " + kBern,
       ro + "exit onto " + kA1},
      {"toward alone",
       {.toward_sign = true},
       ro + "exit toward " + kBern,
       ro + "exit toward " + kBern},
  };
  // One phrase renders both forms, long first, so the long rendering must leave nothing behind
  // that changes the short one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto phrase = Round(c.circle);
    EXPECT_EQ(Markup(*phrase, 0), Step("ROUNDABOUT_ENTER_AND_EXIT", c.long_text));
    EXPECT_EQ(Markup(*phrase, 1), Step("ROUNDABOUT_ENTER_AND_EXIT", c.short_text));
  }
}

TEST_F(CirclePhraseTest, EnterAndExitSentences) {
  auto enter = Make<EnterTrafficCirclePhrase>({.country = "US"});
  EXPECT_EQ(Markup(*enter, 0), Step("ROUNDABOUT_ENTER", "Enter the traffic circle"));
  auto enter_de = Make<EnterTrafficCirclePhrase>({});
  EXPECT_EQ(Markup(*enter_de, 1), Step("ROUNDABOUT_ENTER", "Enter the roundabout"));
  // Set after a first rendering: the name is read when the markup is made, so the same phrase now
  // names the circle and the word "roundabout" disappears.
  enter_de->circle = rows_.Set({{"Place Ronde"}});
  EXPECT_EQ(Markup(*enter_de, 0), Step("ROUNDABOUT_ENTER", "Enter " + kPlace));

  struct Case {
    const char* label;
    Circle circle;
    std::string long_text;
    std::string short_text;
  };
  // Shortening works as for the combined phrase: the ramp row loses Zurich and Bern, the onto row
  // loses only "heading to Bern", and the lone toward sign stays.
  const std::vector<Case> cases = {
      {"ramp with signs",
       {.country = "US", .ramp = true, .plain_sign = true, .toward_sign = true},
       "Exit the traffic circle onto the " + kZurich + " ramp to " + kBern,
       "Exit the traffic circle onto the ramp"},
      {"onto, heading to",
       {.exit_roads = true, .toward_sign = true},
       "Exit the roundabout onto " + kA1 + " heading to " + kBern,
       "Exit the roundabout onto " + kA1},
      {"toward",
       {.toward_sign = true},
       "Exit the roundabout toward " + kBern,
       "Exit the roundabout toward " + kBern},
      {"nothing", {}, "Exit the roundabout", "Exit the roundabout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto phrase = Make<ExitTrafficCirclePhrase>(c.circle);
    if (c.circle.exit_roads) phrase->exit_roads = rows_.Set({{"A1"}});
    phrase->ramp = c.circle.ramp;
    EXPECT_EQ(Markup(*phrase, 0), Step("ROUNDABOUT_EXIT", c.long_text));
    EXPECT_EQ(Markup(*phrase, 1), Step("ROUNDABOUT_EXIT", c.short_text));
  }
}

TEST_F(CirclePhraseTest, AngleModeAndFrameworkRows) {
  // Left at severity 2 where traffic keeps right.
  auto phrase = Round({.severity = 2, .exits = 2});
  phrase->maneuver.set_side(static_cast<corvid::TurnSide>(kTurnSideLeft));
  phrase->keeps_right = true;
  EXPECT_EQ(phrase->TurnType(), 2u);
  EXPECT_EQ(phrase->Side(), static_cast<uint32_t>(kTurnSideLeft));
  EXPECT_FALSE(phrase->HasExitAngle());
  // Angle mode has to be on before the next line, which passes Side(). The side is then right
  // instead of left, so kind 2 gives 90; the left side would give 270. TurnType() drops to 0,
  // which is why the markup below has a turn side but no type.
  phrase->angle_mode = true;
  phrase->exit_angle = TrafficCircleExitAngle(2, phrase->Side(), true);
  EXPECT_EQ(phrase->TurnType(), 0u);
  EXPECT_EQ(phrase->Side(), static_cast<uint32_t>(kTurnSideRight));
  EXPECT_TRUE(phrase->HasExitAngle());
  EXPECT_EQ(phrase->ExitAngle(), 90);
  EXPECT_EQ(TrafficCircleExitAngle(2, kTurnSideLeft, true), 270);
  EXPECT_EQ(Markup(*phrase, 0),
            Step("ROUNDABOUT_ENTER_AND_EXIT",
                 "<turn side='RIGHT'/>At the roundabout, take the " + kSecond + " exit"));
  // With the last argument false, kind 1 to the left gives 135 and kind 3 to the right 315. Where
  // traffic keeps right, kind 4 gives 361, beyond a full turn, so it stays distinct from the 360
  // of kind 5.
  EXPECT_EQ(TrafficCircleExitAngle(1, kTurnSideLeft, false), 135);
  EXPECT_EQ(TrafficCircleExitAngle(3, kTurnSideRight, false), 315);
  EXPECT_EQ(TrafficCircleExitAngle(6, kTurnSideRight, true), 180);
  EXPECT_EQ(TrafficCircleExitAngle(5, kTurnSideRight, true), 360);
  EXPECT_EQ(TrafficCircleExitAngle(4, kTurnSideRight, true), 361);
  EXPECT_EQ(Round({.severity = 0})->TurnType(), 6u);
  EXPECT_FALSE(phrase->HasSignpost());

  auto exit = Make<ExitTrafficCirclePhrase>({.severity = 1});
  exit->maneuver.set_side(static_cast<corvid::TurnSide>(kTurnSideRight));
  // Unlike the combined phrase, the exit phrase keeps its turn kind in angle mode: kind 1 still
  // appears as SLIGHT.
  exit->angle_mode = true;
  EXPECT_EQ(Markup(*exit, 0),
            Step("ROUNDABOUT_EXIT", "<turn side='RIGHT' type='SLIGHT'/>Exit the roundabout"));

  // The exit roads move to the second line, and back.
  auto multiline = Round({.exits = 2, .exit_roads = true, .stay = true});
  // The text splits at the road: "take the 2nd exit" stays on the first line and "to stay on A1"
  // goes into the sub element.
  multiline->PrepareMultiline();
  multiline->multiline = true;
  EXPECT_EQ(Markup(*multiline, 0),
            "<step maneuver='ROUNDABOUT_ENTER_AND_EXIT' meters='100' style='multiline'>At the "
            "roundabout, take the " +
                kSecond + " exit <sub>to stay on " + kA1 + "</sub></step>");
  // A second call undoes the first, so preparing the same phrase twice leaves the roads on the
  // first line.
  multiline->PrepareMultiline();
  EXPECT_FALSE(multiline->onto_on_second_line);

  std::vector<NameRef> refs;
  // Empty sets are listed too, as this phrase has neither exit roads nor a circle name. The
  // references point at the phrase's own members and are valid only while it lives.
  phrase->CollectNameRefs(&refs);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[1].role, kRoleOnto);
  EXPECT_EQ(refs[1].names, &phrase->exit_roads);
  EXPECT_EQ(refs[2].role, kRoleCrossing);
  EXPECT_EQ(refs[2].names, &phrase->circle_name);
  auto enter = Make<EnterTrafficCirclePhrase>({});
  enter->CollectNameRefs(&refs);
  // Two, not five: CollectNameRefs() replaces what the vector held instead of adding to it.
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[1].names, &enter->circle);
  exit->CollectNameRefs(&refs);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[1].names, &exit->exit_roads);
}

}  // namespace
}  // namespace zud
