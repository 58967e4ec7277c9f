// RouteDescriber: writes the routes that the route search found for one directions request
// into its response. The route engine creates one describer per request, one assembler per
// route (CreateAssembler), hands each assembler the legs of its route and closes a path at
// each stop, then calls Describe once. The describer owns the request's localizer, name cache
// and road totals and every assembler; it borrows the road graph, the request's context,
// candidate lists and options, and the response, which must outlive it. One request on one
// thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_ROUTE_DESCRIBER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_ROUTE_DESCRIBER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/response_assembler.h"
#include "offline/routing/describer/road_lists.h"
#include "offline/routing/describer/road_name.h"
#include "offline/routing/tile/waypoint_location_record.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/zud_directions.pb.h"

namespace zud {

class RoadGraph;

// The candidate locations of one waypoint.
using LocationList = std::vector<WaypointLocationRecord>;

// Seconds since 1970, for the creation time of requery tokens.
using DescriberClock = std::function<int64_t()>;
// The wall clock.
int64_t WallClockSeconds();

// The directions' route status when a route was not written.
constexpr int32_t kDescribeNoRoute = 4;

class RouteDescriber {
 public:
  // `context` may be null (English text, no regional catalog). Nothing is computed here.
  RouteDescriber(const lumo_zud_offline::common::RequestContext* context,
                 const std::vector<LocationList>* location_lists, int32_t units_mode,
                 const directions::Options& options,
                 directions::VelkinDirectionsResponseProto* response, RoadGraph* graph);
  virtual ~RouteDescriber();
  RouteDescriber(const RouteDescriber&) = delete;
  RouteDescriber& operator=(const RouteDescriber&) = delete;

  // Writes every route into the response: 0 when all were written, 4 otherwise (also written
  // as the directions' status). The routes written before a failing one stay.
  virtual int32_t Describe();
  // A new assembler with an empty trip, owned by the describer.
  virtual ResponseAssembler* CreateAssembler();

  // Replaces the clock of the token's creation time (tests fix it so output repeats).
  void set_clock(DescriberClock clock) { clock_ = std::move(clock); }
  // When set (borrowed), receives the full markup of every step written, in response order
  // (empty for a step without a phrase); for tests and tools that show the markup.
  void set_markup_log(std::vector<std::string>* log) { markup_log_ = log; }
  std::vector<std::string>* markup_log() const { return markup_log_; }

  // What the assemblers read and share while Describe runs.
  RoadGraph* graph() const { return graph_; }
  const Localizer* localizer() const { return localizer_.get(); }
  NameCache* name_cache() { return &name_cache_; }
  RoadTotals* road_totals() { return road_totals_.get(); }
  int32_t units_mode() const { return units_mode_; }
  void set_units_mode(int32_t units) { units_mode_ = units; }
  const directions::Options& options() const { return options_; }
  const std::vector<LocationList>* location_lists() const { return location_lists_; }
  int64_t Now() const { return clock_(); }

 private:
  const lumo_zud_offline::common::RequestContext* context_;
  const std::vector<LocationList>* location_lists_;
  int32_t units_mode_;
  const directions::Options& options_;
  directions::VelkinDirectionsResponseProto* response_;
  RoadGraph* graph_;
  std::vector<std::unique_ptr<ResponseAssembler>> assemblers_;
  std::unique_ptr<Localizer> localizer_;
  NameCache name_cache_;
  std::unique_ptr<RoadTotals> road_totals_;
  DescriberClock clock_;
  std::vector<std::string>* markup_log_ = nullptr;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_ROUTE_DESCRIBER_H_
