// Decoding speed of the index bit streams: gamma codes, interpolative sets by Next, and the
// cost of AdvanceTo against the distance it skips.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/index/interpolative_set.h"

namespace zud {
namespace {

constexpr size_t kValues = 1 << 16;

// kValues values, each present with probability 1 / density_inverse.
std::vector<uint32_t> SetOfDensity(uint32_t density_inverse) {
  // The fixed seed gives the same set on each run, so timings of different runs compare like with
  // like.
  std::mt19937 rng(1);
  std::vector<uint32_t> values;
  uint32_t v = 0;
  while (values.size() < kValues) {
    // Gaps are spread over 1 to 2 * density_inverse - 1, with a mean of density_inverse: for 10
    // they run from 1 to 19. A gap is at least 1, so the values strictly increase.
    v += density_inverse == 1 ? 1 : 1 + rng() % (2 * density_inverse - 1);
    values.push_back(v);
  }
  return values;
}

std::string GammaSetBytes(const std::vector<uint32_t>& values) {
  BitWriter writer;
  EncodeGammaIntegerSet(values.data(), values.size(), &writer);
  std::string out;
  // Flush also writes the last, partly filled word; out() alone would lack those bits.
  writer.Flush(&out);
  return out;
}

// Begin and End point into the string, so it must outlive the readers made from them and stay
// unchanged.
const uint8_t* Begin(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
const uint8_t* End(const std::string& s) { return Begin(s) + s.size(); }

// Gamma codes of the gaps of a set of the given density.
void BM_ReadGamma(benchmark::State& state) {
  const std::vector<uint32_t> values = SetOfDensity(static_cast<uint32_t>(state.range(0)));
  BitWriter writer;
  uint32_t previous = 0;
  for (uint32_t v : values) {
    // The first value is at least 1 and the values increase, so v - previous meets WriteGamma's v
    // >= 1.
    writer.WriteGamma(v - previous);
    previous = v;
  }
  std::string bytes;
  writer.Flush(&bytes);
  for (auto _ : state) {
    // A new reader in each iteration starts again at the first code.
    BitReader reader(Begin(bytes), End(bytes));
    // The sum may wrap; it exists only to make the decoded values used, so that the loop is not
    // optimized away.
    uint32_t sum = 0;
    for (size_t i = 0; i < values.size(); ++i) sum += reader.ReadGamma();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_ReadGamma)->Arg(2)->Arg(10)->Arg(100)->Arg(1000);

void BM_InterpolativeNext(benchmark::State& state) {
  const std::vector<uint32_t> values = SetOfDensity(static_cast<uint32_t>(state.range(0)));
  const std::string bytes = GammaSetBytes(values);
  for (auto _ : state) {
    InterpolativeSetDecoder decoder = OpenGammaIntegerSet(BitReader(Begin(bytes), End(bytes)));
    uint32_t sum = 0;
    for (; !decoder.done(); decoder.Next()) sum += decoder.value();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_InterpolativeNext)->Arg(1)->Arg(2)->Arg(10)->Arg(100)->Arg(1000);

// AdvanceTo over a set of density 1/10, jumping `range(0)` values at a time; items are jumps.
void BM_InterpolativeAdvanceTo(benchmark::State& state) {
  const std::vector<uint32_t> values = SetOfDensity(10);
  const std::string bytes = GammaSetBytes(values);
  const uint32_t distance = static_cast<uint32_t>(state.range(0));
  int64_t jumps = 0;
  for (auto _ : state) {
    InterpolativeSetDecoder decoder = OpenGammaIntegerSet(BitReader(Begin(bytes), End(bytes)));
    // The distance is in integers, not in set members: with a mean gap of 10, a step of 1000
    // passes about 100 members. The loop ends once a target lies beyond the last member.
    for (uint32_t target = 1; !decoder.done(); target += distance) {
      decoder.AdvanceTo(target);
      ++jumps;
    }
    benchmark::DoNotOptimize(decoder.rank());
  }
  // The number of jumps depends on the data and the distance, so it is counted in the loop instead
  // of computed from kValues.
  state.SetItemsProcessed(jumps);
}
BENCHMARK(BM_InterpolativeAdvanceTo)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_EncodeInterpolativeSet(benchmark::State& state) {
  const std::vector<uint32_t> values = SetOfDensity(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    // The writer is made inside the timed loop, so the cost of growing its string is part of the
    // result.
    BitWriter writer;
    EncodeGammaIntegerSet(values.data(), values.size(), &writer);
    benchmark::DoNotOptimize(writer.size_in_bits());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_EncodeInterpolativeSet)->Arg(2)->Arg(100);

}  // namespace
}  // namespace zud
