// RouteEngine::GetReroute: the followed section, the device's projection and the look-ahead
// rejoin point, the search bounds around both, one leg, and the splice of the rest of the
// followed trip behind the new leg.
#include <cmath>
#include <utility>
#include <vector>

#include "offline/routing/engine/route_engine.h"
#include "offline/routing/engine/engine_angles_internal.h"
#include "offline/routing/matcher/waypoint_matcher.h"
#include "proto/client/compact_polyline.h"
#include "proto/client/reroute_route.h"
#include "util/geometry/s2edgeutil.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"
#include "util/geometry/s2polyline.h"
#include "util/statusor.h"

namespace zud {
namespace {

using lumo_velkin::directions::Path;
using lumo_velkin::directions::Step;
using lumo_velkin::directions::StepGroup;
using lumo_velkin::directions::Summary;
using lumo_zud_offline::routing::GetDirectionsStatsProto;

constexpr double kRerouteEarthRadius = 6371010.0;
// 2 m on the sphere: the bearing radius at the rejoin point.
constexpr double kRejoinBearingRadius = 3.1392196841631075e-07;
constexpr int kManeuverArrival = 30;

Status Failure() { return Status(kCodeFailure, 0); }

WaypointLocationRecord RecordAt(const S2Point& p, double heading) {
  const S2LatLng ll = S2LatLng::FromPoint(p);
  WaypointLocationRecord r = MakeWaypointLocationRecord(ll.lat().degrees(), ll.lng().degrees());
  r.direction = heading;
  return r;
}

void CopySummary(const Summary& from, Summary* to) {
  if (from.has_distance()) *to->mutable_distance() = from.distance();
  if (from.has_duration()) *to->mutable_duration() = from.duration();
  if (from.has_travel_mode()) to->set_travel_mode(from.travel_mode());
  if (from.has_text()) to->set_text(from.text());
  *to->mutable_notices() = from.notices();
  *to->mutable_components() = from.components();
}

void CopyStep(const Step& from, int32_t first_vertex, Step* to) {
  if (from.has_summary()) CopySummary(from.summary(), to->mutable_summary());
  if (from.has_spoken_text()) *to->mutable_spoken_text() = from.spoken_text();
  if (from.has_maneuver_type()) to->set_maneuver_type(from.maneuver_type());
  if (from.has_turn_type()) to->set_turn_type(from.turn_type());
  if (from.has_turn_side()) to->set_turn_side(from.turn_side());
  if (from.has_heading()) to->set_heading(from.heading());
  if (from.has_roundabout_exit_number()) to->set_roundabout_exit_number(from.roundabout_exit_number());
  if (from.has_field_18()) to->set_field_18(from.field_18());
  *to->mutable_cue() = from.cue();
  *to->mutable_lane_guidance() = from.lane_guidance();
  *to->mutable_guidance_event() = from.guidance_event();
  *to->mutable_speed_limit_change() = from.speed_limit_change();
  if (from.has_field_17()) to->set_field_17(from.field_17());
  if (from.has_field_21()) to->set_field_21(from.field_21());
  to->set_polyline_point_index(first_vertex);
}

struct Totals {
  double seconds = 0;
  double meters = 0;
  void Add(const Summary& s) {
    seconds += s.duration().value();
    meters += s.distance().value();
  }
};

// The summary keeps its travel mode and distance units and takes the totals.
void SetSummaryTotals(const Totals& totals, Summary* summary) {
  const bool has_mode = summary->has_travel_mode();
  const auto mode = summary->travel_mode();
  const auto units = summary->distance().units();
  summary->Clear();
  if (has_mode) summary->set_travel_mode(mode);
  summary->mutable_distance()->set_units(units);
  summary->mutable_distance()->set_value(static_cast<int32_t>(std::lrint(totals.meters)));
  summary->mutable_duration()->set_value(static_cast<int32_t>(std::lrint(totals.seconds)));
}

// The steps of a path in order, across its groups.
std::vector<const Step*> StepsOf(const Path& path) {
  std::vector<const Step*> steps;
  for (const StepGroup& group : path.step_group()) {
    for (const Step& step : group.step()) steps.push_back(&step);
  }
  return steps;
}

int32_t ToE7(double degrees) { return static_cast<int32_t>(std::trunc(degrees * 1e7)); }

// The rest of followed path 0 after the rejoin vertex r, spliced behind the new leg's only path.
Status SplicePathZero(const Path& followed, const std::vector<S2Point>& section, const S2Point& rejoin,
                      int r, CompactPolylineWriter* writer, zud::directions::CompactPolylineProto* polyline,
                      Path* path) {
  const int n = static_cast<int>(section.size());
  const std::vector<const Step*> steps = StepsOf(followed);
  size_t stop = 0;
  while (stop < steps.size() && steps[stop]->polyline_point_index() < r) ++stop;
  if (stop == 0 || stop == steps.size()) return Failure();
  const Step& before = *steps[stop - 1];
  if (path->step_group_size() == 0) return Failure();
  StepGroup* last_group = path->mutable_step_group(path->step_group_size() - 1);
  if (last_group->step_size() == 0 ||
      last_group->step(last_group->step_size() - 1).maneuver_type() != kManeuverArrival) {
    return Failure();
  }
  last_group->mutable_step()->RemoveLast();
  if (last_group->step_size() == 0) return Failure();
  Step* last = last_group->mutable_step(last_group->step_size() - 1);
  const int begin = steps[stop]->polyline_point_index();
  if (begin >= n) return Failure();
  double m = rejoin.Angle(section[static_cast<size_t>(r)]);
  for (int i = r; i < begin; ++i) m += section[static_cast<size_t>(i)].Angle(section[static_cast<size_t>(i) + 1]);
  const double meters = m * kRerouteEarthRadius;
  Summary* summary = last->mutable_summary();
  summary->mutable_distance()->set_value(summary->distance().value() +
                                         static_cast<int32_t>(std::lrint(meters)));
  if (before.summary().distance().value() > 0) {
    const double seconds = before.summary().duration().value() *
                           (meters / before.summary().distance().value());
    summary->mutable_duration()->set_value(summary->duration().value() +
                                           static_cast<int32_t>(std::lrint(seconds)));
  }
  int next = r;
  for (size_t k = stop; k < steps.size(); ++k) {
    const int first = steps[k]->polyline_point_index();
    if (first >= n) return Failure();
    for (; next <= first; ++next) {
      const S2LatLng ll = S2LatLng::FromPoint(section[static_cast<size_t>(next)]);
      writer->Append(ToE7(ll.lat().degrees()), ToE7(ll.lng().degrees()));
    }
    CopyStep(*steps[k], CompactPolylinePointCount(*polyline) - 1, last_group->add_step());
  }
  if (next != n) return Failure();
  Totals path_totals;
  for (StepGroup& group : *path->mutable_step_group()) {
    Totals group_totals;
    for (const Step& step : group.step()) group_totals.Add(step.summary());
    SetSummaryTotals(group_totals, group.mutable_summary());
    path_totals.Add(group.summary());
  }
  SetSummaryTotals(path_totals, path->mutable_summary());
  return Status();
}

// A spliced trip's summary from its paths, whatever their number, as the splice sets every
// summary it recomputes. The describer wrote the text (the new leg's main roads) and the
// notices for the new leg alone; they are dropped with its totals, never shown beside totals
// of a trip they do not describe.
void SetTripTotals(lumo_velkin::directions::Trip* trip) {
  Totals totals;
  for (const Path& path : trip->paths()) totals.Add(path.summary());
  SetSummaryTotals(totals, trip->mutable_summary());
}

// Copies of followed paths 1 and later behind the new trip's paths, with their polyline.
Status SpliceLaterPaths(const lumo_velkin::directions::Trip& followed,
                        const zud::directions::CompactPolylineProto& followed_polyline,
                        CompactPolylineWriter* writer,
                        zud::directions::CompactPolylineProto* polyline,
                        lumo_velkin::directions::Trip* trip) {
  const std::vector<PolylinePoint> points = DecodeCompactPolyline(followed_polyline);
  const std::vector<const Step*> path1 = StepsOf(followed.paths(1));
  if (path1.empty()) return Failure();
  int next = path1[0]->polyline_point_index() + 1;
  for (int p = 1; p < followed.paths_size(); ++p) {
    const Path& from = followed.paths(p);
    Path* to = trip->add_paths();
    if (from.has_summary()) CopySummary(from.summary(), to->mutable_summary());
    for (const StepGroup& group : from.step_group()) {
      StepGroup* copy = to->add_step_group();
      if (group.has_summary()) CopySummary(group.summary(), copy->mutable_summary());
      for (const Step& step : group.step()) {
        const int first = step.polyline_point_index();
        if (first >= static_cast<int>(points.size())) return Failure();
        for (; next <= first; ++next) {
          writer->Append(points[static_cast<size_t>(next)].lat_e7, points[static_cast<size_t>(next)].lng_e7);
        }
        CopyStep(step, CompactPolylinePointCount(*polyline) - 1, copy->add_step());
      }
    }
  }
  SetTripTotals(trip);
  return Status();
}

}  // namespace

RejoinPoint FindRejoinPoint(const std::vector<S2Point>& section, const S2Point& device,
                            double min_ahead, double max_ahead) {
  const int n = static_cast<int>(section.size());
  int k = 0;
  S2Point at = S2Polyline(section).Project(device, &k);
  double ahead = std::max(min_ahead, std::min(3 * device.Angle(at), max_ahead));
  for (int i = k; i < n; ++i) {
    const double s = at.Angle(section[static_cast<size_t>(i)]);
    if (ahead < s) {
      const S2Point point = S2::InterpolateAtDistance(ahead, at, section[static_cast<size_t>(i)]);
      return {point, SegmentBearingInterval(section, point, i, kRejoinBearingRadius).GetCenter(), i};
    }
    ahead -= s;
    at = section[static_cast<size_t>(i)];
  }
  return {section.back(), std::numeric_limits<double>::infinity(), n};
}

Status RouteEngine::GetReroute(const lumo_zud_offline::common::RequestContext& context,
                               const zud::OfflineReroutingParametersProto& parameters,
                               const zud::directions::VelkinDirectionsRequestProto& request,
                               const zud::directions::VelkinDirectionsResponseProto& current,
                               int trip_index,
                               zud::directions::VelkinDirectionsResponseProto* response,
                               GetDirectionsStatsProto* stats) {
  Stopwatch total;
  total.Start();
  stats_ = stats;
  if (stats_ != nullptr) stats_->Clear();
  Status status = [&]() -> Status {
    StartAnswer(request, response);
    StatusOr<PreviousRoute> previous = ReadPreviousRoute(current, trip_index);
    if (!previous.ok()) return std::move(previous).status();
    std::vector<S2Point> section;
    for (const PolylinePoint& p : previous.value().points) {
      section.push_back(S2LatLng::FromRadians(p.lat_e7 * 1e-7 * kDegreesToRadians,
                                              p.lng_e7 * 1e-7 * kDegreesToRadians)
                            .ToPoint());
    }
    const int n = static_cast<int>(section.size());
    std::vector<LocationList> lists;
    S2Point rejoin;
    int r = n;
    if (n >= 1) {
      const auto& location = context.location();
      const double lat = location.latlng().latitude_e7() * 1e-7;
      const double lng = location.latlng().longitude_e7() * 1e-7;
      WaypointLocationRecord device = MakeWaypointLocationRecord(lat, lng);
      if (location.attributes().has_heading()) {
        device.direction = NormalizeRadians(location.attributes().heading() * kDegreesToRadians);
      }
      lists.push_back({device});
      const RejoinPoint found = FindRejoinPoint(
          section, S2LatLng::FromDegrees(lat, lng).ToPoint(),
          parameters.min_lookahead_meters() / kRerouteEarthRadius,
          parameters.max_lookahead_meters() / kRerouteEarthRadius);
      rejoin = found.point;
      r = found.vertex_index;
      const double heading = found.heading;
      WaypointLocationRecord record = RecordAt(rejoin, heading);
      record.index = r;
      lists.push_back({record});
    }
    if (lists.size() != 2) return Failure();

    bool all_found = false;
    ZUD_RETURN_IF_ERROR(LoadGraphForWaypoints(&lists, &all_found));
    if (!all_found) return Status();

    S2LatLngRect rect = S2LatLngRect::Empty();
    for (const LocationList& list : lists) {
      for (const WaypointLocationRecord& record : list) {
        rect.AddPoint(S2LatLng::FromRadians(record.latitude, record.longitude));
      }
    }
    rect = rect.ExpandedByDistance(S1Angle::Radians(parameters.bounds_margin_meters() /
                                                    kRerouteEarthRadius));
    int32_t x0 = 0, x1 = 32768, y0 = 0, y1 = 0;
    // A full longitude interval (near a pole) spans every column.
    if (!rect.lng().is_full()) {
      x0 = static_cast<int32_t>(LongitudeToColumn(15, rect.lng().lo() / kDegreesToRadians));
      x1 = rect.lng().hi() == M_PI
               ? 32768
               : static_cast<int32_t>(LongitudeToColumn(15, rect.lng().hi() / kDegreesToRadians));
    }
    if (!rect.lat().is_empty()) {
      y0 = static_cast<int32_t>(std::max(0.0, std::trunc(LatitudeToMercatorRow(15, rect.lat().hi()))));
      y1 = static_cast<int32_t>(std::min(32768.0, std::trunc(LatitudeToMercatorRow(15, rect.lat().lo()))));
    }
    std::vector<SearchLegResult> legs;
    Status kept = SearchLegs(lists, PackRectCorner(x0, y0), PackRectCorner(x1, y1), &legs);
    zud::directions::DirectionsProto* directions =
        response->mutable_directions_response()->mutable_directions();
    if (!legs.empty()) {
      const int32_t j = legs[0].destination_candidate;
      if (j < 0 || static_cast<size_t>(j) >= lists[1].size() || lists[0].size() != 1) {
        if (kept.ok()) kept = Failure();
      } else {
        for (const WaypointLocationRecord* record : {&lists[0][0], &lists[1][static_cast<size_t>(j)]}) {
          auto* query = directions->add_waypoint_results()->mutable_location()->mutable_query();
          directions->mutable_waypoint_results(directions->waypoint_results_size() - 1)
              ->set_status(static_cast<lumo_velkin::directions::WaypointResult::Status>(0));
          query->set_waypoint_kind(static_cast<lumo_velkin::directions::WaypointKind>(3));
          query->mutable_lat_lng()->set_lat_degrees(record->latitude / kDegreesToRadians);
          query->mutable_lat_lng()->set_lng_degrees(record->longitude / kDegreesToRadians);
          if (record == &lists[0][0]) {
            query->set_place_kind(static_cast<lumo_velkin::directions::PlaceKind>(0));
          }
        }
      }
    }
    if (kept.ok()) {
      const auto& directions_request = request.directions_request();
      kept = AssembleDirectionsResponse(lists, context,
                                        static_cast<int32_t>(directions_request.distance_units()),
                                        directions_request.options(), legs, response);
    }
    legs.clear();
    ZUD_RETURN_IF_ERROR(FinishWithGraph(std::move(kept)));
    if (directions->status() != 0) return Status();

    // The splice.
    const zud::directions::DirectionsProto& followed = current.directions_response().directions();
    const lumo_velkin::directions::Trip& t = followed.trips(trip_index);
    if (directions->polylines_size() != 1 || directions->trips_size() != 1) return Failure();
    zud::directions::CompactPolylineProto* polyline = directions->mutable_polylines(0);
    lumo_velkin::directions::Trip* trip = directions->mutable_trips(0);
    const zud::directions::CompactPolylineProto& followed_polyline =
        followed.polylines(t.polyline_index());
    CompactPolylineWriter writer(polyline);
    if (trip->paths_size() == 1) {
      if (followed_polyline.field_4() > polyline->field_4()) {
        polyline->set_field_4(followed_polyline.field_4());
      }
      if (r != n) {
        ZUD_RETURN_IF_ERROR(SplicePathZero(t.paths(0), section, rejoin, r, &writer, polyline,
                                           trip->mutable_paths(0)));
        // The describer totalled the new leg only; the trip now runs to the followed end.
        if (t.paths_size() == 1) SetTripTotals(trip);
      }
    }
    trip->clear_update_token();
    trip->clear_field_27();
    if (t.paths_size() >= 2) {
      ZUD_RETURN_IF_ERROR(SpliceLaterPaths(t, followed_polyline, &writer, polyline, trip));
    }
    if (directions->waypoint_results_size() != 2) return Failure();
    directions->mutable_waypoint_results()->RemoveLast();
    for (int w = 1; w < followed.waypoint_results_size(); ++w) {
      *directions->add_waypoint_results() = followed.waypoint_results(w);
    }
    return Status();
  }();
  if (context.has_event_id() && tracking_ != nullptr) {
    int counter = 1;
    tracking_->AnnotateSubElementTracking(context.event_id(),
                                          request.directions_request().logging_params(),
                                          response->mutable_directions_response(), &counter);
  }
  if (stats_ != nullptr) stats_->set_total_ms(total.Milliseconds());
  graph_.reset();
  return status;
}

}  // namespace zud
