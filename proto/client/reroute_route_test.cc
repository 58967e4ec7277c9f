/*
 * Checks both reroute functions against one small hand-made message. Answer() builds it afresh for
 * each use, the tests alter their copy, often through Trip(), and then compare the points, the
 * fields or the failure code. The message has two paths, which ReadPreviousRoute accepts and
 * FinishRerouteAnswer refuses, so a test that needs the latter to succeed removes the second path
 * first.
 */
#include "proto/client/reroute_route.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

using directions::VelkinDirectionsResponseProto;

// An answer with one trip over a polyline of five points (i, 10 * i), whose two paths begin at
// points 1 and 3.
VelkinDirectionsResponseProto Answer() {
  VelkinDirectionsResponseProto answer;
  directions::DirectionsProto* directions =
      answer.mutable_directions_response()->mutable_directions();
  directions::CompactPolylineProto* polyline = directions->add_polylines();
  CompactPolylineWriter writer(polyline);
  // Append takes absolute coordinates and fills the polyline's two delta lists, which must stay
  // equally long for the answer to be readable.
  for (int i = 0; i < 5; ++i) writer.Append(i, 10 * i);
  polyline->set_field_4(70);
  lumo_velkin::directions::Trip* trip = directions->add_trips();
  trip->set_polyline_index(0);
  // One group with one step per path is enough: the indexes 1 and 3 become the start and end of
  // the range read.
  for (int start : {1, 3}) {
    trip->add_paths()->add_step_group()->add_step()->set_polyline_point_index(start);
  }
  return answer;
}

// The pointer leads into `answer`, which must already hold a trip, since mutable_trips(0) does not
// add one.
lumo_velkin::directions::Trip* Trip(VelkinDirectionsResponseProto* answer) {
  return answer->mutable_directions_response()->mutable_directions()->mutable_trips(0);
}

TEST(RerouteRouteTest, ReadsFromTheFirstPathToTheSecond) {
  VelkinDirectionsResponseProto answer = Answer();
  StatusOr<PreviousRoute> route = ReadPreviousRoute(answer, 0);
  ASSERT_TRUE(route.ok());
  // Point 3, where the second path begins, is part of the result too.
  EXPECT_EQ(route.value().points, (std::vector<PolylinePoint>{{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(route.value().polyline_field_4, 70);
}

TEST(RerouteRouteTest, OnePathRunsToTheLastPoint) {
  VelkinDirectionsResponseProto answer = Answer();
  // Without a second path the end comes from the polyline: five points give end 4, so points 1 to
  // 4 make four.
  Trip(&answer)->mutable_paths()->RemoveLast();
  // An empty first step group is passed over.
  lumo_velkin::directions::Path* path = Trip(&answer)->mutable_paths(0);
  path->clear_step_group();
  path->add_step_group();
  path->add_step_group()->add_step()->set_polyline_point_index(1);
  StatusOr<PreviousRoute> route = ReadPreviousRoute(answer, 0);
  ASSERT_TRUE(route.ok());
  EXPECT_EQ(route.value().points.size(), 4u);
  EXPECT_EQ(route.value().points.back(), (PolylinePoint{4, 40}));
}

// Each case departs from a readable answer in one respect, by its trip index or by its spoil
// function, so a failure leads to a single check.
TEST(RerouteRouteTest, RejectsWhatThePreviousAnswerCannotBack) {
  struct Case {
    const char* name;
    int64_t trip_index;
    std::function<void(VelkinDirectionsResponseProto*)> spoil;
  };
  // Makes a spoil function that moves the first step of a path. It captures by value because it
  // runs after `path` and `index` have gone out of scope.
  auto start = [](int path, int index) {
    return [=](VelkinDirectionsResponseProto* a) {
      Trip(a)->mutable_paths(path)->mutable_step_group(0)->mutable_step(0)->set_polyline_point_index(
          index);
    };
  };
  // The bad values lie right at the limits: trip 1 of 1, polyline 1 of 1, start 4 against end 3,
  // end 5 of 5 points. The low 32 bits of 1 << 32 are zero, so narrowing it too early would read
  // trip 0.
  const Case cases[] = {
      {"trip index equals the trip count", 1, [](VelkinDirectionsResponseProto*) {}},
      {"negative trip index", -1, [](VelkinDirectionsResponseProto*) {}},
      {"trip index past 32 bits", int64_t{1} << 32, [](VelkinDirectionsResponseProto*) {}},
      {"negative polyline index", 0, [](auto* a) { Trip(a)->set_polyline_index(-1); }},
      {"polyline index past the end", 0, [](auto* a) { Trip(a)->set_polyline_index(1); }},
      {"lists of different length", 0,
       [](auto* a) {
         // One extra latitude delta makes the lists unequal while every index stays in range.
         a->mutable_directions_response()->mutable_directions()->mutable_polylines(0)->add_lat_deltas(1);
       }},
      {"no path", 0, [](auto* a) { Trip(a)->clear_paths(); }},
      {"first path without a step", 0,
       [](auto* a) { Trip(a)->mutable_paths(0)->mutable_step_group(0)->clear_step(); }},
      {"second path without a step", 0,
       [](auto* a) { Trip(a)->mutable_paths(1)->clear_step_group(); }},
      {"negative start", 0, start(0, -1)},
      {"start after end", 0, start(0, 4)},
      {"end past the last point", 0, start(1, 5)},
      {"empty answer", 0, [](auto* a) { a->Clear(); }},
  };
  for (const Case& c : cases) {
    VelkinDirectionsResponseProto answer = Answer();
    c.spoil(&answer);
    StatusOr<PreviousRoute> route = ReadPreviousRoute(answer, c.trip_index);
    EXPECT_FALSE(route.ok()) << c.name;
    EXPECT_EQ(route.canonical_code(), kCodeFailure) << c.name;
  }
  VelkinDirectionsResponseProto answer = Answer();
  start(0, 3)(&answer);  // start equal to end is a one-point route
  EXPECT_TRUE(ReadPreviousRoute(answer, 0).ok());
}

TEST(RerouteRouteTest, FinishKeepsTheLargerField4AndDropsTheTokens) {
  VelkinDirectionsResponseProto answer = Answer();
  Trip(&answer)->mutable_paths()->RemoveLast();
  Trip(&answer)->set_update_token("token");
  Trip(&answer)->set_field_27("27");
  ASSERT_TRUE(FinishRerouteAnswer(90, &answer).ok());
  const directions::DirectionsProto& directions = answer.directions_response().directions();
  EXPECT_EQ(directions.polylines(0).field_4(), 90);
  EXPECT_FALSE(directions.trips(0).has_update_token());
  EXPECT_FALSE(directions.trips(0).has_field_27());
  // A lower previous value must not pull field 4 down, and a trip whose tokens are already cleared
  // is still accepted.
  ASSERT_TRUE(FinishRerouteAnswer(50, &answer).ok());
  EXPECT_EQ(answer.directions_response().directions().polylines(0).field_4(), 90);
}

TEST(RerouteRouteTest, FinishWantsOneTripOnePathOnePolyline) {
  const std::function<void(VelkinDirectionsResponseProto*)> spoils[] = {
      [](auto*) {},  // two paths
      [](auto* a) {
        // With the second path gone, the added trip is the sole reason for the failure.
        Trip(a)->mutable_paths()->RemoveLast();
        a->mutable_directions_response()->mutable_directions()->add_trips()->add_paths();
      },
      [](auto* a) {
        Trip(a)->mutable_paths()->RemoveLast();
        a->mutable_directions_response()->mutable_directions()->add_polylines();
      },
      [](auto* a) { a->Clear(); },
  };
  for (const auto& spoil : spoils) {
    VelkinDirectionsResponseProto answer = Answer();
    spoil(&answer);
    // Comparing serialized bytes also catches an empty submessage created by a failed call. The
    // cleared answer shows this best, as it serializes to nothing beforehand.
    const std::string before = answer.SerializeAsString();
    Status status = FinishRerouteAnswer(90, &answer);
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(answer.SerializeAsString(), before);
  }
}

}  // namespace
}  // namespace zud
