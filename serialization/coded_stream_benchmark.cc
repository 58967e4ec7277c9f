// Throughput of varint decoding and encoding through the coded streams, over a flat array and
// over a source that hands out small chunks.
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "serialization/coded_input_stream.h"
#include "serialization/coded_output_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

// Values of every varint length, weighted towards short ones as in real messages.
std::vector<uint64_t> MixedValues(int bits) {
  std::mt19937_64 rng(7);
  std::vector<uint64_t> values(1 << 16);
  for (auto& v : values) v = (rng() >> (64 - bits)) >> (rng() % bits);
  return values;
}

std::string Encode(const std::vector<uint64_t>& values) {
  std::string bytes;
  {
    StringOutputStream sink(&bytes);
    CodedOutputStream out(&sink);
    for (uint64_t v : values) out.WriteVarint64(v);
  }
  return bytes;
}

template <bool kSixtyFour>
void BM_VarintDecode(benchmark::State& state) {
  std::string bytes = Encode(MixedValues(kSixtyFour ? 64 : 32));
  const int block = static_cast<int>(state.range(0));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  for (auto _ : state) {
    ArrayInputStream source(data, size, block);
    CodedInputStream flat(data, size);
    CodedInputStream chunked(&source);
    CodedInputStream* in = block == 0 ? &flat : &chunked;
    uint64_t sum = 0;
    if (kSixtyFour) {
      uint64_t v;
      while (in->ReadVarint64(&v)) sum += v;
    } else {
      uint32_t v;
      while (in->ReadVarint32(&v)) sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
// Block 0: the flat array; otherwise the chunk size of the source.
BENCHMARK(BM_VarintDecode<false>)->Arg(0)->Arg(16)->Arg(4096);
BENCHMARK(BM_VarintDecode<true>)->Arg(0)->Arg(16)->Arg(4096);

template <bool kSixtyFour>
void BM_VarintEncode(benchmark::State& state) {
  std::vector<uint64_t> values = MixedValues(kSixtyFour ? 64 : 32);
  const int size = static_cast<int>(Encode(values).size());
  const int block = static_cast<int>(state.range(0));
  std::vector<uint8_t> buffer(size);
  for (auto _ : state) {
    ArrayOutputStream sink(buffer.data(), size, block);
    CodedOutputStream out(&sink);
    for (uint64_t v : values) {
      if (kSixtyFour) {
        out.WriteVarint64(v);
      } else {
        out.WriteVarint32(static_cast<uint32_t>(v));
      }
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
// Block 0: one chunk spanning the array; otherwise the chunk size of the sink.
BENCHMARK(BM_VarintEncode<false>)->Arg(0)->Arg(16)->Arg(4096);
BENCHMARK(BM_VarintEncode<true>)->Arg(0)->Arg(16)->Arg(4096);

}  // namespace
}  // namespace zud
