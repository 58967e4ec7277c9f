// Parse and serialize throughput of a generated message tree of about 10 KB: an arena-enabled
// self-recursive node with strings, packed values, heap-only leaves and attributes, as a
// reference figure for later changes to the generator.
#include <cstdint>
#include <string>

#include "benchmark/benchmark.h"
#include "proto/testing/conformance.pb.h"
#include "serialization/arena.h"

namespace msgc_testing {
namespace {

// Builds a complete tree with four children per node. Depth 3 gives 1 + 4 + 16 + 64 = 85 nodes,
// and depth 0 returns before adding children, which ends the recursion.
void Fill(Node* node, int depth) {
  node->set_name("node at depth " + std::to_string(depth));
  node->set_weight(depth * 0.5);
  for (int i = 0; i < 4; ++i) node->add_values(i * 1000 - 3000);
  node->add_tags("tag");
  node->mutable_point()->set_x(depth);
  node->mutable_point()->set_y(-depth);
  Leaf* leaf = node->add_leaves();
  leaf->set_text("leaf text of some length");
  // The ids are 1, 2^10, 2^20 and 2^30, which take 1, 2, 3 and 5 bytes as varints.
  for (int i = 0; i < 4; ++i) leaf->add_ids(INT64_C(1) << (i * 10));
  Node::Attribute* attribute = node->add_attributes();
  attribute->set_key("key");
  attribute->set_value("value");
  if (depth == 0) return;
  for (int i = 0; i < 4; ++i) Fill(node->add_children(), depth - 1);
}

std::string TreeBytes() {
  Node node;
  Fill(&node, 3);
  return node.SerializeAsString();
}

// The node outlives the iterations, so parses after the first can reuse what the earlier ones
// allocated.
void BM_ParseHeap(benchmark::State& state) {
  const std::string bytes = TreeBytes();
  Node node;
  for (auto _ : state) {
    bool ok = node.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.counters["tree_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseHeap);

// The arena lives inside the loop, so its setup and release are timed along with the parse.
void BM_ParseFreshOnArena(benchmark::State& state) {
  const std::string bytes = TreeBytes();
  for (auto _ : state) {
    zud::Arena arena;
    Node* node = zud::Arena::CreateMessage<Node>(&arena);
    bool ok = node->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseFreshOnArena);

// Construction and destruction of the node fall inside the timed loop, unlike in BM_ParseHeap.
void BM_ParseFreshHeap(benchmark::State& state) {
  const std::string bytes = TreeBytes();
  for (auto _ : state) {
    Node node;
    bool ok = node.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseFreshHeap);

void BM_Serialize(benchmark::State& state) {
  Node node;
  Fill(&node, 3);
  std::string out;
  for (auto _ : state) {
    // AppendToString adds to what is there. Without this clear the string would grow each
    // iteration, and the out.size() used below would no longer be the size of one serialization.
    out.clear();
    node.AppendToString(&out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * out.size());
}
BENCHMARK(BM_Serialize);

}  // namespace
}  // namespace msgc_testing
