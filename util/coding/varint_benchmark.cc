// Decoding throughput of the two varint codings over a realistic mix of lengths.
#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "util/coding/coder.h"
#include "util/coding/prefix_varint.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

// The fixed seed gives the benchmarks the same values, so they decode equal data.
std::vector<uint32_t> MixedValues() {
  std::mt19937 rng(7);
  std::vector<uint32_t> values(1 << 16);
  // Shifting by 0 to 31 mixes the widths; unshifted, 15 of 16 draws would be 2^28 or more and take
  // five bytes.
  for (auto& v : values) v = rng() >> (rng() % 32);
  return values;
}

void BM_VarintDecode(benchmark::State& state) {
  Encoder e;
  for (uint32_t v : MixedValues()) e.PutVarint32(v);
  // Encoding is finished before this loop, so only decoding is timed. Each pass ends when
  // GetVarint32 fails at the limit.
  for (auto _ : state) {
    Decoder d(e.base(), e.length());
    uint32_t v, sum = 0;
    while (d.GetVarint32(&v)) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  // Both codings change length at 2^7, 2^14, 2^21 and 2^28, so their byte rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.length()));
}
BENCHMARK(BM_VarintDecode);

void BM_PrefixVarintDecode(benchmark::State& state) {
  std::string bytes;
  for (uint32_t v : MixedValues()) PrefixVarint::Append32(&bytes, v);
  for (auto _ : state) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    uint32_t v, sum = 0;
    // Decode32 has no bound of its own; bytes holds only whole forms, so p lands exactly on end.
    while (p < end) {
      p = PrefixVarint::Decode32(p, &v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PrefixVarintDecode);

void BM_PrefixVarintDecodeWithLimit(benchmark::State& state) {
  std::string bytes;
  for (uint32_t v : MixedValues()) PrefixVarint::Append32(&bytes, v);
  // Adds the cost of the bound checks to the same decoding; the null returned at end stops each
  // pass.
  for (auto _ : state) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    uint32_t v, sum = 0;
    while ((p = PrefixVarint::Decode32WithLimit(p, end, &v)) != nullptr) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PrefixVarintDecodeWithLimit);

}  // namespace
}  // namespace zud
