// Parse and serialize throughput of a message with 1,000 repeated scalars and 100
// sub-messages, through the flat-array and string entry points.
#include <string>

#include "benchmark/benchmark.h"
#include "serialization/arena.h"
#include "serialization/testing/test_messages.h"

namespace zud {
namespace {

using zud_test::TestMessage;

// The values run from -500 to 36463, and the first 14 are negative (i = 13 gives -19, i = 14 gives
// 18), so the scalars mix signs and magnitudes.
void Fill(TestMessage* message) {
  message->set_id(42);
  message->set_name("benchmark message");
  for (int i = 0; i < 1000; ++i) message->add_values(i * 37 - 500);
  for (int i = 0; i < 100; ++i) {
    TestMessage* child = message->add_children();
    child->set_id(i);
    child->set_name("child");
    child->add_values(i);
  }
}

void BM_Parse(benchmark::State& state) {
  TestMessage source;
  Fill(&source);
  const std::string bytes = source.SerializeAsString();
  // Declared outside the loop, so parses after the first can refill storage that the cleared
  // repeated fields kept.
  TestMessage message;
  for (auto _ : state) {
    bool ok = message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_Parse);

void BM_ParseOnArena(benchmark::State& state) {
  TestMessage source;
  Fill(&source);
  const std::string bytes = source.SerializeAsString();
  for (auto _ : state) {
    // Built and destroyed inside the loop: the measured time includes the arena's setup and
    // teardown, and no storage carries over between iterations.
    Arena arena;
    TestMessage* message = Arena::CreateMessage<TestMessage>(&arena);
    bool ok = message->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseOnArena);

void BM_Serialize(benchmark::State& state) {
  TestMessage message;
  Fill(&message);
  std::string out;
  size_t size = 0;
  for (auto _ : state) {
    // AppendToString adds to what is there, so without this the string would grow with every
    // iteration and size would no longer be that of one message.
    out.clear();
    message.AppendToString(&out);
    size = out.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_Serialize);

}  // namespace
}  // namespace zud
