/*
 * Builds a complete directions answer from three sizes, with fixed values so that equal arguments
 * give equal messages. Waypoints come first, then one polyline, then a trip whose paths share out
 * the steps; the steps point back into the polyline by index. FillSummary supplies the same basic
 * figures at the trip, path, group and step levels.
 */
#include "proto/client/directions_fixture.h"

#include <string>

#include "proto/client/compact_polyline.h"

namespace zud {
namespace {

using namespace lumo_velkin::directions;  // NOLINT: the fixture builds many of its messages

void FillSummary(int meters, int seconds, Summary* summary) {
  summary->set_travel_mode(TRAVEL_MODE_0);
  summary->mutable_distance()->set_value(meters);
  summary->mutable_distance()->set_units(Distance::UNITS_0);
  summary->mutable_duration()->set_value(seconds);
}

}  // namespace

directions::VelkinDirectionsResponseProto MakeDirectionsAnswer(int paths, int steps, int points) {
  directions::VelkinDirectionsResponseProto answer;
  answer.set_field_20(directions::VelkinDirectionsResponseProto::FIELD_20_2);
  directions::DirectionsResponse* response = answer.mutable_directions_response();
  response->set_event_id("event-1");
  directions::DirectionsProto* proto = response->mutable_directions();
  proto->set_status(SUCCESS);
  proto->set_travel_mode(TRAVEL_MODE_0);
  // A trip of n paths joins n + 1 waypoints, hence the inclusive bound. Path p below ends at the
  // address of waypoint p + 1.
  for (int w = 0; w <= paths; ++w) {
    WaypointResult* result = proto->add_waypoint_results();
    result->set_status(WaypointResult::STATUS_0);
    WaypointQuery* query = result->mutable_location()->mutable_query();
    query->set_query("Waypoint " + std::to_string(w));
    query->set_feature_id("0x0:0x" + std::to_string(1000 + w));
    query->mutable_lat_lng()->set_lat_degrees(47.5 + 0.01 * w);
    query->mutable_lat_lng()->set_lng_degrees(8.5 - 0.01 * w);
    result->mutable_location()->mutable_address()->add_lines("Street " + std::to_string(w));
  }
  CompactPolylineWriter writer(proto->add_polylines());
  // The latitude grows by 37 at each point, so neighbours are never equal and the writer drops
  // none: the lists hold exactly `points` entries. The i % 5 term makes the longitude deltas vary
  // between -52 and -57.
  for (int i = 0; i < points; ++i) writer.Append(475000000 + 37 * i, 85000000 - 53 * i + (i % 5));
  Trip* trip = proto->add_trips();
  trip->set_polyline_index(0);
  trip->set_event_id("event-1");
  trip->set_tracking_token("0token");
  trip->add_region_codes("CH");
  trip->set_update_token(std::string(120, 'u'));
  FillSummary(25000, 1800, trip->mutable_summary());
  trip->mutable_summary()->set_text("A1, Route 7");
  trip->mutable_summary()->add_notices()->set_text("This route crosses through multiple countries.");
  for (int p = 0; p < paths; ++p) {
    Path* path = trip->add_paths();
    // Integer division: with three paths each gets 8333 meters and 600 seconds. With no paths the
    // loop body, and so the division, is not reached.
    FillSummary(25000 / paths, 1800 / paths, path->mutable_summary());
    path->mutable_destination()->mutable_address()->add_lines("Street " + std::to_string(p + 1));
    StepGroup* group = path->add_step_group();
    group->set_field_4(true);
    FillSummary(25000 / paths, 1800 / paths, group->mutable_summary());
    // Multiplying before dividing spreads the remainder without losing a step: 100 steps over 3
    // paths give the ranges 0-33, 33-66 and 66-100, or 33, 33 and 34 steps.
    const int first = steps * p / paths;
    const int last = steps * (p + 1) / paths;
    for (int s = first; s < last; ++s) {
      Step* step = group->add_step();
      FillSummary(250, 18, step->mutable_summary());
      ComponentTextBox* text =
          step->mutable_summary()->add_components()->mutable_component_text_box();
      text->set_text("Turn right onto Main Street " + std::to_string(s));
      step->mutable_spoken_text()->set_text("Turn right onto Main Street");
      step->set_maneuver_type(TURN);
      step->set_turn_side(RIGHT);
      step->set_heading(NORTH_EAST);
      step->set_field_21(Step::FIELD_21_1);
      // Spreads the steps evenly along the polyline and stays within it: with 100 steps and 2,000
      // points, step 99 gets 99 * 1999 / 100 = 1979.
      step->set_polyline_point_index(points > 1 ? s * (points - 1) / steps : 0);
      DirectionsStepCueProto* cue = step->add_cue();
      cue->set_cue_type(DirectionsStepCueProto::CUE_TYPE_2);
      cue->set_text("Main Street");
      GuidanceEventProto* event = step->add_guidance_event();
      // The event type is a required field; an event without it would make the whole answer
      // incomplete.
      event->set_event_type(GuidanceEventProto::EVENT_TYPE_1);
      event->set_field_2(-120);
      event->set_text("In 200 meters, turn right");
      event->set_maneuver_code(12);
    }
  }
  return answer;
}

}  // namespace zud
