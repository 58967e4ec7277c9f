/*
 * Builds the globals once, even under concurrent first calls, and never frees them.
 */
#include "offline/routing/store/road_graph_index_globals.h"

namespace zud {

const RoadGraphIndexGlobals& GetRoadGraphIndexGlobals() {
  static const RoadGraphIndexGlobals* const globals = new RoadGraphIndexGlobals{0, true};
  return *globals;
}

}  // namespace zud
