// Writes a test road network: a square grid as a road-graph store and its plain edge list.
//
//   roadnet <grid size> <spacing, 1e-5 degree> <seed> <tile level> <output directory>
//           [<routile slots per cell> [index]]
//
// The directory receives the store's files and "edges.txt" for route_oracle.py. With "index"
// each cell's last routile carries the spatial index of its segments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/routing_data_store.h"
#include "offline/routing/testing/road_network.h"

int main(int argc, char** argv) {
  if (argc < 6 || argc > 8 || (argc == 8 && std::string(argv[7]) != "index")) {
    std::fprintf(stderr,
                 "usage: %s <grid size> <spacing> <seed> <tile level> <directory> [<slots> "
                 "[index]]\n",
                 argv[0]);
    return 2;
  }
  zud::roadnet::TileOptions options;
  if (argc >= 7) options.slot_count = std::atoi(argv[6]);
  options.spatial_index = argc == 8;
  if (options.slot_count < 1 || options.slot_count > 254) {
    std::fprintf(stderr, "the slot count must be 1 to 254\n");
    return 2;
  }
  const zud::roadnet::RoadNetwork network = zud::roadnet::MakeGrid(
      std::atoi(argv[1]), std::atoi(argv[2]), static_cast<uint32_t>(std::atoll(argv[3])));
  const std::string directory = argv[5];
  zud::RoadGraphIndexOwner owner;
  owner.metadata_directory = directory;
  owner.data_directory = directory;
  zud::RoutingDataStore store(directory, true, &owner);
  zud::Status status = zud::roadnet::WriteStore(network, std::atoi(argv[4]), 1, &store, options);
  if (status.IsError()) {
    std::fprintf(stderr, "writing the store failed: %s\n", status.ToString().c_str());
    return 1;
  }
  std::ofstream(directory + "/edges.txt") << zud::roadnet::EdgeList(network);
  return 0;
}
