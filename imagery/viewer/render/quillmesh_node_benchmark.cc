// The decode of a mesh node's answer (parse and payload decoding into drawable arrays) beside
// the parse of the same NodeData bytes alone, for one mesh of 1,000 to 65,536 vertices.
#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/quillmesh_node.h"
#include "imagery/viewer/testing/mesh_writer.h"
#include "proto/mesh/quillmesh.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// Seeds the generator with the vertex count, so that both benchmarks start from the same state at
// a given size and their times can be compared.
std::string NodeBytes(int vertices) {
  std::mt19937 random(static_cast<unsigned>(vertices));
  return testing::WriteNodeData(testing::IdentityMatrixValues(),
                                {testing::RandomMesh(&random, vertices)});
}

void BM_DecodeNode(benchmark::State& state) {
  const std::string bytes = NodeBytes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A decoded node ignores a second answer, so one node kept across passes would time real work
    // only once. Its construction and destruction are therefore timed too.
    QuillmeshNode node("http://node");
    api::NetworkRequestContainer(&node).OnSuccess(bytes.data(),
                                                  static_cast<int64_t>(bytes.size()));
    benchmark::DoNotOptimize(node.meshes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
// 65,536 is the most vertices a mesh may have; with one more the mesh would be rejected and its
// decode not timed.
BENCHMARK(BM_DecodeNode)->Arg(1000)->Arg(4096)->Arg(16384)->Arg(65536);

void BM_ParseNodeDataOnly(benchmark::State& state) {
  const std::string bytes = NodeBytes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new message each pass pays for its allocations, as the node's decode does; a reused one
    // would keep its memory.
    geo_orbimund_proto_quillmesh::NodeData node;
    bool ok = node.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseNodeDataOnly)->Arg(1000)->Arg(4096)->Arg(16384)->Arg(65536);

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
