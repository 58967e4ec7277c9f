/*
 * Checks the full markup of keep, merge and interchange sentences, and the turn counts, signposts
 * and name references these phrases report. The sentence tests are tables: each row sets flags, a
 * side and names on a new phrase, renders it and compares the result with the expected step
 * markup. Row labels that begin with a number give the message id the row is there to reach. Form
 * 0 asks for the long sentence and form 1 for the short one.
 */
#include "offline/routing/describer/junction_phrases.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/name_rows.h"
#include "offline/routing/describer/testing/phrase_markup.h"

namespace zud {
namespace {

// The road names are added below without a language and are expected as English, while the signs
// are given as German, so each list must carry the language of its own names.
const std::string kMain = "<roadlist><road lang='en'>Main St</road></roadlist>";
const std::string kA1 = "<roadlist><road lang='en'>A1</road></roadlist>";
const std::string kBernSign = "<signlist><sign lang='de'>Bern</sign></signlist>";
const std::string kZurichSign = "<signlist><sign lang='de'>Zurich</sign></signlist>";
const std::string kBothSigns =
    "<signlist><sign lang='de'>Zurich</sign>/<sign lang='de'>Bern</sign></signlist>";
const std::string kLeft = "Keep <turn side='LEFT' type='KEEP'>left</turn>";
const std::string kRight = "Keep <turn side='RIGHT' type='KEEP'>right</turn>";

class JunctionPhraseTest : public ::testing::Test {
 protected:
  static std::string Markup(StepPhrase& phrase, uint32_t form) {
    return PhraseMarkup(phrase, form);
  }
  static std::string Step(const std::string& maneuver, const std::string& body) {
    return ExpectedStep(maneuver, body);
  }
  // Zurich without and Bern with the toward flag, as selected.
  SignSet Signs(bool plain, bool toward) {
    // Zurich goes in first, which matches its place before Bern in the expected list of both
    // signs.
    std::vector<NameRow> rows;
    if (plain) rows.push_back({"Zurich", "de"});
    if (toward) rows.push_back({"Bern", "de", kNameFlagToward});
    return rows_.Signs(rows);
  }
  template <typename T>
  std::unique_ptr<T> Make(const SignSet& signs, int side) {
    auto phrase = std::make_unique<T>(&english_, signs);
    phrase->distance = 100.0;
    // The cast lets a test pass a plain number as the side, including 7, which is neither left,
    // right nor none.
    phrase->maneuver.set_side(static_cast<corvid::TurnSide>(side));
    return phrase;
  }

  Localizer english_;
  NameRows rows_;
};

TEST_F(JunctionPhraseTest, KeepSentences) {
  // `stay`, `on` and `next` say which road sets are filled, and the two sign flags say which signs
  // exist. The expected maneuver depends on `fork` alone.
  struct Case {
    const char* label;
    int side;
    bool fork, ramp, merge, stay, on, plain_signs, toward_signs, next;
    std::string maneuver;
    std::string long_text;
    std::string short_text;
  };
  const std::string fork_right = kRight + " at the fork";
  // Side 1 is left, 2 is right and 3 is none. The rows reach the ids by the table arithmetic: left
  // without a fork and with signs is row 2, column 8, or 17299, for the long sentence, and column
  // 12, the lead 17302, for the short one. The plain row with stay, signs and merge is column 3 of
  // the table without a side, or 17894. The two merge rows without a side differ only in the ramp
  // flag, which decides between merging and "Continue toward" in the long sentence; the short one
  // is the same for both.
  const std::vector<Case> cases = {
      {"17918: stay, signs and merge", 2, true, false, true, true, true, true, false, true, "FORK",
       fork_right + " to stay on " + kMain + ", follow signs for " + kZurichSign +
           " and merge onto " + kA1,
       fork_right + " to stay on " + kMain},
      {"side 7 is worded as right", 7, true, false, true, true, true, true, false, true, "FORK",
       fork_right + " to stay on " + kMain + ", follow signs for " + kZurichSign +
           " and merge onto " + kA1,
       fork_right + " to stay on " + kMain},
      {"continue on, no fork", 1, false, false, false, false, true, false, false, false, "TURN",
       kLeft + " to continue on " + kMain, kLeft + " to continue on " + kMain},
      {"signs of every kind, no on roads", 1, false, false, false, false, false, true, true, false,
       "TURN", kLeft + ", follow signs for " + kBothSigns, kLeft},
      {"merge only", 2, false, false, true, false, false, false, false, true, "TURN",
       kRight + " and merge onto " + kA1, kRight},
      {"toward only", 1, true, false, false, false, false, false, false, true, "FORK",
       kLeft + " at the fork to continue toward " + kA1, kLeft + " at the fork"},
      {"17302 whatever the signs", 1, false, false, false, false, false, true, false, false, "TURN",
       kLeft + ", follow signs for " + kZurichSign, kLeft},
      {"plain stay on, signs, merge", 3, false, false, true, true, true, true, false, true, "TURN",
       "Stay on " + kMain + ", follow signs for " + kZurichSign + " and merge onto " + kA1,
       "Follow signs for " + kZurichSign},
      {"plain continue on", 3, false, false, false, false, true, false, false, false, "TURN",
       "Continue on " + kMain, "Continue on " + kMain},
      {"plain signs and merge", 3, false, false, true, false, false, true, false, true, "TURN",
       "Follow signs for " + kZurichSign + " and merge onto " + kA1,
       "Follow signs for " + kZurichSign},
      {"17290: merge flag without ramp", 3, false, false, true, false, false, false, false, true,
       "TURN", "Continue toward " + kA1, "Continue toward " + kA1},
      {"17291: merge from a ramp", 3, false, true, true, false, false, false, false, true, "TURN",
       "Continue on the ramp and merge onto " + kA1, "Continue toward " + kA1},
      {"17292: the ramp", 3, true, true, false, false, false, false, false, false, "FORK",
       "Continue on the ramp", "Continue on the ramp"},
      {"17893: nothing known", 3, false, false, false, false, false, false, false, false, "TURN",
       "Continue", "Continue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto phrase = Make<KeepPhrase>(Signs(c.plain_signs, c.toward_signs), c.side);
    phrase->fork = c.fork;
    phrase->ramp = c.ramp;
    phrase->merge = c.merge;
    if (c.on) phrase->on_roads = rows_.Set({{"Main St"}});
    // Giving from_roads the same name as on_roads is what turns "continue on" into "stay on".
    if (c.stay) phrase->from_roads = rows_.Set({{"Main St"}});
    if (c.next) phrase->next_roads = rows_.Set({{"A1"}});
    EXPECT_EQ(Markup(*phrase, 0), Step(c.maneuver, c.long_text));
    // The second rendering uses the same phrase object, so text left over from the long sentence
    // would show up here.
    EXPECT_EQ(Markup(*phrase, 1), Step(c.maneuver, c.short_text));
  }
}

TEST_F(JunctionPhraseTest, MergeAndInterchangeSentences) {
  // Without road names the merge falls back to the sentence about "the road".
  auto merge = Make<MergePhrase>(SignSet(), 3);
  EXPECT_EQ(Markup(*merge, 0), Step("MERGE", "Merge onto the road"));
  merge->onto_roads = rows_.Set({{"A1"}});
  // Asks for the short form, although merges define only a long sentence, and expects that same
  // sentence.
  EXPECT_EQ(Markup(*merge, 1), Step("MERGE", "Merge onto " + kA1));
  // Merges keep their signpost.
  auto signed_merge = Make<MergePhrase>(Signs(false, true), 3);
  // The signs follow the sentence in a signpost, because a merge sentence does not name them
  // itself.
  EXPECT_EQ(Markup(*signed_merge, 0), Step("MERGE", "Merge onto the road <signpost>(signs for " +
                                                        kBernSign + ")</signpost>"));

  const std::string at = "At the interchange";
  const std::string named_at =
      "At the interchange <interchangelist><interchange lang='en'>Wankdorf</interchange>"
      "</interchangelist>";
  struct Case {
    const char* label;
    int side;
    bool named, plain_signs, toward_signs;
    std::string text;
  };
  // In row order the cases reach 25615, 13266, 25623, 25611 and 25625. They cover both halves of
  // the table, all three sides and all four combinations of signs. For instance, right with a name
  // and plain signs is [0][1][1], or 13266.
  const std::vector<Case> cases = {
      {"left, both signs", 1, false, true, true,
       at + ", keep <turn side='LEFT' type='KEEP'>left</turn> and follow signs for " + kZurichSign +
           " toward " + kBernSign},
      {"right, named, plain signs", 2, true, true, false,
       named_at + ", keep <turn side='RIGHT' type='KEEP'>right</turn> and follow signs for " +
           kZurichSign},
      {"25623: toward signs only", 3, false, false, true, at + ", follow signs for " + kBernSign},
      {"named, nothing else", 3, true, false, false, named_at + ", continue straight"},
      {"left, nothing", 1, false, false, false,
       at + ", keep <turn side='LEFT' type='KEEP'>left</turn>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto phrase = Make<InterchangePhrase>(Signs(c.plain_signs, c.toward_signs), c.side);
    phrase->named = c.named;
    // The name is set in every case, so the rows with `named` off also check that the flag, not
    // the presence of a name, decides whether it is shown.
    phrase->interchange_names = rows_.Set({{"Wankdorf", "en", kNameFlagExitNumber}});
    EXPECT_EQ(Markup(*phrase, 0), Step("OFF_RAMP", c.text));
    // The short sentence is the long one, always with the interchange's full name.
    EXPECT_EQ(Markup(*phrase, 1), Step("OFF_RAMP", c.text));
  }
  // Names are shown only when the named flag is set.
  auto unnamed = Make<InterchangePhrase>(SignSet(), 3);
  // With no side, signs or shown name, the sentence is the last entry of the table, 25627.
  unnamed->interchange_names = rows_.Set({{"Wankdorf", "en", kNameFlagExitNumber}});
  EXPECT_EQ(Markup(*unnamed, 0), Step("OFF_RAMP", at + ", continue straight"));
}

TEST_F(JunctionPhraseTest, FrameworkRows) {
  auto keep = Make<KeepPhrase>(SignSet(), 3);
  const uint32_t none[3] = {0, 0, 0};
  // Serves both rules: the positive second word makes a keep step count 1, while the equal first
  // and third words make a merge count 0.
  const uint32_t some[3] = {1, 2, 1};
  // Without a side the record is not looked at, so even all zeros count as 1. The side is then
  // changed on the same phrase to reach the other rule.
  EXPECT_EQ(keep->TurnCount(none), 1u);
  keep->maneuver.set_side(static_cast<corvid::TurnSide>(kTurnSideLeft));
  EXPECT_EQ(keep->TurnCount(none), 0u);
  EXPECT_EQ(keep->TurnCount(some), 1u);
  // With a side, a missing record counts as 0 and must not be read.
  EXPECT_EQ(keep->TurnCount(nullptr), 0u);
  EXPECT_FALSE(keep->HasSignpost());
  auto merge = Make<MergePhrase>(SignSet(), 3);
  EXPECT_EQ(merge->TurnCount(some), 0u);
  // The second word is 0 here, so only the difference between the first and third words can give
  // the 1.
  const uint32_t differ[3] = {1, 0, 2};
  EXPECT_EQ(merge->TurnCount(differ), 1u);
  EXPECT_TRUE(merge->HasSignpost());
  auto interchange = Make<InterchangePhrase>(SignSet(), 3);
  // An interchange counts 1 without reading the record, so null is allowed.
  EXPECT_EQ(interchange->TurnCount(nullptr), 1u);
  EXPECT_FALSE(interchange->HasSignpost());

  // The signs reference comes first even though the phrase has no signs, followed by those the
  // class adds itself.
  EXPECT_EQ(NameRefRoles(*keep), (std::vector<uint32_t>{kRoleSigns, kRoleOnto, kRoleToward}));
  // Both flags are needed to change the last role from destination to ramp target; the first two
  // roles stay as they were.
  keep->fork = true;
  keep->ramp = true;
  EXPECT_EQ(NameRefRoles(*keep), (std::vector<uint32_t>{kRoleSigns, kRoleOnto, kRoleRampTarget}));
  std::vector<NameRef> refs;
  keep->CollectNameRefs(&refs);
  // Index 2 follows the references for signs and for the road to be on. Comparing addresses proves
  // that the record points into the phrase and not at a copy.
  EXPECT_EQ(refs[2].names, &keep->next_roads);
  EXPECT_EQ(NameRefRoles(*merge), (std::vector<uint32_t>{kRoleSigns, kRoleOnto}));
  // An interchange adds no references of its own, so its interchange names are not reported here.
  EXPECT_EQ(NameRefRoles(*interchange), (std::vector<uint32_t>{kRoleSigns}));
}

}  // namespace
}  // namespace zud
