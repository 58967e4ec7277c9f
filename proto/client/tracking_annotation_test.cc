/*
 * Checks which elements receive a token, with which number and type, and where the counter ends.
 * The tests build small messages, run one annotation function, and compare the fields with
 * Token(), which calls the same MakeClickTrackingToken as the code under test. Those comparisons
 * therefore cover numbering and order, while the spelled-out token in the first test pins the
 * encoding.
 */
#include "proto/client/tracking_annotation.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/client/click_tracking.h"

namespace zud {
namespace {

// The token code cannot decode this text, but the event_id fields still receive it unchanged.
constexpr char kEvent[] = "not an event id";

std::string Token(int index, int type) { return MakeClickTrackingToken(kEvent, index, type); }

TEST(AnnotatePlaceTrackingTest, UndecodableEventIdGivesTheShortTokenAtIndexOne) {
  VelkinPlaceProto place;
  int counter = 1;
  AnnotatePlaceTracking(kEvent, &place, &counter);
  // Empty field 13 (6A 00), field 2 = 16484 (10 E4 80 01), field 1 = 1 (08 01).
  EXPECT_EQ(place.velkin_click_tracking_info().tracking_token(), "0agAQ5IABCAE");
  EXPECT_EQ(place.velkin_click_tracking_info().event_id(), kEvent);
  EXPECT_EQ(counter, 2);
}

TEST(AnnotateSearchResponseTrackingTest, ExistingTokensAndEventIdsStayAndUseNoNumber) {
  VelkinSearchResponseProto response;
  auto* first = response.add_places()->mutable_velkin_click_tracking_info();
  first->set_tracking_token("kept");
  first->set_event_id("other event");
  // This place has no tracking record yet, so the annotation has to create it.
  response.add_places();
  int counter = 1;
  AnnotateSearchResponseTracking(kEvent, &response, &counter);
  EXPECT_EQ(response.places(0).velkin_click_tracking_info().tracking_token(), "kept");
  EXPECT_EQ(response.places(0).velkin_click_tracking_info().event_id(), "other event");
  EXPECT_EQ(response.places(1).velkin_click_tracking_info().tracking_token(),
            Token(1, kTrackedPlace));
  EXPECT_EQ(response.event_id(), kEvent);
  // Two places move the counter by only one, since the first kept its token.
  EXPECT_EQ(counter, 2);

  // The response has no places and no directions, so nothing takes a number, and the walk must not
  // create a directions answer on the way.
  VelkinSearchResponseProto empty;
  empty.set_event_id("first");
  AnnotateSearchResponseTracking(kEvent, &empty, &counter);
  EXPECT_EQ(empty.event_id(), "first");
  EXPECT_FALSE(empty.has_directions_response());
}

// Places first, then the directions inside the response: locations, then per trip the trip,
// each group and its steps.
TEST(AnnotateSearchResponseTrackingTest, WalkOrderNumbersStepsAfterTheirGroup) {
  VelkinSearchResponseProto response;
  response.add_places();
  auto* directions = response.mutable_directions_response()->mutable_directions_response();
  auto* result = directions->mutable_directions()->add_waypoint_results();
  result->mutable_location();
  result->add_alternatives();
  auto* trip = directions->mutable_directions()->add_trips();
  auto* path = trip->add_paths();
  for (int g = 0; g < 2; ++g) {
    auto* group = path->add_step_group();
    group->add_step();
    group->add_step();
  }
  // A kept step in the middle of a group shows that numbering closes the gap: group 8 is followed
  // by the kept step, then by step 9.
  path->mutable_step_group(1)->mutable_step(0)->set_field_6("kept");
  int counter = 1;
  AnnotateSearchResponseTracking(kEvent, &response, &counter);

  EXPECT_EQ(response.places(0).velkin_click_tracking_info().tracking_token(),
            Token(1, kTrackedPlace));
  // `result`, `trip` and `path` point into the response, which is annotated in place, so they show
  // the stamped values.
  EXPECT_EQ(result->location().tracking_token(), Token(2, kTrackedWaypointLocation));
  EXPECT_EQ(result->alternatives(0).tracking_token(), Token(3, kTrackedWaypointLocation));
  EXPECT_EQ(trip->tracking_token(), Token(4, kTrackedTrip));
  EXPECT_EQ(trip->event_id(), kEvent);
  const std::vector<std::string> expected = {
      Token(5, kTrackedStepGroup), Token(6, kTrackedStep), Token(7, kTrackedStep),
      Token(8, kTrackedStepGroup), "kept",                 Token(9, kTrackedStep)};
  std::vector<std::string> written;
  // Collects tokens in document order, each group ahead of its steps, to match the layout of
  // `expected`.
  for (const auto& group : path->step_group()) {
    written.push_back(group.field_5());
    for (const auto& step : group.step()) written.push_back(step.field_6());
  }
  EXPECT_EQ(written, expected);
  EXPECT_EQ(directions->event_id(), kEvent);
  EXPECT_EQ(response.event_id(), kEvent);
  // Nine tokens were made, numbered 1 to 9, so the next free number is 10.
  EXPECT_EQ(counter, 10);
}

TEST(AnnotateSubElementTrackingTest, ResultWithoutLocationStampsItsAlternativesOnly) {
  directions::DirectionsResponse response;
  auto* result = response.mutable_directions()->add_waypoint_results();
  result->add_alternatives()->set_tracking_token("kept");
  result->add_alternatives();
  // Starting at 7 shows that the function continues from the caller's counter and does not restart
  // at 1.
  int counter = 7;
  AnnotateSubElementTracking(kEvent, &response, &counter);
  EXPECT_FALSE(result->has_location());
  EXPECT_EQ(result->alternatives(0).tracking_token(), "kept");
  EXPECT_EQ(result->alternatives(1).tracking_token(), Token(7, kTrackedWaypointLocation));
  EXPECT_EQ(counter, 8);
}

}  // namespace
}  // namespace zud
