// WaypointLocationRecord: one location of a waypoint as the road graph and the waypoint
// matcher read it. Plain value.
#ifndef ZUD_OFFLINE_ROUTING_TILE_WAYPOINT_LOCATION_RECORD_H_
#define ZUD_OFFLINE_ROUTING_TILE_WAYPOINT_LOCATION_RECORD_H_

#include <cstdint>
#include <limits>

#include "offline/routing/tile/tile_key.h"

namespace lumo_zud_offline::routing {
class AccessPointInfo;
}

namespace zud {

struct WaypointLocationRecord {
  double latitude = 0;   // radians
  double longitude = 0;  // radians
  int32_t x = -1;        // level-15 column, -1 outside the grid
  int32_t y = -1;        // level-15 row, -1 outside the grid
  // The location's tile; the no-tile key until the road graph assigns one.
  TileKey tile = kNoTileKey;
  const lumo_zud_offline::routing::AccessPointInfo* access_point = nullptr;
  // Direction of travel in radians, (-pi, pi]; +infinity for none.
  double direction = std::numeric_limits<double>::infinity();
  int32_t index = -1;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_WAYPOINT_LOCATION_RECORD_H_
