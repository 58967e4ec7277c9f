// Inflating 4 MiB of zlib data through the streams (an array stream, the gzip stream, read
// chunk by chunk) against one plain zlib call into a buffer of known size; and xz decoding
// through the xz stream.
#include <zlib.h>

#include <string>

#include <benchmark/benchmark.h>

#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/gzip_input_stream.h"
#include "offline/common/io/xz_input_stream.h"
#include "offline/common/io/zlib_util.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

// The plain size, 4194304 bytes. The benchmarks report throughput in these bytes and not in
// compressed ones, so that zlib and xz figures can be compared.
constexpr size_t kSize = 4 << 20;

// Built on first use and shared, so the benchmarks work on the same data. The string is
// deliberately never deleted, which avoids destruction order problems at exit.
const std::string& Plain() {
  static const std::string* const data = new std::string(SampleData(kSize, 21));
  return *data;
}

void BM_InflateThroughGzipStream(benchmark::State& state) {
  // Compression happens before the loop and stays out of the measured time.
  const std::string packed = ZlibCompress(Plain(), Framing::kZlib);
  for (auto _ : state) {
    ArrayInputStream input(packed.data(), static_cast<int>(packed.size()), 65536);
    // A new stream per iteration, because a drained one cannot be rewound; its setup, including
    // the output buffer and the inflater, is part of the measured time.
    GzipInputStream stream(&input);
    const void* data;
    int size;
    int64_t total = 0;
    while (stream.Next(&data, &size)) total += size;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_InflateThroughGzipStream);

void BM_InflateBuffer(benchmark::State& state) {
  const std::string packed = ZlibCompress(Plain(), Framing::kZlib);
  // Allocated once outside the loop, so unlike the stream benchmarks this one does not time the
  // allocation of its output buffer.
  std::string out(kSize, '\0');
  for (auto _ : state) {
    InflateBuffer(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), out.size(),
                  reinterpret_cast<uint8_t*>(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_InflateBuffer);

void BM_PlainZlibUncompress(benchmark::State& state) {
  const std::string packed = ZlibCompress(Plain(), Framing::kZlib);
  std::string out(kSize, '\0');
  for (auto _ : state) {
    // uncompress takes the capacity in this variable and overwrites it with the length produced,
    // so it is set again for each iteration.
    uLongf length = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
               reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_PlainZlibUncompress);

void BM_XzStream(benchmark::State& state) {
  const std::string packed = XzCompress(Plain());
  for (auto _ : state) {
    ArrayInputStream input(packed.data(), static_cast<int>(packed.size()), 65536);
    XzInputStream stream(&input);
    const void* data;
    int size;
    int64_t total = 0;
    while (stream.Next(&data, &size)) total += size;
    // Uses the result, so that the compiler cannot drop the reading loop as dead code.
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_XzStream);

}  // namespace
}  // namespace zud
