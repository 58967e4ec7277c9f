/*
 * Turns a small road network into stored tiles, runs the real route describer over hand-picked
 * legs, and renders the response as text for comparison. The network's constructor writes the
 * tiles and records which tile position each segment number received; legs are then built by
 * looking segments up in that map. Describing opens a fresh graph on the store, feeds the legs to
 * one assembler and collects the response together with the step markups. The text rendering walks
 * the response from trip to step and pairs steps with markups by order alone.
 */
#include "offline/routing/describer/testing/fixture_routes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "offline/routing/describer/route_describer.h"
#include "offline/routing/tile/tile_key.h"
#include "proto/client/compact_polyline.h"
#include "strings/stringprintf.h"

namespace zud {
namespace {

constexpr int kFixtureLevel = 12;
constexpr int kFixtureVersion = 3;
// The token creation time of every fixture route.
constexpr int64_t kFixtureClock = 1700000000;

// Ends the process, so callers need no recovery path; a return after a call to it is never
// reached.
void Abort(const char* what) {
  std::fprintf(stderr, "fixture failed: %s\n", what);
  std::abort();
}

}  // namespace

FixtureNetwork::FixtureNetwork(roadnet::RoadNetwork network,
                               void (*adjust)(corvid::RoutilesForCell* cell))
    : network_(std::move(network)) {
  if (store_.dir().empty()) Abort("no temporary directory");
  for (roadnet::TiledCell& cell : roadnet::TileNetwork(network_, kFixtureLevel, kFixtureVersion)) {
    // Runs before the tile is stored, so the edits end up in what the graph reads.
    if (adjust != nullptr) adjust(&cell.cell);
    store_.AddTile(cell.cell, kFixtureVersion, 1);
    const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), 0);
    for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
      // A segment's index within its tile is its place in segment_ids, which is why the id is made
      // from i and not from the network's segment number.
      ids_[cell.segment_ids[i]] = MakeRoadSegmentId(key, i);
    }
  }
  store_.AddDataset(kFixtureVersion, kFixtureLevel, 1);
}

// Builds a new graph on each call, asking for the same dataset version that the constructor
// stored.
std::unique_ptr<RoadGraph> FixtureNetwork::OpenGraph() const {
  auto graph = std::make_unique<RoadGraph>(store_.dir(), store_.index());
  int32_t layer = 0;
  if (!graph->AddDataset(kFixtureVersion, &layer).ok()) Abort("dataset");
  return graph;
}

// Writes the dataset record under the fixture's own version and level, since OpenGraph looks up
// that version. Call it before describing a route that should use the config.
void FixtureNetwork::SetDescriberConfig(const corvid::PDataDescriberConfig& config) {
  corvid::RoutileDatasetMetadata metadata;
  metadata.set_dataset_version(kFixtureVersion);
  metadata.mutable_tiling()->set_tile_level(kFixtureLevel);
  metadata.mutable_tiling()->set_level_limit(1);
  *metadata.mutable_describer_config() = config;
  if (!store_.index()->PutDataset(metadata).ok()) Abort("dataset");
}

// Road r owns two segment numbers: 2r runs from its `from` to its `to`, and 2r + 1 runs back. Road
// 3 thus gives 6 or 7. The first road that fits wins, so parallel roads between the same
// intersections can't be told apart here.
int SegmentBetween(const roadnet::RoadNetwork& network, int from, int to) {
  for (size_t r = 0; r < network.roads.size(); ++r) {
    const roadnet::Road& road = network.roads[r];
    // Roads marked as the twin of another are passed over, so the number comes from the road they
    // refer to or another match.
    if (road.twin_of >= 0) continue;
    if (road.from == from && road.to == to) return static_cast<int>(2 * r);
    // The backward number is given only for two-way roads; asking against a one-way road goes on
    // searching and aborts if nothing else fits.
    if (!road.one_way && road.from == to && road.to == from) return static_cast<int>(2 * r + 1);
  }
  Abort("no road between the intersections");
  return -1;
}

RoadSegmentId FixtureNetwork::Id(int segment) const {
  auto it = ids_.find(segment);
  if (it == ids_.end()) Abort("segment not tiled");
  return it->second;
}

// Segments must be listed in travel order, and each must have been tiled, or Id() aborts. The
// fractions are taken as given, without a range check.
SearchLegResult FixtureNetwork::Leg(const std::vector<int>& segments, double start,
                                    double end) const {
  SearchLegResult leg;
  for (int segment : segments) leg.path.push_back(Id(segment));
  leg.source_fraction = start;
  leg.destination_fraction = end;
  leg.total = 0;
  return leg;
}

// The graph, context and lists are locals declared before the describer, so they outlive it. The
// response and markup log are filled through pointers into `route`, which must therefore stay in
// place until Describe() has run.
DescribedRoute DescribeFixtureRoute(const FixtureNetwork& fixture,
                                    const std::vector<SearchLegResult>& legs,
                                    const DescribeOptions& options) {
  DescribedRoute route;
  std::unique_ptr<RoadGraph> graph = fixture.OpenGraph();
  lumo_zud_offline::common::RequestContext context;
  context.set_locale(options.language);
  context.set_region("ALL");
  // One list per waypoint: two legs have three, the start, the stop and the end. Only the last can
  // receive a location; the others stay empty.
  std::vector<LocationList> lists(legs.size() + 1);
  if (options.last_stop_location.has_value()) {
    WaypointLocationRecord location;
    // Options carry degrees, while the record is filled in radians.
    location.latitude = options.last_stop_location->first * M_PI / 180.0;
    location.longitude = options.last_stop_location->second * M_PI / 180.0;
    lists.back().push_back(location);
  }
  const directions::Options request_options;
  RouteDescriber describer(&context, &lists, options.units_mode, request_options,
                           &route.response, graph.get());
  // A fixed clock keeps the creation time the same from run to run, so the text can be compared.
  describer.set_clock([] { return kFixtureClock; });
  describer.set_markup_log(&route.markups);
  // With no legs no assembler is created, but Describe() still runs and its status is returned.
  if (!legs.empty()) {
    ResponseAssembler* assembler = describer.CreateAssembler();
    for (size_t i = 0; i < legs.size(); ++i) {
      assembler->AppendLeg(legs[i]);
      lumo_velkin::directions::WaypointResult waypoint;
      // Legs beyond the given destinations still finish their path, with a waypoint that has no
      // address.
      if (i < options.destinations.size()) {
        waypoint.mutable_location()->mutable_address()->add_lines(options.destinations[i]);
      }
      assembler->FinishPath(waypoint);
    }
  }
  route.status = describer.Describe();
  return route;
}

namespace {

using lumo_velkin::directions::Notice;
using lumo_velkin::directions::Step;
using lumo_velkin::directions::Summary;

std::string SummaryText(const Summary& summary) {
  return StringPrintf("%d m (units %d), %d s", summary.distance().value(),
                      static_cast<int>(summary.distance().units()), summary.duration().value());
}

// Optional parts are printed by presence, not value: " important" appears whenever field_1 is set,
// even to false or zero. The temporary strings behind c_str() live until the whole call ends, so
// passing their pointers is valid.
void AppendNotices(const Summary& summary, const char* indent, std::string* out) {
  for (const Notice& notice : summary.notices()) {
    StringAppendF(out, "%snotice type=%s%s%s: %s\n", indent,
                  notice.has_notice_type()
                      ? std::to_string(static_cast<int>(notice.notice_type())).c_str()
                      : "-",
                  notice.has_field_1() ? " important" : "",
                  notice.has_field_16()
                      ? (" side=" + std::to_string(static_cast<int>(notice.field_16()))).c_str()
                      : "",
                  notice.text().c_str());
  }
}

// Tests presence before printing most optional fields, so an unset field leaves no trace while one
// set to 0 shows as 0. An empty markup prints no line.
void AppendStep(const Step& step, const std::string& markup, std::string* out) {
  StringAppendF(out, "    step maneuver=%d", static_cast<int>(step.maneuver_type()));
  if (step.has_turn_type()) StringAppendF(out, " turn=%d", static_cast<int>(step.turn_type()));
  if (step.has_turn_side()) StringAppendF(out, " side=%d", static_cast<int>(step.turn_side()));
  if (step.has_heading()) StringAppendF(out, " heading=%d", static_cast<int>(step.heading()));
  if (step.has_roundabout_exit_number()) {
    StringAppendF(out, " exit=%d", step.roundabout_exit_number());
  }
  if (step.has_field_18()) StringAppendF(out, " angle=%d", step.field_18());
  if (step.has_field_21()) StringAppendF(out, " flag21=%d", static_cast<int>(step.field_21()));
  StringAppendF(out, " point=%d; %s\n", step.polyline_point_index(),
                SummaryText(step.summary()).c_str());
  if (!markup.empty()) StringAppendF(out, "      markup: %s\n", markup.c_str());
  for (const auto& component : step.summary().components()) {
    StringAppendF(out, "      text: %s\n", component.component_text_box().text().c_str());
  }
  if (step.has_spoken_text()) {
    StringAppendF(out, "      spoken: %s\n", step.spoken_text().text().c_str());
  }
  AppendNotices(step.summary(), "      ", out);
  for (const auto& cue : step.cue()) {
    StringAppendF(out, "      cue %d: %s", static_cast<int>(cue.cue_type()), cue.text().c_str());
    if (cue.has_second_text()) StringAppendF(out, " | alternative %s", cue.second_text().c_str());
    if (cue.has_third_text()) StringAppendF(out, " | spoken %s", cue.third_text().c_str());
    if (cue.has_field_7()) StringAppendF(out, " | %s", cue.field_7().c_str());
    if (cue.has_field_8()) StringAppendF(out, " | %s", cue.field_8().c_str());
    out->push_back('\n');
  }
  for (const auto& event : step.guidance_event()) {
    StringAppendF(out, "      event %d icon=%d distance=%d time=%d offset=%d%s: %s\n",
                  static_cast<int>(event.event_type()), event.maneuver_code(), event.field_4(),
                  event.field_3(), event.field_2(), event.field_5() ? " joined" : "",
                  event.text().c_str());
  }
}

}  // namespace

std::string GoldenText(const DescribedRoute& route) {
  const directions::DirectionsProto& directions = route.response.directions_response().directions();
  std::string out = StringPrintf("status %d\n", static_cast<int>(directions.status()));
  // Counts steps across all trips, paths and groups without resetting, because the markup log is
  // one flat list for the whole response.
  size_t markup = 0;
  for (const auto& trip : directions.trips()) {
    StringAppendF(&out, "trip via \"%s\": %s\n", trip.summary().text().c_str(),
                  SummaryText(trip.summary()).c_str());
    AppendNotices(trip.summary(), "  ", &out);
    for (const std::string& code : trip.region_codes()) {
      StringAppendF(&out, "  country %s\n", code.c_str());
    }
    // An index outside the polyline list skips the line instead of reading past its end.
    if (trip.polyline_index() >= 0 && trip.polyline_index() < directions.polylines_size()) {
      StringAppendF(&out, "  polyline %d points\n",
                    CompactPolylinePointCount(directions.polylines(trip.polyline_index())));
    }
    for (const auto& path : trip.paths()) {
      StringAppendF(&out, "  path: %s\n", SummaryText(path.summary()).c_str());
      for (const std::string& line : path.destination().address().lines()) {
        StringAppendF(&out, "  destination: %s\n", line.c_str());
      }
      for (const auto& group : path.step_group()) {
        StringAppendF(&out, "   group: %s\n", SummaryText(group.summary()).c_str());
        for (const Step& step : group.step()) {
          // Steps beyond the end of the log get an empty markup, so a short log still prints every
          // step.
          AppendStep(step, markup < route.markups.size() ? route.markups[markup] : "", &out);
          ++markup;
        }
      }
    }
  }
  return out;
}

}  // namespace zud
