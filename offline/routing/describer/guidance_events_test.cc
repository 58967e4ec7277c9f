/*
 * Checks the events GuidanceEventBuilder makes for small hand-built paths by turning them into
 * text and comparing whole lines. Each test adds fake phrases with preset texts to the fixture's
 * step list, then Build hands raw pointers to them to a fresh builder and prints the records it
 * returns. Because most expectations are complete listings, an event that must be dropped is
 * checked simply by its line being absent. Steps pile up within a test, so tests that run several
 * paths clear the list first.
 */
#include "offline/routing/describer/guidance_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zud {
namespace {

// A rendered step of a given type, length and time.
class RenderedStep : public StepPhrase {
 public:
  // The long text must be put together before the last line moves `text` away; in the other order
  // it would be built from a moved-from string. The suffix tells the two texts apart in the
  // expectations: with it the long one was used, without it the short one.
  RenderedStep(const Localizer* localizer, uint32_t type, double meters, double seconds,
               std::string text)
      : StepPhrase(localizer, SignSet()), type_(type) {
    distance = meters;
    duration = seconds;
    texts[kSpokenMarkup] = text + " onto A St";
    texts[kSpokenShortMarkup] = std::move(text);
  }
  uint32_t ManeuverType() const override { return type_; }
  uint32_t TurnType() const override { return turn_type; }
  // Writes nothing, since the texts the events need are already filled in by the constructor.
  void LongText(const RenderRequest& /*request*/, std::string* /*out*/) override {}

  // Anything but 4 keeps a turn step a turn, because type 4 would make it count as a fork.
  uint32_t turn_type = 2;

 private:
  uint32_t type_;
};

// Events as "kind distance time offset [joined] 'text'" (text only when set), one per line.
std::string Events(const std::vector<PhraseRecord>& events) {
  std::string out;
  for (const PhraseRecord& e : events) {
    out += std::to_string(e.kind) + " " + std::to_string(e.distance) + " " +
           std::to_string(e.time) + " " + std::to_string(e.offset) + " step" +
           std::to_string(e.step_index);
    if (e.joined) out += " joined";
    // A record that has an empty text prints '' while one without a text prints nothing, so the
    // expectations can tell the two apart.
    if (e.has_text) out += " '" + e.text + "'";
    out += "\n";
  }
  return out;
}

class GuidanceEventsTest : public testing::Test {
 protected:
  // The returned pointer stays valid while more steps are added, since the vector moves only the
  // owning pointers, but clearing steps_ destroys the phrase.
  RenderedStep* Step(uint32_t type, double meters, double seconds, std::string text = "") {
    steps_.push_back(std::make_unique<RenderedStep>(&english_, type, meters, seconds, text));
    return steps_.back().get();
  }
  RenderedStep* Arrival() {
    RenderedStep* arrival = Step(kManeuverDestination, 0, 0);
    arrival->texts[StepPhrase::kApproachText] = "You will arrive";
    arrival->texts[StepPhrase::kArrivalText] = "You have arrived";
    return arrival;
  }
  std::string Build(const std::set<std::string>& countries = {}) {
    std::vector<StepPhrase*> path;
    for (const auto& step : steps_) path.push_back(step.get());
    GuidanceEventBuilder builder;
    builder.steps = &path;
    builder.localizer = &english_;
    builder.distance_context.request.flag = 1;
    builder.distance_context.localizer = &english_;
    builder.distance_context.rounding = &MetricDistanceRules();
    // Starts with one stale record, so every test also checks that the builder replaces the
    // contents; a record left over would show up as an extra first line.
    std::vector<PhraseRecord> events(1);
    builder.Build(countries, &events);
    return Events(events);
  }

  Localizer english_;
  std::vector<std::unique_ptr<RenderedStep>> steps_;
};

TEST_F(GuidanceEventsTest, ArrivalAlone) {
  // The arrival text is set here as well, so this shows that the greeting takes its place in the
  // action event.
  Arrival()->texts[StepPhrase::kGreetingText] = "Welcome";
  EXPECT_EQ(Build(),
            "0 200 30 0 step0 'You will arrive'\n"
            "1 60 0 0 step0 'Welcome'\n");
  steps_.clear();
  Arrival();
  EXPECT_EQ(Build(),
            "0 200 30 0 step0 'You will arrive'\n"
            "1 60 0 0 step0 'You have arrived'\n");
}

// The departure gives only its action and follow-up events. The follow-up starts at offset 100,
// the default action distance, and its own distance is one less, 99.
TEST_F(GuidanceEventsTest, DepartureHasNoPrepareEvent) {
  Step(kManeuverDepart, 1000, 60, "Head north");
  Arrival();
  EXPECT_EQ(Build(),
            "1 100 10 0 step0\n"
            "2 99 0 100 step0 'Continue for one kilometer'\n"
            "0 200 30 0 step1 'You will arrive'\n"
            "1 60 0 0 step1 'You have arrived'\n");
}

// The 150 m step is too short for separate announcements. Its action event joins its own long text
// with the short text of the next turn, its follow-up text becomes empty, and step 2 loses its
// prepare event but keeps its action event.
TEST_F(GuidanceEventsTest, ShortStepBetweenTwoTurnsIsJoined) {
  Step(kManeuverDepart, 1000, 60, "Head north");
  Step(kManeuverTurn, 150, 40, "Turn left");
  Step(kManeuverTurn, 1000, 60, "Turn right");
  Arrival();
  EXPECT_EQ(Build(),
            "1 100 10 0 step0\n"
            "2 99 0 100 step0 'Continue for one kilometer'\n"
            "0 200 30 0 step1 'Turn left'\n"
            "1 100 10 0 step1 joined 'Turn left onto A St, then Turn right'\n"
            "2 99 0 100 step1 ''\n"
            "1 100 10 0 step2\n"
            "2 99 0 100 step2 'Continue for one kilometer'\n"
            "0 200 30 0 step3 'You will arrive'\n"
            "1 60 0 0 step3 'You have arrived'\n");
}

// Both cases have the same 600 m, so the time alone decides. At 45 seconds the next turn still
// gets a prepare event, at 599, one less than the step's length; at 25 seconds the turns are
// joined and that event is gone.
TEST_F(GuidanceEventsTest, StepsBelowThePrepareDistance) {
  struct Case {
    double seconds;
    std::string events;
  } cases[] = {
      {45,
       "1 100 10 0 step0\n"
       "2 99 0 100 step0 ''\n"
       "0 599 30 0 step1 'Turn right'\n"
       "1 100 10 0 step1\n"
       "2 99 0 100 step1 'Continue for one kilometer'\n"},
      {25,
       "1 100 10 0 step0 joined 'Turn left onto A St, then Turn right'\n"
       "2 99 0 100 step0 ''\n"
       "1 100 10 0 step1\n"
       "2 99 0 100 step1 'Continue for one kilometer'\n"},
  };
  for (const Case& c : cases) {
    steps_.clear();
    Step(kManeuverTurn, 600, c.seconds, "Turn left");
    Step(kManeuverTurn, 1000, 60, "Turn right");
    Arrival();
    const std::string events = Build();
    // Compares from the first step's action event on and ignores what comes before it. If that
    // event were absent, substr would throw and the test would fail.
    EXPECT_EQ(events.substr(events.find("1 100 10 0 step0")),
              c.events +
                  "0 200 30 0 step2 'You will arrive'\n"
                  "1 60 0 0 step2 'You have arrived'\n")
        << c.seconds;
  }
}

// The merge keeps its prepare and follow-up events but has no action event. The off-ramp after the
// 3000 m stretch gets a second prepare event with offset -2400 ahead of the usual one; both come
// without text, and only its action event carries the sentence.
TEST_F(GuidanceEventsTest, MergeAndRamps) {
  Step(kManeuverDepart, 1000, 60, "Head north");
  Step(kManeuverMerge, 3000, 120, "Merge");
  Step(kManeuverOffRamp, 1000, 60, "Take the exit");
  Arrival();
  EXPECT_EQ(Build(),
            "1 100 10 0 step0\n"
            "2 99 0 100 step0 'Continue for one kilometer'\n"
            "0 200 30 0 step1 'Merge'\n"
            "2 99 0 100 step1 'Continue for 3 kilometers'\n"
            "0 200 30 -2400 step2\n"
            "0 200 30 0 step2\n"
            "1 100 10 0 step2 'Take the exit'\n"
            "2 99 0 100 step2 'Continue for one kilometer'\n"
            "0 200 30 0 step3 'You will arrive'\n"
            "1 60 0 0 step3 'You have arrived'\n");
}

TEST_F(GuidanceEventsTest, TrafficCircleExitSharesTheCircle) {
  Step(kManeuverDepart, 1000, 60, "Head north");
  // The exit's action event is a third of the circle, from the value 3 set here: 120 m / 3 = 40
  // and 24 s / 3 = 8. The circle itself has no action event and the exit has no prepare event.
  Step(kManeuverTrafficCircle, 120, 24, "Enter the circle")->maneuver.set_field_7(3);
  Step(kManeuverCircleExit, 1000, 60, "Exit");
  Arrival();
  EXPECT_EQ(Build(),
            "1 100 10 0 step0\n"
            "2 99 0 100 step0 'Continue for one kilometer'\n"
            "0 200 30 0 step1\n"
            "2 99 0 100 step1 ''\n"
            "1 40 8 0 step2 'Exit'\n"
            "2 99 0 100 step2 'Continue for one kilometer'\n"
            "0 200 30 0 step3 'You will arrive'\n"
            "1 60 0 0 step3 'You have arrived'\n");
}

// 1200 m in 200 s is 6 m/s and shortens the action event of the following turn to 30 and 6, while
// 1210 m, or 6.05 m/s, leaves it at 100 and 10. The same slow step outside Japan changes nothing.
TEST_F(GuidanceEventsTest, SlowStepBeforeATurnInJapan) {
  struct Case {
    double meters;
    std::set<std::string> countries;
    std::string action;
  } cases[] = {
      {1200, {"JP"}, "1 30 6 0 step1\n"},
      {1210, {"JP"}, "1 100 10 0 step1\n"},
      {1200, {"KR"}, "1 100 10 0 step1\n"},
  };
  for (const Case& c : cases) {
    steps_.clear();
    Step(kManeuverStraight, c.meters, 200, "Go straight");
    Step(kManeuverTurn, 1000, 60, "Turn left");
    Arrival();
    const std::string events = Build(c.countries);
    // Searching for the prepare and action lines as one string also proves that no other event
    // lies between them.
    EXPECT_NE(events.find("0 200 30 0 step1 'Turn left'\n" + c.action), std::string::npos)
        << c.meters << "\n"
        << events;
  }
}

// Covers both ways of having no path, a null step list and an empty one. The first call must also
// empty the two records it is given.
TEST_F(GuidanceEventsTest, NoSteps) {
  GuidanceEventBuilder builder;
  std::vector<PhraseRecord> events(2);
  builder.Build({}, &events);
  EXPECT_TRUE(events.empty());
  std::vector<StepPhrase*> path;
  builder.steps = &path;
  builder.Build({"JP"}, &events);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace zud
