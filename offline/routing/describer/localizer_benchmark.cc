// The cost of a locale change (one catalog inflated and indexed by SetLocale) beside a bare
// InflateBuffer of the same stored bytes, and of one GetMessage lookup.
#include <benchmark/benchmark.h>

#include <string>

#include "offline/common/io/zlib_util.h"
#include "offline/routing/describer/localizer.h"

namespace zud {
namespace {

constexpr char kCatalog[] = "offline/routing/localization/en_GB/messages.offline_catalog";

// Alternates between two regional catalogs of English, so each call loads one catalog.
void BM_SetLocale(benchmark::State& state) {
  Localizer localizer;
  bool australia = false;
  for (auto _ : state) {
    australia = !australia;
    localizer.SetLocale("en", australia ? "AU" : "GB");
    benchmark::DoNotOptimize(localizer.GetMessage(kMessageHeadingNorth));
  }
}

void BM_BareInflate(benchmark::State& state) {
  const EmbeddedResource* entry = nullptr;
  for (const EmbeddedResource& resource : BuiltInResources()) {
    if (std::string(resource.name) == kCatalog) entry = &resource;
  }
  const unsigned char* tail = entry->data + entry->size - 4;
  size_t size = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<size_t>(tail[3]) << 24;
  std::string out(size, '\0');
  for (auto _ : state) {
    InflateBuffer(entry->data, entry->size, size, reinterpret_cast<uint8_t*>(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["stored_bytes"] = static_cast<double>(entry->size);
  state.counters["inflated_bytes"] = static_cast<double>(size);
}

void BM_GetMessage(benchmark::State& state) {
  Localizer localizer;
  localizer.SetLocale("en", "GB");
  int i = 0;
  for (auto _ : state) {
    const MessageWording& message = kEnglishMessages[i++ % std::size(kEnglishMessages)];
    benchmark::DoNotOptimize(localizer.GetMessage(message));
  }
}

void BM_GetMessageEnglishFallback(benchmark::State& state) {
  Localizer localizer;
  localizer.SetLocale("de", "AT");
  for (auto _ : state) benchmark::DoNotOptimize(localizer.GetMessage(kMessageHeadingNorth));
}

BENCHMARK(BM_SetLocale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareInflate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetMessage);
BENCHMARK(BM_GetMessageEnglishFallback);

}  // namespace
}  // namespace zud
