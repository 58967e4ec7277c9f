// Feeds arbitrary bytes to the rerouting controller's AddRoadGraphTile, as downloaded tiles
// arrive from Java, and reads back the snap tile a stored tile of kind 2 names. One controller
// over a scratch directory serves every input; its tile-work period ends (committing the
// store) every 64 inputs.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "offline/routing/controller/rerouting_controller.h"
#include "offline/routing/store/road_graph.h"
#include "testing/temp_directory.h"

namespace {

zud::ReroutingController* Controller() {
  static zud::ReroutingController* controller = [] {
    // The directory goes when the process exits; the controller is never destroyed.
    static const zud::TempDirectory scratch;
    const std::string& dir = scratch.path();
    if (dir.empty()) abort();
    auto* c = new zud::ReroutingController(dir, dir);
    zud::RerouteTileKeySeed seed;
    seed.seed = "fuzzing seed 16b";
    seed.factors.fill(0x35);
    c->set_tile_key_seed(seed);
    bool empty = false;
    if (!c->PerformExpensiveInitialization(&empty).ok()) abort();
    if (!c->BeginRoadGraphTileWork().ok()) abort();
    return c;
  }();
  return controller;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int inputs = 0;
  zud::ReroutingController* c = Controller();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int32_t version = size > 0 ? data[0] % 4 : 0;
  if (c->AddRoadGraphTile(bytes, version, static_cast<int64_t>(size) - 8).ok()) {
    corvid::RoadGraphTileProto tile;
    corvid::Snaptile snap;
    // A plain snap tile: read it back at the point its header names.
    if (tile.ParseFromString(bytes) && tile.tile_type() == corvid::ROAD_GRAPH_TILE_SNAPTILE &&
        zud::ReadRerouteTile(tile.payload(), std::string(), &snap)) {
      const int32_t level = snap.header().tile_level();
      if (level >= 0 && level <= 15) {
        const int32_t x = snap.header().id().x() & 0x7FFF;
        const int32_t y = snap.header().id().y() & 0x7FFF;
        static_cast<void>(c->GetSnaptile(x << (15 - level), y << (15 - level), version));
      }
    }
  }
  if (++inputs % 64 == 0) {
    static_cast<void>(c->ExpireAllRoadGraphTilesOlderThan(0));
    static_cast<void>(c->EndRoadGraphTileWork());
    if (!c->BeginRoadGraphTileWork().ok()) abort();
  }
  return 0;
}
