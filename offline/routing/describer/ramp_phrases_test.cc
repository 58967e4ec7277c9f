/*
 * Checks the on-ramp and off-ramp phrases by rendering them and comparing the complete step markup
 * as text. A case lists the inputs of one ramp, the fixture builds the phrase from them, and the
 * long and short sentences are compared in turn. The last test covers what the sentence tables
 * leave out: turn elements without words, turn counts, the exit wording flag and the order of the
 * name roles. Because the comparison is exact, attribute order, spaces and quotes in the expected
 * strings matter.
 */
#include "offline/routing/describer/ramp_phrases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/name_rows.h"
#include "offline/routing/describer/testing/phrase_markup.h"

namespace zud {
namespace {

// The name-list markup expected inside the sentences. A row given without a language comes out
// with lang='en', as here, while the sign rows carry their own 'de'.
const std::string kA1 = "<roadlist><road lang='en'>A1</road></roadlist>";
const std::string kMain = "<roadlist><road lang='en'>Main St</road></roadlist>";
const std::string kElm =
    "<intersectionlist><intersection lang='en'>Elm "
    "St</intersection></intersectionlist>";
// The exit row has the language "und", and its element is expected without a lang attribute.
const std::string kExit12 = "<exitlist><exit>12</exit></exitlist>";
const std::string kBern = "<signlist><sign lang='de'>Bern</sign></signlist>";
const std::string kZurich = "<signlist><sign lang='de'>Zurich</sign></signlist>";
// The leading space belongs to the text, so these are appended directly after a word or a closing
// tag.
const std::string kOnLeft = " on the <turn side='LEFT'>left</turn>";
const std::string kOnRight = " on the <turn side='RIGHT'>right</turn>";

// The inputs of a ramp step.
struct Ramp {
  // Cast to corvid::TurnKind. In the on-ramp cases 1, 2 and 3 word the turn as Slight, Turn and
  // Sharp. 0 and 4 word no turn, but 4 still decorates the side word as SLIGHT, where 0 leaves it
  // plain. Designated initializers must follow the order of these fields, and omitted ones keep
  // these defaults.
  int severity = 0;
  // Cast to corvid::TurnSide: 1 is left, 2 is right, and 3 gives no side words.
  int side = 3;
  bool no_side = false;
  bool merge = false;
  bool target = false;       // target roads A1
  bool plain_sign = false;   // sign Zurich
  bool toward_sign = false;  // sign Bern, toward
  bool at = false;           // intersecting Elm St (on-ramps)
  bool exit_number = false;  // exit 12 known (off-ramps)
  bool junction = false;
  bool take_exit = false;
  bool stays_on = false;
};

class RampPhraseTest : public ::testing::Test {
 protected:
  // The phrase is taken by non-const reference because LongText and ShortText are not const. Form
  // 0 asks for the long sentence and 1 for the short one.
  static std::string Markup(StepPhrase& phrase, uint32_t form) {
    RenderRequest request;
    request.form = form;
    std::string out;
    phrase.StepMarkup(request, false, &out);
    return out;
  }
  // The meters value matches the distance of 100.0 that Make sets on each phrase, so the two have
  // to change together.
  static std::string Step(const std::string& maneuver, const std::string& body) {
    return "<step maneuver='" + maneuver + "' meters='100'>" + body + "</step>";
  }
  // Builds the part both ramp classes share. Signs go to the constructor while the rest is set
  // through public fields, so a field not set here or by the caller keeps the default of its
  // class.
  template <typename T>
  std::unique_ptr<T> Make(const Ramp& r) {
    std::vector<NameRow> signs;
    if (r.plain_sign) signs.push_back({"Zurich", "de"});
    // Only the flag separates this row from the plain sign: with it the name is worded as the
    // destination, without it as the name of the ramp or exit.
    if (r.toward_sign) signs.push_back({"Bern", "de", kNameFlagToward});
    auto phrase = std::make_unique<T>(&english_, rows_.Signs(signs));
    phrase->distance = 100.0;
    phrase->maneuver.set_turn_kind(static_cast<corvid::TurnKind>(r.severity));
    phrase->maneuver.set_side(static_cast<corvid::TurnSide>(r.side));
    phrase->no_side = r.no_side;
    phrase->merge = r.merge;
    if (r.target) phrase->target_roads = rows_.Set({{"A1"}});
    return phrase;
  }
  // The starting road is set in each on-ramp, yet no expected sentence contains it, so the cases
  // also check that it stays unworded.
  std::unique_ptr<OnRampPhrase> OnRamp(const Ramp& r) {
    auto phrase = Make<OnRampPhrase>(r);
    phrase->first_roads = rows_.Set({{"Main St"}});
    if (r.at) phrase->intersecting = rows_.Intersection({{"Elm St"}});
    return phrase;
  }
  // Exit 12 is present in each off-ramp, and exit_numbers_known alone decides whether it is
  // worded. Without that flag the expected text is "Take the exit", even though first_roads is
  // filled.
  std::unique_ptr<OffRampPhrase> OffRamp(const Ramp& r) {
    auto phrase = Make<OffRampPhrase>(r);
    phrase->first_roads = rows_.Set({{"12", "und", kNameFlagExitNumber}});
    phrase->exit_numbers_known = r.exit_number;
    phrase->junction_style = r.junction;
    phrase->take_exit_wording = r.take_exit;
    phrase->stays_on = r.stays_on;
    return phrase;
  }

  // Phrases receive the address of this localizer, so it has to outlive them; the fixture does, as
  // phrases are local to the test bodies.
  Localizer english_;
  NameRows rows_;
};

struct Case {
  const char* label;
  Ramp ramp;
  std::string long_text;
  std::string short_text;
};

TEST_F(RampPhraseTest, OnRampSentences) {
  // A worded turn puts side before type, whereas a side word or empty element decorated afterwards
  // has type before side, as in the severity 4 case below.
  const std::string slight_right = "Slight <turn side='RIGHT' type='SLIGHT'>right</turn>";
  const std::string turn_left = "Turn <turn side='LEFT'>left</turn>";
  const std::vector<Case> cases = {
      {"slight right at a crossing, merging: the signs are not named",
       {.severity = 1, .side = 2, .merge = true, .target = true, .plain_sign = true, .at = true},
       slight_right + " at " + kElm + " to merge onto " + kA1,
       slight_right + " onto the ramp"},
      {"slight right at a crossing onto a signed ramp",
       {.severity = 1, .side = 2, .target = true, .plain_sign = true, .at = true},
       slight_right + " at " + kElm + " onto the " + kZurich + " ramp",
       slight_right + " onto the " + kZurich + " ramp"},
      {"turn left onto the ramp toward signs",
       {.severity = 2, .side = 1, .toward_sign = true},
       turn_left + " onto the ramp to " + kBern,
       turn_left + " onto the ramp to " + kBern},
      {"turn left, merging toward",
       {.severity = 2, .side = 1, .merge = true, .target = true, .toward_sign = true},
       turn_left + " to merge onto " + kA1 + " toward " + kBern,
       turn_left + " onto the ramp to " + kBern},
      {"severity 4 has no turn; its side word is decorated as slight",
       {.severity = 4,
        .side = 2,
        .merge = true,
        .target = true,
        .plain_sign = true,
        .toward_sign = true},
       "Merge onto " + kA1 +
           " via the ramp on the <turn type='SLIGHT' side='RIGHT'>right</turn>"
           " to " +
           kBern,
       "Take the ramp on the <turn type='SLIGHT' side='RIGHT'>right</turn> "
       "to " +
           kBern},
      {"no turn, signed ramp",
       {.side = 2, .target = true, .plain_sign = true, .toward_sign = true},
       "Take the " + kZurich + " ramp" + kOnRight + " to " + kBern,
       "Take the " + kZurich + " ramp" + kOnRight},
      {"the no-side flag has no turn and no side words",
       {.severity = 2, .side = 2, .no_side = true, .target = true},
       "<turn side='RIGHT'/>Take the ramp to " + kA1,
       "<turn side='RIGHT'/>Take the ramp to " + kA1},
      {"signs that all lead toward give no SIGNS",
       {.side = 1, .target = true, .toward_sign = true},
       "Take the ramp" + kOnLeft + " to " + kBern,
       "Take the ramp" + kOnLeft + " to " + kBern},
      {"merging without signs names no destination",
       {.side = 3, .merge = true, .target = true},
       "Take the ramp onto " + kA1,
       "Take the ramp"},
      {"merging with signs: SIGNS are left out",
       {.side = 3, .merge = true, .target = true, .plain_sign = true},
       "Take the ramp onto " + kA1,
       "Take the ramp"},
  };
  // Both forms are rendered from one phrase, long first, so a long rendering that changed the
  // phrase in a way that affects the short one would show up here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto phrase = OnRamp(c.ramp);
    EXPECT_EQ(Markup(*phrase, 0), Step("ON_RAMP", c.long_text));
    EXPECT_EQ(Markup(*phrase, 1), Step("ON_RAMP", c.short_text));
  }
}

// The long form names what is known; the short form mostly keeps the exit and its side. With exit
// 12 on the left, sign Zurich and toward sign Bern, the long text is "Take exit 12 on the left for
// Zurich toward Bern" and the short one stops after "left". An unnumbered exit keeps its side in
// the short form with target roads to head toward, but loses it when nothing else is known.
TEST_F(RampPhraseTest, OffRampSentences) {
  const std::vector<Case> cases = {
      {"11536: numbered, signs and toward, left",
       {.side = 1, .plain_sign = true, .toward_sign = true, .exit_number = true},
       "Take exit " + kExit12 + kOnLeft + " for " + kZurich + " toward " + kBern,
       "Take exit " + kExit12 + kOnLeft},
      {"the no-side flag uses the plain column",
       {.side = 1, .no_side = true, .exit_number = true},
       "<turn side='LEFT'/>Take exit " + kExit12,
       "<turn side='LEFT'/>Take exit " + kExit12},
      {"junction, merging to stay on",
       {.side = 2,
        .merge = true,
        .target = true,
        .toward_sign = true,
        .exit_number = true,
        .junction = true,
        .stays_on = true},
       "At junction " + kExit12 + ", exit" + kOnRight + " to stay on " + kA1 + " toward " + kBern,
       "Exit" + kOnRight + " at junction " + kExit12},
      {"junction with signs",
       {.side = 3, .plain_sign = true, .toward_sign = true, .exit_number = true, .junction = true},
       "At junction " + kExit12 + ", take the " + kZurich + " exit to " + kBern,
       "Exit at junction " + kExit12},
      {"junction toward",
       {.side = 1, .toward_sign = true, .exit_number = true, .junction = true},
       "At junction " + kExit12 + ", exit" + kOnLeft + " toward " + kBern,
       "Exit" + kOnLeft + " at junction " + kExit12},
      {"junction style without exit names is an unnumbered exit",
       {.side = 2, .merge = true, .target = true, .junction = true, .take_exit = true},
       "Take the exit" + kOnRight + " onto " + kA1,
       "Take the exit"},
      {"junction style without names, signs",
       {.side = 2, .plain_sign = true, .junction = true},
       "Take the " + kZurich + " exit" + kOnRight,
       "Take the " + kZurich + " exit" + kOnRight},
      {"numbered, merging",
       {.side = 2, .merge = true, .target = true, .exit_number = true},
       "Take exit " + kExit12 + kOnRight + " to merge onto " + kA1,
       "Take exit " + kExit12 + kOnRight},
      {"unnumbered, exit wording, stay on",
       {.side = 1, .merge = true, .target = true, .stays_on = true},
       "Exit" + kOnLeft + " to stay on " + kA1,
       "Take the exit"},
      {"toward the target roads",
       {.side = 1, .target = true},
       "Take the exit" + kOnLeft + " toward " + kA1,
       "Take the exit" + kOnLeft + " toward " + kA1},
      {"11559: nothing known, whatever the side",
       {.side = 1},
       "Take the exit" + kOnLeft,
       "Take the exit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto phrase = OffRamp(c.ramp);
    EXPECT_EQ(Markup(*phrase, 0), Step("OFF_RAMP", c.long_text));
    EXPECT_EQ(Markup(*phrase, 1), Step("OFF_RAMP", c.short_text));
  }
}

TEST_F(RampPhraseTest, TurnElementsAndFrameworkRows) {
  // A ramp whose turn is not worded marks it with a decorated turn element.
  auto sharp = OffRamp({.severity = 3, .side = 1, .no_side = true});
  // no_side removes the side words, so the sharp left survives only as an empty element in front
  // of the sentence.
  EXPECT_EQ(Markup(*sharp, 0), Step("OFF_RAMP", "<turn type='SHARP' side='LEFT'/>Take the exit"));
  auto slight = OnRamp({.severity = 1, .side = 2, .no_side = true});
  EXPECT_EQ(Markup(*slight, 1), Step("ON_RAMP", "<turn type='SLIGHT' side='RIGHT'/>Take the ramp"));
  // A worded turn writes no element and no decoration.
  auto worded = OnRamp({.severity = 3, .side = 1});
  EXPECT_EQ(Markup(*worded, 0),
            Step("ON_RAMP", "Sharp <turn side='LEFT' type='SHARP'>left</turn> onto the ramp"));
  // Both on-ramps have a severity from 1 to 3. The count differs because no_side leaves the second
  // one without a worded turn.
  EXPECT_EQ(worded->TurnCount(nullptr), 2u);
  EXPECT_EQ(slight->TurnCount(nullptr), 1u);
  EXPECT_FALSE(worded->HasSignpost());
  // The record's first word is compared with the phrase's side, which is 1: a record starting with
  // 1 counts 2, while one starting with 2, or a null record, counts 1. The arrays hold one
  // element, so nothing past the first word may be read.
  const uint32_t left[1] = {1};
  EXPECT_EQ(sharp->TurnCount(left), 2u);
  const uint32_t right[1] = {2};
  EXPECT_EQ(sharp->TurnCount(right), 1u);
  EXPECT_EQ(sharp->TurnCount(nullptr), 1u);
  sharp->take_exit_wording = true;
  EXPECT_TRUE(sharp->IsTakeExitWording());

  // This ramp was built without signs or target roads and still lists their roles, so the list
  // does not depend on the sets being filled. The comparison also fixes the order of the roles.
  EXPECT_EQ(NameRefRoles(*sharp),
            (std::vector<uint32_t>{kRoleSigns, kRoleRampFrom, kRoleRampTarget}));
  worded->start_role = true;
  EXPECT_EQ(NameRefRoles(*worded),
            (std::vector<uint32_t>{kRoleSigns, kRoleOnto, kRoleRampTarget, kRoleIntersecting}));
}

}  // namespace
}  // namespace zud
