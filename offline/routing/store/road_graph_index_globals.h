// The road-graph index's process-wide globals: a word that starts at zero and a flag that
// starts set. They are built by the library's load-time steps, in their fixed place, and only
// read afterwards. Safe to read from any thread once the library is loaded.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_INDEX_GLOBALS_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_INDEX_GLOBALS_H_

#include <cstdint>

namespace zud {

struct RoadGraphIndexGlobals {
  uint32_t word;
  bool flag;
};

// The globals, built on first call ({0, true}); the load-time step calls it.
const RoadGraphIndexGlobals& GetRoadGraphIndexGlobals();

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_INDEX_GLOBALS_H_
