// RouteDescriber and ResponseAssembler: the interface through which the route engine hands the
// legs of a request to the describer that writes the route into the directions answer. The
// engine creates one describer per request, one assembler per route, appends each leg and
// closes the path at each waypoint it stops at, then calls Describe once. One request on one
// thread; the describer owns its assemblers.
#ifndef ZUD_OFFLINE_ROUTING_ENGINE_ROUTE_DESCRIBER_H_
#define ZUD_OFFLINE_ROUTING_ENGINE_ROUTE_DESCRIBER_H_

#include <cstdint>

#include "offline/routing/search/road_graph_search.h"
#include "proto/client/velkin_directions.pb.h"

namespace zud {

class ResponseAssembler {
 public:
  virtual ~ResponseAssembler() = default;
  // Adds one leg of the route search (its segments and end fractions) to the open path.
  virtual void AppendLeg(const SearchLegResult& leg) = 0;
  // Closes the open path at `waypoint`; true.
  virtual bool FinishPath(const lumo_velkin::directions::WaypointResult& waypoint) = 0;
};

class RouteDescriber {
 public:
  virtual ~RouteDescriber() = default;
  // Writes every route into the answer: 0 when all were written, 4 otherwise (the value it
  // also writes as the directions' status).
  virtual int32_t Describe() = 0;
  // A new empty assembler, owned by the describer.
  virtual ResponseAssembler* CreateAssembler() = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_ENGINE_ROUTE_DESCRIBER_H_
