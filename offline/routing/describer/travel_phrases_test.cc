/*
 * Checks the wording of the ferry, arrival and toll zone phrases and the rounding of toll
 * distances. Tables of cases are compared with the exact text, markup included, or with its start
 * where the rest does not matter. The ferry tests call the text methods directly through Sentence,
 * while the arrival and toll zone tests go through RenderPhraseTexts and RenderText. Localizers
 * are declared before the phrases that use them, since a phrase is built with a bare pointer.
 */
#include "offline/routing/describer/travel_phrases.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "offline/routing/describer/phrase_renderer.h"
#include "offline/routing/describer/testing/name_rows.h"
#include "offline/routing/describer/testing/test_catalogs.h"

namespace zud {
namespace {

// Several cases sit on both sides of a rounding edge: 324 m goes down to 300 and 325 up to 350,
// 104 gives 100 and 105 gives 110, 950 stays in metres and 951 becomes 1.0 km. In imperial, 152 m
// is still 499 ft and 153 m is already 0.1 mi.
TEST(FormatTollDistanceTest, MetricAndImperialWithAndWithoutFormatters) {
  Localizer english;
  const FormattingContext plain(&english);
  const FormattingContext en_metric(kMetricMode, icu::Locale("en"), &english);
  const FormattingContext en_imperial(kImperialMode, icu::Locale("en"), &english);
  const FormattingContext de_metric(kMetricMode, icu::Locale("de"), &english);
  struct Case {
    const FormattingContext* context;
    int32_t meters;
    std::string text;
  } cases[] = {
      {&en_metric, 250, "250&#160;m"},
      {&en_metric, 324, "300&#160;m"},
      {&en_metric, 325, "350&#160;m"},
      {&en_metric, 104, "100&#160;m"},
      {&en_metric, 105, "110&#160;m"},
      {&en_metric, 99, "99&#160;m"},
      {&en_metric, 950, "950&#160;m"},
      {&en_metric, 951, "1.0&#160;km"},
      {&en_metric, 1450, "1.5&#160;km"},
      {&en_metric, 123456, "123&#160;km"},
      {&de_metric, 1550, "1,5&#160;km"},
      {&de_metric, 1560, "1,6&#160;km"},
      {&en_imperial, 152, "499&#160;ft"},
      {&en_imperial, 153, "0.1&#160;mi"},
      {&en_imperial, 5000, "3.1&#160;mi"},
      {&plain, 250, "250.000000&#160;m"},
      {&plain, 1500, "1.500000&#160;km"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTollDistance(c.meters, *c.context), c.text) << c.meters;
  }
  // Only the first three characters are compared, which pins the digits and the decimal point and
  // leaves the unit's wording open.
  const FormattingContext arabic(kMetricMode, icu::Locale("ar", "EG"), &english);
  EXPECT_EQ(FormatTollDistance(1560, arabic).substr(0, 3), "1.6") << "Latin digits for ar";
}

class TravelPhraseTest : public ::testing::Test {
 protected:
  // Form 0 asks for the long text and any other value for the short one. The ferry methods append,
  // so the result starts from an empty string, and no PostProcess step runs on it.
  std::string Sentence(Phrase& phrase, uint32_t form) {
    RenderRequest request;
    request.form = form;
    std::string out;
    if (form == 0) {
      phrase.LongText(request, &out);
    } else {
      phrase.ShortText(request, &out);
    }
    return out;
  }

  Localizer english_;
  NameRows rows_;
};

// The number in a label is the message id of the long text. The landing place shows up in the long
// text alone, and "A&B" checks that it is escaped exactly once.
TEST_F(TravelPhraseTest, FerrySentences) {
  const std::string line = "<roadlist><road lang='en'>Blue Line</road></roadlist>";
  const std::string island = "<roadlist><road lang='en'>Island Ferry</road></roadlist>";
  struct Case {
    const char* label;
    bool ferry;
    const char* name;
    bool says_ferry;
    const char* destination;
    std::string long_text;
    std::string short_text;
  } cases[] = {
      {"12302", true, "Island Ferry", true, "Vashon", "Take the " + island + " to Vashon",
       "Take the " + island},
      {"12303", true, "Island Ferry", true, "", "Take the " + island, "Take the " + island},
      {"named ferry with an empty name", true, "", true, "", "Take the ferry", ""},
      {"12306 escaped", true, "Blue Line", false, "A&B", "Take the " + line + " ferry to A&amp;B",
       "Take the " + line + " ferry"},
      {"12310", true, "", false, "Vashon", "Take the ferry to Vashon", "Take the ferry"},
      {"12314", false, "Blue Line", false, "Calais", "Take the " + line + " train to Calais",
       "Take the " + line + " train"},
      {"12318", false, "", false, "Calais", "Take the train to Calais", "Take the train"},
  };
  for (const Case& c : cases) {
    FerryPhrase phrase(&english_, SignSet());
    phrase.ferry = c.ferry;
    if (*c.name != 0) phrase.line_names = rows_.Set({{c.name}});
    phrase.name_says_ferry = c.says_ferry;
    phrase.destination = c.destination;
    EXPECT_EQ(Sentence(phrase, 0), c.long_text) << c.label;
    EXPECT_EQ(Sentence(phrase, 1), c.short_text) << c.label;
    EXPECT_EQ(phrase.ManeuverType(), c.ferry ? 13u : 14u);
  }
}

// In a right-to-left response a landing place of the other direction is wrapped as a road name
// is; the Urdu sentence starts with it.
TEST_F(TravelPhraseTest, FerryDestinationGetsTheDirectionMarksOfARoadName) {
  Localizer urdu;
  urdu.SetLocale("ur", "ALL");
  const std::string lre = "\xE2\x80\xAA";
  const std::string pdf = "\xE2\x80\xAC";
  const std::string rlm = "\xE2\x80\x8F";
  // A Latin name stands between the embedding and its end, followed by the right-to-left mark, and
  // is escaped inside them. The Urdu name and the bare number get no marks; the space expected
  // right after them proves that nothing was inserted.
  struct Case {
    const char* destination;
    std::string start;
  } cases[] = {
      {"Harlingen", lre + "Harlingen" + pdf + rlm + " "},
      {"A&B", lre + "A&amp;B" + pdf + rlm + " "},
      {"کراچی", "کراچی "},
      {"12", "12 "},
  };
  for (const Case& c : cases) {
    FerryPhrase phrase(&urdu, SignSet());
    phrase.ferry = true;
    phrase.destination = c.destination;
    EXPECT_EQ(Sentence(phrase, 0).substr(0, c.start.size()), c.start) << c.destination;
  }
}

TEST_F(TravelPhraseTest, ArrivalTexts) {
  ArrivalPhrase arrival(&english_, SignSet());
  arrival.distance = 0.0;
  RenderPhraseTexts(&arrival, RenderRequest(), nullptr, true);
  EXPECT_EQ(arrival.texts[StepPhrase::kMarkup], "<step maneuver='DESTINATION' meters='0'></step>");
  EXPECT_EQ(arrival.texts[StepPhrase::kShortMarkup],
            "<step maneuver='DESTINATION' meters='0'>You will arrive</step>");
  EXPECT_EQ(arrival.texts[StepPhrase::kApproachText], "You will arrive at your destination");
  EXPECT_EQ(arrival.texts[StepPhrase::kArrivalText], "You have arrived");
  EXPECT_EQ(arrival.texts[StepPhrase::kGreetingText], "");
  // A catalog entry is the id, a space and the text, closed by a zero byte. The byte is appended
  // as a char, because a string built from a literal stops at the first zero.
  const std::string catalog = std::string("25630 Welcome") + '\0';
  const std::unique_ptr<Localizer> greeting = TestCatalogLocalizer("en", "GB", catalog);
  ArrivalPhrase welcomed(greeting.get(), SignSet());
  RenderPhraseTexts(&welcomed, RenderRequest(), nullptr, true);
  // The long text and the greeting share message 25630, so one catalog entry fills both; in the
  // built-in English both are empty.
  EXPECT_EQ(welcomed.texts[StepPhrase::kMarkup],
            "<step maneuver='DESTINATION' meters='0'>Welcome</step>");
  EXPECT_EQ(welcomed.texts[StepPhrase::kGreetingText], "Welcome");
}

// The cases with distances 0 and -5 set the roads too, which shows that the road is dropped along
// with the distance.
TEST_F(TravelPhraseTest, TollZoneSentences) {
  const FormattingContext metric(kMetricMode, icu::Locale("en"), &english_);
  const std::string at = "<roadlist><road lang='en'>A1</road></roadlist>";
  struct Case {
    bool entering;
    int32_t distance;
    bool roads;
    std::string text;
  } cases[] = {
      {true, 250, true,
       "Entering toll zone in <distance meters='250'>250&#160;m</distance> at " + at},
      {true, 250, false, "Entering toll zone in <distance meters='250'>250&#160;m</distance>"},
      {true, 0, true, "Entering toll zone"},
      {false, 1500, true,
       "Leaving toll zone in <distance meters='1500'>1.5&#160;km</distance> at " + at},
      {false, 1500, false, "Leaving toll zone in <distance meters='1500'>1.5&#160;km</distance>"},
      {false, -5, true, "Leaving toll zone"},
  };
  for (const Case& c : cases) {
    TollZonePhrase phrase(&english_);
    phrase.entering = c.entering;
    phrase.distance = c.distance;
    if (c.roads) phrase.at_roads = rows_.Set({{"A1"}});
    RenderRequest request;
    // RenderText must ignore this form and give the long sentence.
    request.form = 1;
    request.formatting_context = const_cast<FormattingContext*>(&metric);
    // Old content must be replaced; a method that only appends would leave it in front.
    std::string out = "stale";
    phrase.RenderText(request, &out);
    EXPECT_EQ(out, c.text) << c.distance;
  }
}

}  // namespace
}  // namespace zud
