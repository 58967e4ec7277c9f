/*
 * Answers a directions request from start to end. GetDirections resolves the waypoints, opens the
 * graph and loads the tiles for them, searches leg by leg, lets a describer write the route and
 * then releases the graph. The answer starts out as no route, so a request that finds none can
 * still return an OK status, while bad input or a graph error gives a failure. The graph keeps
 * read errors as a deferred status, which is checked after the steps that read tiles. Graph and
 * stats pointer are members set per request, so an engine serves one call at a time.
 */
#include "offline/routing/engine/route_engine.h"

#include <cmath>
#include <utility>

#include "base/port/get_current_time.h"
#include "offline/routing/engine/engine_angles_internal.h"
#include "offline/routing/search/route_search.h"
#include "strings/stringprintf.h"
#include "util/statusor.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::GetDirectionsStatsProto;
using zud::directions::DirectionsProto;

constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr int32_t kNoRoute = 4;

// Carries no cause; for a failure in search or assembly FinishWithGraph returns the graph's
// deferred status in its place when there is one.
Status Failure() { return Status(kCodeFailure, 0); }

// The cost units per second of the layer of `tile_key` (field 1 of the first cost-model entry
// of its dataset metadata); 1 when the layer has no dataset or no positive entry.
double LayerCostScale(RoadGraph* graph, TileKey tile_key) {
  const uint32_t layer = TileKeyLayer(tile_key);
  if (graph == nullptr || layer >= graph->datasets().size()) return 1.0;
  const auto& metadata = graph->datasets()[layer].routile_metadata();
  if (metadata.cost_model_metadata_size() == 0 || metadata.cost_model_metadata(0).field_1() <= 0) {
    return 1.0;
  }
  return static_cast<double>(metadata.cost_model_metadata(0).field_1());
}

// For the trace: the records hold radians and are printed in degrees, each followed by a space. An
// empty list gives an empty string.
std::string DescribeList(const LocationList& list) {
  std::string out;
  for (const WaypointLocationRecord& r : list) {
    out += StringPrintf("%f,%f(bearing=%f) ", r.latitude * kRadiansToDegrees,
                        r.longitude * kRadiansToDegrees, r.direction * kRadiansToDegrees);
  }
  return out;
}

}  // namespace

void Stopwatch::Start() { start_ = GetCurrentTimeNanos(); }

// A start of 0 means stopped, so a second Stop adds nothing. Nothing is added either when the
// clock was set back in between.
void Stopwatch::Stop() {
  const int64_t now = GetCurrentTimeNanos();
  if (start_ >= 1 && now >= start_) accumulated_ += now - start_;
  start_ = 0;
}

// Can be read while the watch runs, and rounds down: 1999999 ns is 1 ms.
int64_t Stopwatch::Milliseconds() const {
  const int64_t now = GetCurrentTimeNanos();
  const int64_t elapsed = start_ >= 1 && now >= start_ ? now - start_ : 0;
  return (accumulated_ + elapsed) / 1000000;
}

RouteEngine::~RouteEngine() {
  if (trace_ != nullptr) trace_->Write("");
}

// Takes the getter and setter of one field and adds to it, so calls for several legs sum up. Does
// nothing when the caller passed no stats.
void RouteEngine::AddStat(int64_t (GetDirectionsStatsProto::*get)() const,
                          void (GetDirectionsStatsProto::*set)(int64_t), int64_t value) {
  if (stats_ != nullptr) (stats_->*set)((stats_->*get)() + value);
}

std::unique_ptr<WaypointMatcher> RouteEngine::CreateWaypointMatcher(RoadGraph* graph) {
  return std::make_unique<WaypointMatcher>(graph);
}

std::unique_ptr<RoadGraphSearch> RouteEngine::CreateRouteSearch() {
  return std::make_unique<RouteSearch>();
}

std::unique_ptr<RouteDescriber> RouteEngine::CreateDescriber(
    const lumo_zud_offline::common::RequestContext& context, const std::vector<LocationList>& lists,
    int32_t units_mode, const zud::directions::Options& options,
    zud::directions::VelkinDirectionsResponseProto* response, RoadGraph* graph) {
  return std::make_unique<RouteDescriber>(&context, &lists, units_mode, options, response, graph);
}

// Opens the graph, then loads the tiles for the waypoints; both times go into the same field. An
// OK status with *all_found false is not an error: the caller stops there and keeps the answer as
// it is.
Status RouteEngine::LoadGraphForWaypoints(std::vector<LocationList>* lists, bool* all_found) {
  *all_found = true;
  Stopwatch watch;
  watch.Start();
  Status status = graph_factory_(&graph_);
  AddStat(&GetDirectionsStatsProto::graph_open_ms, &GetDirectionsStatsProto::set_graph_open_ms,
          static_cast<int32_t>(watch.Milliseconds()));
  ZUD_RETURN_IF_ERROR(std::move(status));
  if (graph_ == nullptr) return Failure();
  watch.Restart();
  ZUD_ASSIGN_OR_RETURN(*all_found, graph_->LoadTilesForWaypoints(lists));
  AddStat(&GetDirectionsStatsProto::graph_open_ms, &GetDirectionsStatsProto::set_graph_open_ms,
          static_cast<int32_t>(watch.Milliseconds()));
  return graph_->TakeDeferredStatus();
}

// Fills *legs with one leg per pair of neighbouring stops. When a leg has no route, *legs comes
// back empty with an OK status; a failure can leave some legs behind, so the caller has to check
// the status before it uses them.
Status RouteEngine::SearchLegs(const std::vector<LocationList>& lists, uint64_t low,
                               uint64_t high, std::vector<SearchLegResult>* legs) {
  Stopwatch watch;
  watch.Start();
  std::unique_ptr<WaypointMatcher> matcher = CreateWaypointMatcher(graph_.get());
  std::unique_ptr<RoadGraphSearch> search = CreateRouteSearch();
  search->SetGraph(graph_.get());
  for (size_t i = 0; i + 1 < lists.size(); ++i) {
    LocationList source;
    if (i == 0) {
      source = lists[0];
    } else {
      // The next leg starts from the one candidate where the last leg arrived, so the route does
      // not jump between the access points of a stop. If leg 0 reached entry 2 of lists[1], leg 1
      // gets that entry as its only source. An index outside the list fails the request.
      const int32_t j = legs->back().destination_candidate;
      if (j < 0 || static_cast<size_t>(j) >= lists[i].size()) return Failure();
      source = {lists[i][static_cast<size_t>(j)]};
    }
    const LocationList& destination = lists[i + 1];
    if (trace_ != nullptr) {
      const int32_t version =
          graph_->datasets().empty() ? 0 : graph_->datasets()[0].dataset_version();
      trace_->Write(StringPrintf("dataset_version:%d src_waypoint:[%s] dst_waypoint:[%s]", version,
                                 DescribeList(source).c_str(), DescribeList(destination).c_str()));
    }
    search->Reset();
    search->SetSearchBounds(low, high);
    for (int side = 0; side < 2; ++side) {
      const std::vector<SearchCandidate> candidates = matcher->Match(side == 0 ? source : destination);
      // Match returns no status, so a graph error during matching shows up only here; without the
      // check it could pass for a waypoint with no road nearby.
      if (!graph_->deferred_status().ok()) return Failure();
      for (const SearchCandidate& candidate : candidates) {
        if (candidate.segments.empty()) continue;
        const double scale = LayerCostScale(graph_.get(), SegmentTileKey(candidate.segments[0]));
        // Brings the penalty into the layer's cost units, so that it can be weighed against road
        // costs: 12.5 at a scale of 10 becomes 125. The scale comes from the candidate's first
        // segment, so a candidate without segments must not get this far.
        const int32_t origin_cost = static_cast<int32_t>(std::lrint(candidate.penalty * scale));
        search->AddSource(side, candidate.segments, origin_cost, candidate.location_index,
                          candidate.fraction);
      }
    }
    AddStat(&GetDirectionsStatsProto::search_setup_ms,
            &GetDirectionsStatsProto::set_search_setup_ms, watch.Milliseconds());
    watch.Restart();
    legs->emplace_back();
    const bool found = search->Run(&legs->back());
    AddStat(&GetDirectionsStatsProto::search_run_ms, &GetDirectionsStatsProto::set_search_run_ms,
            watch.Milliseconds());
    const SearchStats& s = *search->GetStats();
    AddStat(&GetDirectionsStatsProto::search_stat_0, &GetDirectionsStatsProto::set_search_stat_0, s.runs);
    AddStat(&GetDirectionsStatsProto::search_stat_1, &GetDirectionsStatsProto::set_search_stat_1, s.pushes);
    AddStat(&GetDirectionsStatsProto::search_stat_2, &GetDirectionsStatsProto::set_search_stat_2, s.decreases);
    AddStat(&GetDirectionsStatsProto::search_stat_3, &GetDirectionsStatsProto::set_search_stat_3, s.settled);
    AddStat(&GetDirectionsStatsProto::search_stat_4, &GetDirectionsStatsProto::set_search_stat_4, s.stalls);
    AddStat(&GetDirectionsStatsProto::search_stat_5, &GetDirectionsStatsProto::set_search_stat_5, s.meets);
    AddStat(&GetDirectionsStatsProto::search_stat_6, &GetDirectionsStatsProto::set_search_stat_6, s.missing);
    // Tested before the search result: a tile that failed to load can hide a route, and that is an
    // error, not a missing route.
    if (!graph_->deferred_status().ok()) return Failure();
    if (!found) {
      legs->clear();
      return Status();
    }
    watch.Restart();
  }
  return Status();
}

Status RouteEngine::AssembleDirectionsResponse(
    const std::vector<LocationList>& lists, const lumo_zud_offline::common::RequestContext& context,
    int32_t units_mode, const zud::directions::Options& options,
    const std::vector<SearchLegResult>& legs,
    zud::directions::VelkinDirectionsResponseProto* response) {
  Stopwatch watch;
  watch.Start();
  std::unique_ptr<RouteDescriber> describer =
      CreateDescriber(context, lists, units_mode, options, response, graph_.get());
  DirectionsProto* directions = response->mutable_directions_response()->mutable_directions();
  if (!legs.empty()) {
    ResponseAssembler* assembler = describer->CreateAssembler();
    // Three stops need two legs and three waypoint results; the loop below reads waypoint result i
    // + 1, the end of leg i.
    if (legs.size() + 1 != lists.size() ||
        static_cast<size_t>(directions->waypoint_results_size()) != lists.size()) {
      return Failure();
    }
    for (size_t i = 0; i < legs.size(); ++i) {
      assembler->AppendLeg(legs[i]);
      assembler->FinishPath(directions->waypoint_results(static_cast<int>(i + 1)));
    }
  }
  // Also called when there are no legs and so no assembler. The code it returns is dropped,
  // because the describer writes the same value as the directions' status, which is read next.
  describer->Describe();
  if (directions->status() == 0 &&
      (options.field_7() || options.driving_options().field_1() ||
       options.driving_options().field_2())) {
    directions->mutable_offline_info()->set_limitation(zud::directions::OPTIONS_NOT_APPLIED);
  }
  AddStat(&GetDirectionsStatsProto::describe_ms, &GetDirectionsStatsProto::set_describe_ms,
          static_cast<int32_t>(watch.Milliseconds()));
  if (!graph_->deferred_status().ok()) return Failure();
  return Status();
}

// Writes no route as the status first, so an early return leaves a usable answer; a describer that
// succeeds sets it to 0. Returns the travel mode, of which GetDirections routes only 0.
int RouteEngine::StartAnswer(const zud::directions::VelkinDirectionsRequestProto& request,
                             zud::directions::VelkinDirectionsResponseProto* response) {
  response->set_field_20(zud::directions::VelkinDirectionsResponseProto::FIELD_20_2);
  DirectionsProto* directions = response->mutable_directions_response()->mutable_directions();
  directions->set_status(static_cast<lumo_velkin::directions::DirectionsStatus>(kNoRoute));
  const auto travel_mode =
      request.directions_request().options().travel_mode_options().travel_mode();
  directions->set_travel_mode(travel_mode);
  return travel_mode;
}

// The counters are copied first, while the graph is still there. Then the graph's deferred status
// goes before `kept`, which may be just the general failure that followed from it. On either error
// the graph stays open and GetDirections releases it.
Status RouteEngine::FinishWithGraph(Status kept) {
  if (stats_ != nullptr && graph_ != nullptr) {
    const auto& store = graph_->GetStoreStatistics();
    stats_->set_tile_stat_12(store[12]);
    stats_->set_tile_stat_13(store[13]);
    stats_->set_tile_stat_14(store[14]);
    const auto& counters = graph_->statistics();
    stats_->set_graph_stat_10(counters[RoadGraph::kTileDecodings]);
    stats_->set_graph_stat_11(counters[RoadGraph::kBytesRead]);
    stats_->set_graph_stat_12(counters[RoadGraph::kPlainBytesCached]);
    stats_->set_graph_stat_16(counters[RoadGraph::kBytesLoadedAhead]);
  }
  if (graph_ != nullptr) {
    Status deferred = graph_->TakeDeferredStatus();
    if (!deferred.ok()) return deferred;
  }
  if (!kept.ok()) return kept;
  Stopwatch watch;
  watch.Start();
  graph_.reset();
  AddStat(&GetDirectionsStatsProto::routing_ms, &GetDirectionsStatsProto::set_routing_ms,
          watch.Milliseconds());
  return Status();
}

Status RouteEngine::GetDirections(WaypointLookup* lookup,
                                  const lumo_zud_offline::common::RequestContext& context,
                                  const zud::directions::VelkinDirectionsRequestProto& request,
                                  zud::directions::VelkinDirectionsResponseProto* response,
                                  GetDirectionsStatsProto* stats) {
  Stopwatch total;
  total.Start();
  stats_ = stats;
  if (stats_ != nullptr) stats_->Clear();
  const zud::directions::DirectionsRequest& directions_request = request.directions_request();
  // Run as a lambda so that each early return still reaches the steps after it: event tracking,
  // the total time and the release of the graph.
  Status status = [&]() -> Status {
    DirectionsProto* directions = response->mutable_directions_response()->mutable_directions();
    if (StartAnswer(request, response) != 0) {
      directions->mutable_offline_info()->set_limitation(zud::directions::TRAVEL_MODE_NOT_ROUTED);
      return Status();
    }
    if (directions_request.waypoints_size() < 2 || directions_request.via_points_size() != 0) {
      return Failure();
    }
    if (lookup == nullptr) return Failure();
    // Owns the access points that the location records point to, so it has to live as long as
    // `lists`.
    lumo_zud_offline::routing::InternalDirectionsRequestData internal;
    ZUD_RETURN_IF_ERROR(lookup->LookupWaypoints(context, request, response, &internal));
    AddStat(&GetDirectionsStatsProto::waypoint_resolution_ms,
            &GetDirectionsStatsProto::set_waypoint_resolution_ms, total.Milliseconds());
    const int n = directions->waypoint_results_size();
    // Results and internal data are read by the same index below, so their counts have to agree.
    if (n != directions_request.waypoints_size() || n != internal.waypoint_result_size()) {
      return Failure();
    }
    for (const auto& result : directions->waypoint_results()) {
      // The waypoint's own status in the answer tells what went wrong, so the request ends here
      // without a search and without an error.
      if (result.status() > 1) return Status();
    }

    Stopwatch request_watch;
    request_watch.Start();
    std::vector<LocationList> lists;
    lists.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n && lists.size() == static_cast<size_t>(i); ++i) {
      LocationList list;
      bool complete = true;
      for (const auto& access_point : internal.waypoint_result(i).access_point()) {
        if (!access_point.has_lat_lng()) {
          complete = false;
          break;
        }
        list.push_back(MakeWaypointLocationRecord(access_point.lat_lng().lat_degrees(),
                                                  access_point.lat_lng().lng_degrees()));
        list.back().access_point = &access_point;
      }
      const auto& query = directions->waypoint_results(i).location().query();
      if (!complete || !query.has_lat_lng()) {
        // One missing position empties the whole list, and the size check after the loop turns
        // that into a failure.
        lists.clear();
        break;
      }
      WaypointLocationRecord own =
          MakeWaypointLocationRecord(query.lat_lng().lat_degrees(), query.lat_lng().lng_degrees());
      const auto& attributes = context.location().attributes();
      if (query.place_kind() == 0 && attributes.has_heading()) {
        // The heading of the request's location is used just for waypoints of place kind 0.
        // Degrees become radians in (-pi, pi]: 270 gives -pi/2.
        own.direction = NormalizeRadians(attributes.heading() * kDegreesToRadians);
      }
      // The waypoint's own position goes last, after its access points, so a list is never empty
      // and the index of an access point here is its index in the lookup data.
      list.push_back(own);
      lists.push_back(std::move(list));
    }
    request_watch.Stop();
    if (lists.size() < 2) return Failure();

    bool all_found = false;
    ZUD_RETURN_IF_ERROR(LoadGraphForWaypoints(&lists, &all_found));
    if (!all_found) return Status();
    const uint64_t low = PackRectCorner(0, 0);
    const uint64_t high = PackRectCorner(32768, 32768);
    std::vector<SearchLegResult> legs;
    Status kept = SearchLegs(lists, low, high, &legs);
    if (kept.ok()) {
      kept = AssembleDirectionsResponse(lists, context,
                                        static_cast<int32_t>(directions_request.distance_units()),
                                        directions_request.options(), legs, response);
    }
    legs.clear();
    return FinishWithGraph(std::move(kept));
  }();
  if (context.has_event_id()) {
    int counter = 1;
    if (lookup != nullptr) {
      lookup->AnnotateSubElementTracking(context.event_id(), directions_request.logging_params(),
                                         response->mutable_directions_response(), &counter);
    }
  }
  if (stats_ != nullptr) stats_->set_total_ms(total.Milliseconds());
  // Already empty when FinishWithGraph returned OK; the other ways out leave an opened graph in
  // place until here.
  graph_.reset();
  return status;
}

}  // namespace zud
