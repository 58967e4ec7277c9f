// Parse and serialize of a photo's metadata with three channels of twenty targets each, the
// answer the viewer reads for every photo it loads.
#include <string>

#include "benchmark/benchmark.h"
#include "proto/photo/photo_metadata_fixture.h"

namespace geo_photo_service {
namespace {

void BM_ParsePhotoMetadata(benchmark::State& state) {
  const std::string bytes = MakePhotoMetadata(3, 20).SerializeAsString();
  for (auto _ : state) {
    PhotoMetadata metadata;
    bool ok = metadata.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParsePhotoMetadata);

void BM_SerializePhotoMetadata(benchmark::State& state) {
  const PhotoMetadata metadata = MakePhotoMetadata(3, 20);
  size_t size = 0;
  for (auto _ : state) {
    std::string bytes = metadata.SerializeAsString();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_SerializePhotoMetadata);

}  // namespace
}  // namespace geo_photo_service
