// Parse of a node body of ten meshes of 1,000 vertices with a 16 KiB texture each, the body the
// viewer downloads for every mesh node.
#include <string>

#include "benchmark/benchmark.h"
#include "proto/mesh/node_data_fixture.h"

namespace geo_orbimund_proto_quillmesh {
namespace {

void BM_ParseNodeData(benchmark::State& state) {
  const std::string bytes = MakeNodeData(10, 1000, 16384).SerializeAsString();
  for (auto _ : state) {
    NodeData node;
    bool ok = node.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseNodeData);

}  // namespace
}  // namespace geo_orbimund_proto_quillmesh
