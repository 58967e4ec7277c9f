// Click-tracking data on finished answers: every element the user can pick (a result place, a
// waypoint location, a trip, a step group, a step) gets a token of its own, and the containers
// get the event identifier text of the request. Tokens take the caller's running counter,
// which starts at 1 for each request and grows by one for every token made.
//
// Only fields that are still unset are written: an existing token or event identifier stays,
// and consumes no counter value. Plain functions over caller-owned messages.
#ifndef ZUD_PROTO_CLIENT_TRACKING_ANNOTATION_H_
#define ZUD_PROTO_CLIENT_TRACKING_ANNOTATION_H_

#include <string>

#include "proto/client/zud_directions.pb.h"
#include "proto/client/zud_place.pb.h"
#include "proto/client/zud_search.pb.h"

namespace zud {

// Element types of the tokens.
inline constexpr int kTrackedPlace = 16484;
inline constexpr int kTrackedWaypointLocation = 24189;
inline constexpr int kTrackedTrip = 16485;
inline constexpr int kTrackedStepGroup = 11244;
inline constexpr int kTrackedStep = 4726;
inline constexpr int kTrackedSuggestion = 0;

// Each result place (AnnotatePlaceTracking), then the directions answer inside the response
// when there is one (AnnotateSubElementTracking), then the response's event id.
void AnnotateSearchResponseTracking(const std::string& event_id,
                                    VelkinSearchResponseProto* response, int* counter);

// The event id and the token of the place's tracking record (created when absent).
void AnnotatePlaceTracking(const std::string& event_id, VelkinPlaceProto* place, int* counter);

// Waypoint locations (each result's location, then its alternatives), then for every trip its
// event id and token, and under it each step group followed by its steps; finally the
// response's event id.
void AnnotateSubElementTracking(const std::string& event_id,
                                directions::DirectionsResponse* response, int* counter);

}  // namespace zud

#endif  // ZUD_PROTO_CLIENT_TRACKING_ANNOTATION_H_
