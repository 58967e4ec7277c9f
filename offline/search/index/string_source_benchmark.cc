// Get latency of grouped string sources: ZLIB and block-compressed groups, plain and
// transcoded values.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/string_source.h"
#include "offline/search/index/trailing_descriptor.h"
#include "offline/search/testing/string_source_writer.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::StringSourceProto;
using ::lumo_zud_offline::search::UngroupedStringSourceHeaderProto;

// Each benchmark run builds one grouped file in memory, opens it, and then times single Get calls;
// all the building happens before the timed loop.
void BM_Get(benchmark::State& state) {
  const auto compression = static_cast<uint32_t>(state.range(0));
  const bool transcoded = state.range(1) != 0;
  std::mt19937 rng(3);
  std::vector<std::string> strings;
  for (int i = 0; i < 20000; ++i) {
    std::string s(8 + rng() % 40, '\0');
    for (char& c : s) c = static_cast<char>('a' + rng() % 12);
    strings.push_back(s);
  }
  UngroupedStringSourceHeaderProto header;
  if (transcoded) {
    auto* length = header.mutable_string_format()->mutable_prefix_length()->mutable_length_format();
    // One length byte is enough, because the strings below are 8 to 47 bytes long.
    length->mutable_fixed_int()->set_num_bytes(1);
    header.set_partitioned(true);
  }
  const std::string grouped =
      GroupStringSource(WriteUngroupedStringSource(strings, header), compression).value();
  std::unique_ptr<ByteSource> source = MemoryByteSource::FromString(grouped);
  std::string descriptor;
  SplitTrailingDescriptor(&source, &descriptor);
  StringSourceProto::Grouped d;
  d.set_compression(static_cast<lumo_zud_offline::search::StringGroupCompression>(compression));
  // Opening takes the source, so `source` is null from here on and the reader owns the bytes.
  std::unique_ptr<StringSource> reader = std::move(OpenGroupedStringSource(d, &source).value());
  uint32_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader->Get(k).value());
    // 7919 shares no factor with 20000, so the walk 0, 7919, 15838, 3757, ... visits each ordinal
    // once before it repeats. Neighbouring reads land thousands of ordinals apart, so holding on
    // to the last group would gain nothing.
    k = (k + 7919) % strings.size();
  }
}
BENCHMARK(BM_Get)->ArgNames({"zlib", "transcoded"})->Args({0, 0})->Args({0, 1})->Args({1, 0})
    ->Args({1, 1});

}  // namespace
}  // namespace zud
