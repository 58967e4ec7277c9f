/*
 * Turns the searched legs of each route into one trip with totals, bare departure and arrival
 * steps and one polyline. The engine takes an assembler per route from CreateAssembler, adds legs
 * to its open part and closes the part at each stop with FinishPath; Describe then lets the
 * assemblers write their trips in order. Legs added after the last FinishPath are not written,
 * since Assemble reads the closed parts alone.
 */
#include "offline/routing/engine/minimal_route_describer.h"

#include <cmath>
#include <utility>

#include "offline/routing/search/path_expander.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "proto/client/compact_polyline.h"

namespace zud {
namespace {

constexpr int kManeuverDeparture = 12;
constexpr int kManeuverArrival = 30;

void SetTotals(double meters, double seconds, lumo_velkin::directions::Summary* summary) {
  summary->mutable_distance()->set_value(static_cast<int32_t>(std::lrint(meters)));
  summary->mutable_duration()->set_value(static_cast<int32_t>(std::lrint(seconds)));
}

}  // namespace

// The result is positive in every case, so callers can divide by it.
double LayerCostScale(RoadGraph* graph, TileKey tile_key) {
  const uint32_t layer = TileKeyLayer(tile_key);
  if (graph == nullptr || layer >= graph->datasets().size()) return 1.0;
  const auto& metadata = graph->datasets()[layer].routile_metadata();
  if (metadata.cost_model_metadata_size() == 0 || metadata.cost_model_metadata(0).field_1() <= 0) {
    return 1.0;
  }
  return static_cast<double>(metadata.cost_model_metadata(0).field_1());
}

// One route: the legs of the open part, and the parts closed at waypoints.
class MinimalRouteDescriber::Assembler : public ResponseAssembler {
 public:
  explicit Assembler(RoadGraph* graph) : graph_(graph) {}

  void AppendLeg(const SearchLegResult& leg) override { open_.push_back(leg); }
  bool FinishPath(const lumo_velkin::directions::WaypointResult&) override {
    parts_.push_back(std::move(open_));
    open_.clear();
    return true;
  }

  // Writes the trip and its polyline into *directions; false (nothing written) when a
  // segment cannot be expanded or read.
  bool Assemble(zud::directions::DirectionsProto* directions) {
    // Trip and polyline are built here and moved into *directions at the end, so a failed segment
    // leaves no half-written trip.
    lumo_velkin::directions::Trip trip;
    zud::directions::CompactPolylineProto polyline;
    CompactPolylineWriter writer(&polyline);
    double trip_meters = 0, trip_seconds = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const std::vector<SearchLegResult>& part : parts_) {
      double meters = 0, seconds = 0;
      // A part starts at the point where the one before it ended: after 5 points the next
      // departure is at index 4. For the first part the count is 0 and the index is held at 0.
      const int first_point = std::max(0, CompactPolylinePointCount(polyline) - 1);
      for (const SearchLegResult& leg : part) {
        if (leg.path.empty()) return false;
        std::vector<RoadSegmentId> expanded;
        if (!PathExpander::ExpandAll(graph_, leg.path, &expanded)) return false;
        for (size_t k = 0; k < expanded.size(); ++k) {
          uint32_t index;
          RoadGraphTile* tile = LookupSegment(graph_, expanded[k], &index);
          if (tile == nullptr) return false;
          RoadSegmentHandle handle(tile, index);
          double share = 1.0;
          // Both cuts apply when the leg lies on one segment: with fractions 0.25 and 0.75 the
          // share is 1 - 0.25 - 0.25 = 0.5.
          if (k == 0) share -= leg.source_fraction;
          if (k + 1 == expanded.size()) share -= 1.0 - leg.destination_fraction;
          meters += handle.GetLengthMeters() * share;
          points.clear();
          if (!handle.GetPolylineE5(&points)) return false;
          // From 1e-5 to 1e-7 degrees. The largest longitude, 18000000, becomes 1800000000 and
          // still fits in 32 bits.
          for (const auto& [lat5, lng5] : points) writer.Append(lat5 * 100, lng5 * 100);
        }
        // Origin costs are the penalties of the end candidates, not driving time. A total of 1300
        // with origin costs 100 and 200 at 10 units per second leaves 100 seconds.
        const int64_t cost =
            int64_t{leg.total} - leg.source_origin_cost - leg.destination_origin_cost;
        seconds += static_cast<double>(cost) / LayerCostScale(graph_, SegmentTileKey(leg.path[0]));
      }
      lumo_velkin::directions::Path* path = trip.add_paths();
      lumo_velkin::directions::StepGroup* group = path->add_step_group();
      group->set_field_4(true);
      lumo_velkin::directions::Step* departure = group->add_step();
      departure->set_maneuver_type(static_cast<lumo_velkin::directions::ManeuverType>(kManeuverDeparture));
      departure->set_polyline_point_index(first_point);
      SetTotals(meters, seconds, departure->mutable_summary());
      lumo_velkin::directions::Step* arrival = group->add_step();
      arrival->set_maneuver_type(static_cast<lumo_velkin::directions::ManeuverType>(kManeuverArrival));
      arrival->set_polyline_point_index(std::max(0, CompactPolylinePointCount(polyline) - 1));
      SetTotals(0, 0, arrival->mutable_summary());
      SetTotals(meters, seconds, group->mutable_summary());
      SetTotals(meters, seconds, path->mutable_summary());
      trip_meters += meters;
      trip_seconds += seconds;
    }
    // Rounded from the exact sums, so the trip can differ from its parts: two parts of 10.4 m show
    // 10 each, the trip 21.
    SetTotals(trip_meters, trip_seconds, trip.mutable_summary());
    *directions->add_polylines() = std::move(polyline);
    trip.set_polyline_index(directions->polylines_size() - 1);
    *directions->add_trips() = std::move(trip);
    return true;
  }

 private:
  RoadGraph* graph_;
  std::vector<SearchLegResult> open_;
  std::vector<std::vector<SearchLegResult>> parts_;
};

MinimalRouteDescriber::MinimalRouteDescriber(
    RoadGraph* graph, zud::directions::VelkinDirectionsResponseProto* response)
    : graph_(graph), response_(response) {}

// Defined here, where Assembler is complete, as unique_ptr needs that to delete it.
MinimalRouteDescriber::~MinimalRouteDescriber() = default;

// The assemblers are held by pointer, so the one returned stays valid when the vector grows for
// later routes.
ResponseAssembler* MinimalRouteDescriber::CreateAssembler() {
  assemblers_.push_back(std::make_unique<Assembler>(graph_));
  return assemblers_.back().get();
}

int32_t MinimalRouteDescriber::Describe() {
  zud::directions::DirectionsProto* directions =
      response_->mutable_directions_response()->mutable_directions();
  constexpr int32_t kNoRoute = 4;
  for (const auto& assembler : assemblers_) {
    // The first failure ends the loop; trips already written stay in the answer beside status 4.
    if (!assembler->Assemble(directions)) {
      directions->set_status(static_cast<lumo_velkin::directions::DirectionsStatus>(kNoRoute));
      return kNoRoute;
    }
  }
  if (assemblers_.empty()) {
    directions->set_status(static_cast<lumo_velkin::directions::DirectionsStatus>(kNoRoute));
    return kNoRoute;
  }
  directions->set_status(static_cast<lumo_velkin::directions::DirectionsStatus>(0));
  return 0;
}

}  // namespace zud
