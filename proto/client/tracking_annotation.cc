/*
 * Walks a finished answer and fills in the click-tracking fields that are still unset. One counter
 * is passed by pointer through the whole walk, so the visiting order decides which number an
 * element gets. AnnotateSearchResponseTracking hands each place, then the nested directions, to
 * the other two public functions, which also work alone. A second pass over the same answer writes
 * nothing and leaves the counter as it was.
 */
#include "proto/client/tracking_annotation.h"

#include "proto/client/click_tracking.h"

namespace zud {
namespace {

// The token of the next element; the counter moves on only when a token is written.
std::string NextToken(const std::string& event_id, int element_type, int* counter) {
  // The token takes the value before the increment: a counter of 1 goes into the token and leaves
  // 2 for the next element.
  return MakeClickTrackingToken(event_id, (*counter)++, element_type);
}

void StampLocation(const std::string& event_id, lumo_velkin::directions::WaypointLocation* location,
                   int* counter) {
  // The test comes before NextToken is called, since the call itself uses up a number.
  if (!location->has_tracking_token()) {
    location->set_tracking_token(NextToken(event_id, kTrackedWaypointLocation, counter));
  }
}

}  // namespace

void AnnotateSearchResponseTracking(const std::string& event_id,
                                    VelkinSearchResponseProto* response, int* counter) {
  for (VelkinPlaceProto& place : *response->mutable_places()) {
    AnnotatePlaceTracking(event_id, &place, counter);
  }
  // Both levels are tested because the mutable accessors below would otherwise add an empty
  // directions answer to a response without one.
  if (response->has_directions_response() &&
      response->directions_response().has_directions_response()) {
    AnnotateSubElementTracking(
        event_id, response->mutable_directions_response()->mutable_directions_response(), counter);
  }
  if (!response->has_event_id()) response->set_event_id(event_id);
}

void AnnotatePlaceTracking(const std::string& event_id, VelkinPlaceProto* place, int* counter) {
  VelkinClickTrackingInfoProto* info = place->mutable_velkin_click_tracking_info();
  if (!info->has_event_id()) info->set_event_id(event_id);
  if (!info->has_tracking_token()) {
    info->set_tracking_token(NextToken(event_id, kTrackedPlace, counter));
  }
}

void AnnotateSubElementTracking(const std::string& event_id,
                                directions::DirectionsResponse* response, int* counter) {
  if (response->has_directions()) {
    directions::DirectionsProto* proto = response->mutable_directions();
    for (auto& result : *proto->mutable_waypoint_results()) {
      // A result without a location must not gain one here, yet its alternatives are still
      // stamped.
      if (result.has_location()) StampLocation(event_id, result.mutable_location(), counter);
      for (auto& alternative : *result.mutable_alternatives()) {
        StampLocation(event_id, &alternative, counter);
      }
    }
    for (auto& trip : *proto->mutable_trips()) {
      if (!trip.has_event_id()) trip.set_event_id(event_id);
      if (!trip.has_tracking_token()) {
        trip.set_tracking_token(NextToken(event_id, kTrackedTrip, counter));
      }
      for (auto& path : *trip.mutable_paths()) {
        // Each group takes its number before its steps take theirs.
        for (auto& group : *path.mutable_step_group()) {
          if (!group.has_field_5()) group.set_field_5(NextToken(event_id, kTrackedStepGroup, counter));
          // Steps are numbered even when their group kept an existing field_5.
          for (auto& step : *group.mutable_step()) {
            if (!step.has_field_6()) step.set_field_6(NextToken(event_id, kTrackedStep, counter));
          }
        }
      }
    }
  }
  if (!response->has_event_id()) response->set_event_id(event_id);
}

}  // namespace zud
