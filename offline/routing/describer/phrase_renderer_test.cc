/*
 * Renders phrases end to end with English and Hebrew localizers and compares the resulting texts,
 * mostly as whole strings, so a change in tags, attribute order or spacing shows. The phrases are
 * filled by hand, with road names from NameRows. Cases with and without rules, and with and
 * without spoken texts, cover the branches of RenderPhraseTexts that empty a text or leave it.
 */
#include "offline/routing/describer/phrase_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "offline/routing/describer/basic_phrases.h"
#include "offline/routing/describer/testing/name_rows.h"

namespace zud {
namespace {

// Full and short markup come out equal here, so the display short text is emptied. The null rules
// leave out the branch that would do the same for the spoken pair. The approach text stays empty
// because the maneuver is not the destination.
TEST(RenderPhraseTextsTest, KeepsOnlyTheFirstOfEqualMarkups) {
  Localizer english;
  NameRows rows;
  StraightPhrase phrase(&english, SignSet());
  phrase.distance = 20.0;
  phrase.onto_roads = rows.Set({{"Main St"}});
  RenderPhraseTexts(&phrase, RenderRequest(), nullptr, true);
  const std::string markup =
      "<step maneuver='STRAIGHT' meters='20'>Continue straight onto <roadlist><road "
      "lang='en'>Main St</road></roadlist></step>";
  EXPECT_EQ(phrase.texts[StepPhrase::kMarkup], markup);
  EXPECT_EQ(phrase.texts[StepPhrase::kShortMarkup], "");
  // Spoken texts are plain; without rules the equal spoken short text stays.
  EXPECT_EQ(phrase.texts[StepPhrase::kSpokenMarkup], "Continue straight onto Main St");
  EXPECT_EQ(phrase.texts[StepPhrase::kSpokenShortMarkup], "Continue straight onto Main St");
  EXPECT_EQ(phrase.texts[StepPhrase::kApproachText], "");
  EXPECT_TRUE(phrase.rendered);
}

// With rules given, both equal short texts are emptied, the spoken one too, unlike in the test
// without rules. The street carries a fix-up tag that must be gone from the display markup.
TEST(RenderPhraseTextsTest, AppliesRulesAndKeepsFixupTagsOnlyWhenSpoken) {
  Localizer hebrew;
  hebrew.SetLocale("iw", "ALL");
  NameRows rows;
  TurnPhrase phrase(&hebrew, SignSet());
  phrase.distance = 10.0;
  phrase.maneuver.set_turn_kind(corvid::TURN_KIND_2);
  phrase.maneuver.set_side(corvid::TURN_SIDE_LEFT);
  NameRow street("רחוב", "iw");
  street.fixup_tag = 12;
  phrase.onto_roads = rows.Set({street});
  LanguageRules rules("iw", false);
  RenderPhraseTexts(&phrase, RenderRequest(), &rules, true);
  // The Hebrew catalog writes "ל-" before the road list; before a Hebrew name the rule drops
  // the hyphen, in the display text (across the road list's tags) and in the spoken one.
  EXPECT_EQ(phrase.texts[StepPhrase::kMarkup],
            "<step maneuver='TURN' meters='10'>פנה <turn side='LEFT'>שמאלה</turn> ל"
            "<roadlist><road lang='iw'>רחוב</road></roadlist></step>");
  EXPECT_EQ(phrase.texts[StepPhrase::kShortMarkup], "");
  EXPECT_EQ(phrase.texts[StepPhrase::kSpokenMarkup], "פנה שמאלה לרחוב");
  EXPECT_EQ(phrase.texts[StepPhrase::kSpokenShortMarkup], "");

  // The Hebrew prefix rule on rendered texts: the hyphen goes also before the road list's tags,
  // which hold the fix-up tag until the rule has run.
  class Prefixed : public StraightPhrase {
   public:
    using StraightPhrase::StraightPhrase;
    // Writes the letter and its hyphen directly before the road list, so the case does not depend
    // on the catalog's wording. The bytes D7 91 are one Hebrew letter in UTF-8.
    void LongText(const RenderRequest& request, std::string* out) override {
      *out += " \xD7\x91-" + RoadList(request, onto_roads);
    }
  };
  // No distance is set, hence meters='0' in the markup.
  Prefixed prefixed(&hebrew, SignSet());
  prefixed.onto_roads = rows.Set({street});
  RenderPhraseTexts(&prefixed, RenderRequest(), &rules, true);
  EXPECT_EQ(prefixed.texts[StepPhrase::kMarkup],
            "<step maneuver='STRAIGHT' meters='0'> \xD7\x91<roadlist><road lang='iw'>רחוב</road>"
            "</roadlist></step>");
  // The leading space comes from LongText and survives both the rules and the stripping of tags.
  EXPECT_EQ(prefixed.texts[StepPhrase::kSpokenMarkup], " \xD7\x91רחוב");
  // The rules go by the code they are given: made for "he" instead of "iw", they leave the hyphen,
  // even though the localizer and the name are the same.
  LanguageRules hebrew_code("he", false);
  // A new phrase, since RenderPhraseTexts is to be called once per phrase.
  Prefixed unchanged(&hebrew, SignSet());
  unchanged.onto_roads = rows.Set({street});
  RenderPhraseTexts(&unchanged, RenderRequest(), &hebrew_code, false);
  EXPECT_NE(unchanged.texts[StepPhrase::kMarkup].find("\xD7\x91-<roadlist>"), std::string::npos);
}

// The attribute is removed from the display markup without any rules as well. With `spoken` unset
// the spoken markup stays empty, so the test renders the guidance markup itself through StepMarkup
// to show that the tag is there at that stage.
TEST(RenderPhraseTextsTest, FixupTagsGoFromTheDisplayTexts) {
  Localizer english;
  NameRows rows;
  StraightPhrase phrase(&english, SignSet());
  NameRow street("Main St");
  street.fixup_tag = 12;
  phrase.onto_roads = rows.Set({street});
  RenderPhraseTexts(&phrase, RenderRequest(), nullptr, false);
  EXPECT_EQ(phrase.texts[StepPhrase::kMarkup],
            "<step maneuver='STRAIGHT' meters='0'>Continue straight onto <roadlist><road "
            "lang='en'>Main St</road></roadlist></step>");
  EXPECT_EQ(phrase.texts[StepPhrase::kSpokenMarkup], "");
  // The spoken markup keeps the tag until it is made plain.
  std::string spoken;
  RenderRequest guidance;
  guidance.variant = kGuidanceVariant;
  phrase.StepMarkup(guidance, false, &spoken);
  EXPECT_NE(spoken.find("name_fixup_tag='12'"), std::string::npos);
}

// The second line holds the road list, wrapped in <sub>. The short markup ends before it, so the
// two texts differ and, unlike in the other cases, the short one is kept.
TEST(RenderPhraseTextsTest, PreparesMultilineOncePerRender) {
  Localizer english;
  NameRows rows;
  StraightPhrase phrase(&english, SignSet());
  phrase.multiline = true;
  phrase.onto_roads = rows.Set({{"Main St"}});
  RenderPhraseTexts(&phrase, RenderRequest(), nullptr, false);
  // Set during the render, as the test itself sets just `multiline`.
  EXPECT_TRUE(phrase.onto_on_second_line);
  EXPECT_EQ(phrase.texts[StepPhrase::kMarkup],
            "<step maneuver='STRAIGHT' meters='0' style='multiline'>Continue straight <sub>onto "
            "<roadlist><road lang='en'>Main St</road></roadlist></sub></step>");
  EXPECT_EQ(phrase.texts[StepPhrase::kShortMarkup],
            "<step maneuver='STRAIGHT' meters='0' style='multiline'>Continue straight</step>");
}

// The guidance variant spells the number for speech, "1 o 1", while the display variant keeps
// "101". Both put "Route" before it.
TEST(RenderPhraseTextsTest, SpokenRoadNumbers) {
  Localizer english;
  NameRows rows;
  StraightPhrase phrase(&english, SignSet());
  phrase.onto_roads = rows.Set({{"101", "und", kNameFlagRouteNumber}});
  RenderPhraseTexts(&phrase, RenderRequest(), nullptr, true);
  EXPECT_EQ(phrase.texts[StepPhrase::kSpokenMarkup], "Continue straight onto Route 1 o 1");
  EXPECT_NE(phrase.texts[StepPhrase::kMarkup].find(">Route 101</road>"), std::string::npos);
}

}  // namespace
}  // namespace zud
