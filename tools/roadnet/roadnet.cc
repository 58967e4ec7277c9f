// Writes a test road network: a square grid as a road-graph store and its plain edge list.
//
//   roadnet <grid size> <spacing, 1e-5 degree> <seed> <tile level> <output directory>
//
// The directory receives the store's files and "edges.txt" for route_oracle.py.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/routing_data_store.h"
#include "offline/routing/testing/road_network.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <grid size> <spacing> <seed> <tile level> <directory>\n",
                 argv[0]);
    return 2;
  }
  const zud::roadnet::RoadNetwork network = zud::roadnet::MakeGrid(
      std::atoi(argv[1]), std::atoi(argv[2]), static_cast<uint32_t>(std::atoll(argv[3])));
  const std::string directory = argv[5];
  zud::RoadGraphIndexOwner owner;
  owner.metadata_directory = directory;
  owner.data_directory = directory;
  zud::RoutingDataStore store(directory, true, &owner);
  zud::Status status = zud::roadnet::WriteStore(network, std::atoi(argv[4]), 1, &store);
  if (status.IsError()) {
    std::fprintf(stderr, "writing the store failed: %s\n", status.ToString().c_str());
    return 1;
  }
  std::ofstream(directory + "/edges.txt") << zud::roadnet::EdgeList(network);
  return 0;
}
