/*
 * Checks distance sentences from end to end: rounding, choice of the message, choice of the road
 * name, and ICU plural forms. NamedStep stands in for the real step phrases and carries a maneuver
 * type, a length and name references; Context() supplies a request with distance sentences
 * switched on, and Describe() wraps the step in a record and makes the call. Expected texts are
 * whole sentences, so a change in a rule table, a message or the name markup shows up here.
 */
#include "offline/routing/describer/distance_phrase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/road_name.h"
#include "offline/routing/describer/sign_set.h"
#include "offline/routing/describer/step_phrase.h"
#include "offline/routing/describer/testing/name_rows.h"
#include "offline/routing/describer/testing/test_catalogs.h"

namespace zud {
namespace {

// A step of any maneuver type with the name references a test gives it.
class NamedStep : public StepPhrase {
 public:
  // Signs go to the base class and are collected from there; `class_refs` holds only the other
  // references.
  NamedStep(const Localizer* localizer, const SignSet& signs, uint32_t type, double meters)
      : StepPhrase(localizer, signs), type_(type) {
    distance = meters;
  }
  uint32_t ManeuverType() const override { return type_; }
  // Distance sentences do not go through the step's own text, so it can stay empty.
  void LongText(const RenderRequest& /*request*/, std::string* /*out*/) override {}

  // Holds plain pointers to the tests' name sets, which must outlive the step.
  std::vector<NameRef> class_refs;

 protected:
  // The hook through which `class_refs` join the references that the distance sentence collects.
  void AddClassNameRefs(std::vector<NameRef>* records) const override {
    records->insert(records->end(), class_refs.begin(), class_refs.end());
  }

 private:
  uint32_t type_;
};

// The flag must not be 0, or every sentence would come out empty. A caller may replace `rounding`
// afterwards to reach a table that no units mode selects.
DistancePhraseContext Context(const Localizer* localizer, int units_mode) {
  DistancePhraseContext context;
  context.request.flag = 1;
  context.request.variant = kGuidanceVariant;
  context.localizer = localizer;
  context.rounding = &DistanceRulesForUnitsMode(units_mode);
  return context;
}

// `phrase` may be null, which stands for a record without a step.
std::string Describe(const DistancePhraseContext& context, StepPhrase* phrase) {
  PhraseRecord record;
  record.phrase = phrase;
  return DescribeDistanceWithRoads(context, record);
}

constexpr double kFoot = 0.3048;
constexpr double kMile = 1609.344;

TEST(DistancePhraseTest, RoundingOfTheUnitsModes) {
  Localizer english;
  const SignSet no_signs;
  // Several rows sit at the edge of a rounding step: 90 m gives 50 and 95 m gives 100; 2500 m goes
  // up to 3 kilometers, while 4023 m, just under 2.5 miles, goes down to 2. Lengths become whole
  // meters first, so 100 feet (30.48 m) enter the table as 30 m and still come out as 100 feet.
  // Mode 2 uses the metric rules like mode 0.
  struct Case {
    int units_mode;
    double meters;
    std::string text;
  } cases[] = {
      {0, 90, "Continue for 50 meters"},
      {0, 95, "Continue for 100 meters"},
      {0, 949, "Continue for 800 meters"},
      {0, 1299, "Continue for one kilometer"},
      {2, 1500, "Continue for one and a half kilometers"},
      {0, 1850, "Continue for 2 kilometers"},
      {0, 2500, "Continue for 3 kilometers"},
      {1, 100 * kFoot, "Continue for 100 feet"},
      {1, 0.3 * kMile, "Continue for a quarter mile"},
      {1, 0.5 * kMile, "Continue for a half mile"},
      {1, 0.8 * kMile, "Continue for three quarters of a mile"},
      {1, 1.2 * kMile, "Continue for one mile"},
      {1, 1.6 * kMile, "Continue for one and a half miles"},
      {1, 5000, "Continue for 3 miles"},
      {1, 4023, "Continue for 2 miles"},
  };
  for (const Case& c : cases) {
    NamedStep step(&english, no_signs, kManeuverStraight, c.meters);
    EXPECT_EQ(Describe(Context(&english, c.units_mode), &step), c.text)
        << c.units_mode << " " << c.meters;
  }
}

TEST(DistancePhraseTest, EveryUnitWithAndWithoutRoadName) {
  Localizer english;
  NameRows rows;
  const SignSet no_signs;
  const RoadNameSet main_st = rows.Set({NameRow("Main St")});
  const std::string road = "<roadlist><road lang='en'>Main St</road></roadlist>";
  // One kilometer has no message of its own: it is the kilometers pattern with the value 1. One
  // and a half kilometers, by contrast, is a separate unit, as are the quarter, half and three
  // quarter miles.
  struct Case {
    const DistanceRuleTable* rules;
    double meters;
    std::string with_name;
    std::string without_name;
  } cases[] = {
      {&ImperialDistanceRules(), 100 * kFoot, "Continue on " + road + " for 100 feet",
       "Continue for 100 feet"},
      {&YardDistanceRules(), 100, "Continue on " + road + " for 100 yards",
       "Continue for 100 yards"},
      {&MetricDistanceRules(), 400, "Continue on " + road + " for 400 meters",
       "Continue for 400 meters"},
      {&MetricDistanceRules(), 7400, "Continue on " + road + " for 7 kilometers",
       "Continue for 7 kilometers"},
      {&MetricDistanceRules(), 1000, "Continue on " + road + " for one kilometer",
       "Continue for one kilometer"},
      {&ImperialDistanceRules(), 20000, "Continue on " + road + " for 12 miles",
       "Continue for 12 miles"},
      {&MetricDistanceRules(), 1600, "Continue on " + road + " for one and a half kilometers",
       "Continue for one and a half kilometers"},
      {&ImperialDistanceRules(), 0.3 * kMile, "Continue on " + road + " for a quarter mile",
       "Continue for a quarter mile"},
      {&ImperialDistanceRules(), 0.6 * kMile, "Continue on " + road + " for a half mile",
       "Continue for a half mile"},
      {&ImperialDistanceRules(), 0.9 * kMile,
       "Continue on " + road + " for three quarters of a mile",
       "Continue for three quarters of a mile"},
      {&ImperialDistanceRules(), 1.7 * kMile, "Continue on " + road + " for one and a half miles",
       "Continue for one and a half miles"},
  };
  for (const Case& c : cases) {
    DistancePhraseContext context = Context(&english, 0);
    // Replaces the table from the units mode, because the yard rules cannot be selected through
    // one.
    context.rounding = c.rules;
    NamedStep named(&english, no_signs, kManeuverStraight, c.meters);
    named.class_refs = {{kRoleOnto, nullptr, &main_st, nullptr}};
    EXPECT_EQ(Describe(context, &named), c.with_name) << c.meters;
    // Same length and rules as above, without a reference, so that only the message differs.
    NamedStep unnamed(&english, no_signs, kManeuverStraight, c.meters);
    EXPECT_EQ(Describe(context, &unnamed), c.without_name) << c.meters;
  }
}

TEST(DistancePhraseTest, ChoiceOfTheRoadName) {
  Localizer english;
  NameRows rows;
  const SignSet no_signs;
  // One sign of each kind: an exit number, a destination and a road. Only the last may be named in
  // a distance sentence.
  const SignSet ramp_signs = rows.Signs({NameRow("12A", "en", kNameFlagExitNumber),
                                         NameRow("Seattle", "en", kNameFlagToward),
                                         NameRow("I-5")});
  const SignSet exit_only = rows.Signs({NameRow("12A", "en", kNameFlagExitNumber),
                                        NameRow("Seattle", "en", kNameFlagToward)});
  const RoadNameSet main_st = rows.Set({NameRow("Main St")});
  const RoadNameSet elm_st = rows.Set({NameRow("Elm St")});
  // The further text "Old Town" puts this name ahead of others, but it does not appear in the
  // expected markup itself.
  const RoadNameSet with_further = rows.Set({NameRow("Oak St", "en", 0, "Old Town")});
  const RoadNameSet former = rows.Set({NameRow("Pine St")});
  // Holds a single name, since a distance sentence names one road even when several qualify.
  auto list = [](const std::string& name) {
    return "Continue on <roadlist><road lang='en'>" + name + "</road></roadlist> for 300 meters";
  };
  // On a straight step a preferred road beats the one listed before it. On a ramp, I-5 from the
  // signs beats the plain road Main St but yields to the preferred Elm St. When the signs hold
  // only an exit number and a destination, the fork falls back on Main St, and without any road
  // the sentence has no name.
  struct Case {
    const char* what;
    uint32_t type;
    const SignSet* signs;
    std::vector<NameRef> refs;
    std::string text;
  } cases[] = {
      {"onto road", kManeuverStraight, &no_signs, {{kRoleOnto, nullptr, &main_st, nullptr}},
       list("Main St")},
      {"preferred continuation over others",
       kManeuverStraight,
       &no_signs,
       {{kRoleOnto, nullptr, &main_st, nullptr}, {kRolePreferred, nullptr, &elm_st, nullptr}},
       list("Elm St")},
      {"further text first",
       kManeuverStraight,
       &no_signs,
       {{kRoleOnto, nullptr, &main_st, nullptr}, {kRoleOnto, nullptr, &with_further, nullptr}},
       "Continue on <roadlist><road lang='en'>Oak St</road></roadlist> for 300 meters"},
      {"other roles ignored", kManeuverStraight, &no_signs,
       {{kRoleFormer, nullptr, &former, nullptr}}, "Continue for 300 meters"},
      {"ramp from its signs", kManeuverOffRamp, &ramp_signs,
       {{kRoleOnto, nullptr, &main_st, nullptr}}, list("I-5")},
      {"ramp with a preferred road",
       kManeuverOnRamp,
       &ramp_signs,
       {{kRoleOnto, nullptr, &main_st, nullptr}, {kRolePreferred, nullptr, &elm_st, nullptr}},
       list("Elm St")},
      {"fork signs of exit numbers and destinations only", kManeuverFork, &exit_only,
       {{kRoleOnto, nullptr, &main_st, nullptr}}, list("Main St")},
      {"exit numbers and destinations never named", kManeuverOffRamp, &exit_only, {},
       "Continue for 300 meters"},
  };
  for (const Case& c : cases) {
    NamedStep step(&english, *c.signs, c.type, 300);
    step.class_refs = c.refs;
    EXPECT_EQ(Describe(Context(&english, 0), &step), c.text) << c.what;
  }
}

TEST(DistancePhraseTest, NoSentence) {
  Localizer english;
  const SignSet no_signs;
  NamedStep step(&english, no_signs, kManeuverStraight, 300);
  DistancePhraseContext off = Context(&english, 0);
  off.request.flag = 0;
  EXPECT_EQ(Describe(off, &step), "");
  EXPECT_EQ(Describe(Context(&english, 0), nullptr), "");

  // The same step would otherwise give a sentence for 300 meters. The greeting replaces it, with
  // its markup passed through as it stands.
  step.texts[StepPhrase::kGreetingText] = "Welcome to <b>Zurich</b>";
  EXPECT_EQ(Describe(Context(&english, 0), &step), "Welcome to <b>Zurich</b>");

  // The pattern lacks its last closing brace, so ICU rejects it. 4317 is the message for meters
  // without a road name, the one a 300 m step looks up. The terminating zero is appended as a
  // character because a string built from a literal ends at the first zero.
  const std::unique_ptr<Localizer> broken = TestCatalogLocalizer(
      "en", "GB", std::string("4317 {number_of_distance_units, plural, =1 {one meter}") + '\0');
  NamedStep broken_step(broken.get(), no_signs, kManeuverStraight, 300);
  EXPECT_EQ(Describe(Context(broken.get(), 0), &broken_step), "");
}

// The plural form must follow the localizer's locale, not English: Polish uses "one" for 1, "few"
// for 2 and 22, and "many" for 5 and 25. An English rule would give the "other" form for all but
// the first.
TEST(DistancePhraseTest, PolishPluralForms) {
  const std::unique_ptr<Localizer> polish = TestCatalogLocalizer(
      "pl", "PL",
      std::string("4315 {number_of_distance_units, plural, one {# kilometr} few {# kilometry} "
                  "many {# kilometrów} other {# kilometra}}") +
          '\0');
  const SignSet no_signs;
  struct Case {
    double meters;
    std::string text;
  } cases[] = {
      {1000, "1 kilometr"},   {2000, "2 kilometry"},   {5000, "5 kilometrów"},
      {22000, "22 kilometry"}, {25000, "25 kilometrów"},
  };
  for (const Case& c : cases) {
    NamedStep step(polish.get(), no_signs, kManeuverStraight, c.meters);
    EXPECT_EQ(Describe(Context(polish.get(), 0), &step), c.text) << c.meters;
  }
}

TEST(DistancePhraseTest, FeetAndYardsStayEnglish) {
  // These are the feet and yards messages, with and without a road name. A German localizer hands
  // back the fallback text passed to it.
  for (int32_t id : {4308, 4309, 4318, 4319}) {
    Localizer localizer;
    localizer.SetLocale("de", "DE");
    EXPECT_STREQ(localizer.GetMessage(id, "english"), "english") << id;
  }
  // Checks both ends of the id table: the first unit with a road name and the last one without.
  EXPECT_EQ(DistanceSentenceId(DistancePhraseUnit::FEET, true), 4309);
  EXPECT_EQ(DistanceSentenceId(DistancePhraseUnit::ONE_AND_A_HALF_MILES, false), 4314);
}

}  // namespace
}  // namespace zud
