// MinimalRouteDescriber: the stand-in describer of the route engine. Per route it writes one
// trip with one path and one step group per stop-to-stop part: a departure step at the part's
// first polyline point and an arrival step (maneuver kind 30) at its last; the compact route
// polyline from the expanded segments' polylines; distances from the segment lengths and
// durations from the search cost (without origin costs) over the layer's cost scale. No text,
// notices or requery token. One request on one thread; the road graph must outlive it.
#ifndef ZUD_OFFLINE_ROUTING_ENGINE_MINIMAL_ROUTE_DESCRIBER_H_
#define ZUD_OFFLINE_ROUTING_ENGINE_MINIMAL_ROUTE_DESCRIBER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "offline/routing/engine/route_describer.h"
#include "offline/routing/store/road_graph.h"
#include "proto/client/zud_directions.pb.h"

namespace zud {

// The cost units per second of the layer of `tile_key` (field 1 of the first cost-model entry
// of its dataset metadata); 1 when the layer has no dataset or no positive entry.
double LayerCostScale(RoadGraph* graph, TileKey tile_key);

class MinimalRouteDescriber : public RouteDescriber {
 public:
  // `graph` and `response` (borrowed) outlive the describer.
  MinimalRouteDescriber(RoadGraph* graph, zud::directions::VelkinDirectionsResponseProto* response);
  ~MinimalRouteDescriber() override;

  int32_t Describe() override;
  ResponseAssembler* CreateAssembler() override;

 private:
  class Assembler;
  RoadGraph* graph_;
  zud::directions::VelkinDirectionsResponseProto* response_;
  std::vector<std::unique_ptr<Assembler>> assemblers_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_ENGINE_MINIMAL_ROUTE_DESCRIBER_H_
