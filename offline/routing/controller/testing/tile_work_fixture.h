// Test helper: a controller of either kind over a fresh store directory, initialized and
// inside one tile-work period, with the generated grid whose tiles the tests store. Test-only.
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_TESTING_TILE_WORK_FIXTURE_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_TESTING_TILE_WORK_FIXTURE_H_

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "offline/routing/controller/rerouting_controller.h"
#include "offline/routing/testing/road_network.h"

namespace zud {

inline std::string MakeTileWorkDir() {
  std::string dir = "/tmp/tile_work_XXXXXX";
  if (const char* tmp = getenv("TEST_TMPDIR")) dir = std::string(tmp) + "/tile_work_XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return "";
  return dir;
}

// The bytes of every payload file ("rgraph-*.data") of `dir`.
inline int64_t PayloadBytes(const std::string& dir) {
  int64_t total = 0;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind("rgraph-", 0) != 0) continue;
    struct stat st;
    if (stat((dir + "/" + name).c_str(), &st) == 0) total += st.st_size;
  }
  closedir(d);
  return total;
}

// The key seed the tests encipher their downloaded tiles under.
inline RerouteTileKeySeed TestKeySeed() {
  RerouteTileKeySeed seed;
  seed.seed = "test seed 16 chr";
  for (int i = 0; i < 16; ++i) seed.factors[i] = static_cast<uint8_t>(3 + 2 * i);
  return seed;
}

// A grid of named roads (three names, all in one country per half).
inline roadnet::RoadNetwork NamedGrid() {
  roadnet::RoadNetwork network = roadnet::MakeGrid(5, 2500, 7);
  const char* names[] = {"Main Street", "Station Road", "Lake Avenue"};
  for (size_t r = 0; r < network.roads.size(); ++r) network.roads[r].name = names[r % 3];
  return network;
}

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_TESTING_TILE_WORK_FIXTURE_H_
