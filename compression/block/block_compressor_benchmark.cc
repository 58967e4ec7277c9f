// Block compressor and decompressor throughput beside zlib at level 1 on the same data: text
// with repeats (compressible) and random bytes (incompressible), 1 MiB each.
#include <zlib.h>

#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "compression/block/block_compressor.h"

namespace zud {
namespace {

// The fixed seed makes each call return the same bytes, so all four benchmarks measure identical
// input. Random data keeps the low byte of each generator output; text joins words picked from a
// list of ten.
std::string TestData(bool compressible) {
  std::mt19937 rng(5);
  std::string data;
  const size_t size = 1 << 20;
  if (!compressible) {
    while (data.size() < size) data.push_back(static_cast<char>(rng()));
    return data;
  }
  static const char* const kWords[] = {"road ", "segment ", "tile ", "street ", "north ",
                                       "avenue ", "12 ", "exit ", "ramp ", "bridge "};
  while (data.size() < size) data.append(kWords[rng() % 10]);
  // The last word may run past 1 MiB; cutting it gives both kinds the same size.
  data.resize(size);
  return data;
}

void BM_BlockCompress(benchmark::State& state) {
  const std::string data = TestData(state.range(0) != 0);
  std::string out;
  for (auto _ : state) {
    BlockCompressor::Compress(data.data(), data.size(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts uncompressed bytes, as the decompression benchmarks also do, so the throughput figures
  // compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_BlockCompress)->Arg(1)->Arg(0);

void BM_BlockUncompress(benchmark::State& state) {
  const std::string data = TestData(state.range(0) != 0);
  std::string packed, out;
  // Packed once outside the timed loop, so only decompression is measured.
  BlockCompressor::Compress(data.data(), data.size(), &packed);
  for (auto _ : state) {
    if (!BlockCompressor::Uncompress(packed.data(), packed.size(), &out)) state.SkipWithError("");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_BlockUncompress)->Arg(1)->Arg(0);

void BM_ZlibLevel1Compress(benchmark::State& state) {
  const std::string data = TestData(state.range(0) != 0);
  // compressBound gives zlib's worst case for one call, so the output always fits.
  std::string out(compressBound(data.size()), '\0');
  uLongf length = 0;
  for (auto _ : state) {
    // compress2 reads length as the room available and overwrites it with the compressed size.
    // Without this reset the second iteration would offer only the first one's output size; after
    // the loop it holds the size used for the ratio.
    length = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &length,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(length) / static_cast<double>(data.size());
}
BENCHMARK(BM_ZlibLevel1Compress)->Arg(1)->Arg(0);

void BM_ZlibLevel1Uncompress(benchmark::State& state) {
  const std::string data = TestData(state.range(0) != 0);
  std::string packed(compressBound(data.size()), '\0');
  uLongf packed_length = packed.size();
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_length,
            reinterpret_cast<const Bytef*>(data.data()), data.size(), 1);
  std::string out(data.size(), '\0');
  for (auto _ : state) {
    // Also in and out: capacity before the call, decompressed size after. The output string
    // already has its full size, since uncompress does not grow it.
    uLongf length = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
               reinterpret_cast<const Bytef*>(packed.data()), packed_length);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ZlibLevel1Uncompress)->Arg(1)->Arg(0);

}  // namespace
}  // namespace zud
